// The library's only state, the binding of the port-I/O driver, and the
// guarded port accesses that every export is built from. Each access runs the
// readiness guard on its own, so a driver released between the read and the
// write of one update is bound again (or the write is skipped).
#ifndef QDX5100_PORT_ACCESS_H
#define QDX5100_PORT_ACCESS_H

#include "register_map.h"

namespace qdx {

// One binding attempt: load the driver by name, look up its entries, ask
// whether it reaches the ports. Does not set the readiness flag.
bool Port_Driver_Open();

// True when the next port access may be made; binds the driver when needed.
bool Ensure_Library_Ready();

// Library_Release: frees the driver once and clears the readiness flag.
void Port_Driver_Release();

// Guarded read: false (and nothing read) when the library is not ready.
// Keeps only the low 8 bits of what the driver returns.
bool Port_Read(Port port, Byte &value);

// Guarded write of the low 8 bits of value: 1 after the write, 0 when the
// library is not ready and nothing was written.
unsigned char Port_Write_Checked(Port port, unsigned value);

// A bit reader: 0 or 1, -1 when the library is not ready.
int Read_Field(Port port, Field field);

// Read-modify-write of one field of a register. The register is read even
// when `valid` is false, but then not written. 1 after the write, 0 when not
// ready or not valid.
unsigned char Update_Register_Field(Port port, Field field, int value, bool valid);

// A one-bit switch: only exactly 0 and 1 are valid.
inline bool Is_Switch_Value(int value) { return value == 0 || value == 1; }
inline bool Is_Code(int value, int max) { return value >= 0 && value <= max; }

} // namespace qdx

#endif
