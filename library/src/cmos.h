// CMOS access through the index and data ports, the register-then-CMOS update
// of a mirrored setting, and the commit handshake that hands persistent
// settings over to the board.
#ifndef QDX5100_CMOS_H
#define QDX5100_CMOS_H

#include "register_map.h"

namespace qdx {

// Each of these holds the accesses lock (port_access.h) for its whole
// sequence; the commit handshake holds the handshake lock across its wait.

// Selects the byte, then reads it. False when the library is not ready; a
// failed select skips the read.
bool CMOS_Read_Byte(Byte index, Byte &value);

// Selects the byte, then writes it. 1 after the data write, else 0.
unsigned char CMOS_Write_Byte(Byte index, Byte value);

// Updates `field` first in the register, then in the CMOS byte, each from its
// own content. Both are read even when `valid` is false, and then neither is
// written. True when both writes were made.
bool Mirrored_Field_Update(Port reg, Byte cmos_index, Field field, int value, bool valid);

// 0xAA, a 500 ms wait, 0x55 on REG_COMMIT. 1 when both bytes were written.
// A caller that holds the accesses lock must let it go first: the wait is
// not spent holding it.
unsigned char Commit_Handshake();

} // namespace qdx

#endif
