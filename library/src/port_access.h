// The library's only state, the binding of the port-I/O driver, and the
// guarded port accesses that every export is built from. Each access runs the
// readiness guard on its own, so a driver released between the read and the
// write of one update is bound again (or the write is skipped).
#ifndef QDX5100_PORT_ACCESS_H
#define QDX5100_PORT_ACCESS_H

#include "port_driver.h"
#include "register_map.h"

namespace qdx {

// One binding attempt: load the driver by name, look up its entries, ask
// whether it reaches the ports. Does not set the readiness flag.
bool Port_Driver_Open();

// True when the next port access may be made; binds the driver when needed.
bool Ensure_Library_Ready();

// Library_Release: frees the driver once and clears the readiness flag.
void Port_Driver_Release();

// Guarded read: false when the library is not ready or the board busy
// (nothing read), or the driver reports the access as failed. Keeps only the low 8 bits of what the
// driver returns.
bool Port_Read(Port port, Byte &value);

// Guarded write of the low 8 bits of value: 1 after the write, 0 when the
// library is not ready or the board busy and nothing was written, or the
// driver reports the write as failed.
unsigned char Port_Write_Checked(Port port, unsigned value);

// A bit reader: 0 or 1, -1 when the library is not ready.
int Read_Field(Port port, Field field);

// Read-modify-write of one field of a register, under the accesses lock. The
// register is read even when `valid` is false, but then not written. 1 after
// the write, 0 when not ready, busy or not valid.
unsigned char Update_Register_Field(Port port, Field field, int value, bool valid);

// Holds one of the driver's board locks (port_driver.h) while it lives, so
// that the accesses under it reach the board as one sequence. The lock is
// taken at the first access, which binds the library first if need be; when
// the board is busy, that access and every later one of the sequence fail
// without reaching the board, so the export returns its error value. A
// thread that already holds the lock holds it again at no cost. With a
// driver that has no lock entries it holds nothing.
class Board_Lock {
public:
    explicit Board_Lock(int lock);
    ~Board_Lock();
    Board_Lock(const Board_Lock &) = delete;
    Board_Lock &operator=(const Board_Lock &) = delete;

private:
    int lock_;
};

// A one-bit switch: only exactly 0 and 1 are valid.
inline bool Is_Switch_Value(int value) { return value == 0 || value == 1; }
inline bool Is_Code(int value, int max) { return value >= 0 && value <= max; }

} // namespace qdx

#endif
