// The port driver entries for the real board on Linux/x86.
//
// Built without the C++ runtime: no exceptions, no function-local statics,
// nothing from libstdc++, so that loading the driver costs a C program no
// more than libc.
#include "port_access.h"
#include "port_driver.h"

namespace {

// Made when the library loads the driver and destroyed when it frees it:
// the grant of the releasing thread and the CMOS interface go with it.
qdx::hw::Port_Access board_ports(qdx::hw::SYSTEM_PORTS);

} // namespace

extern "C" {

void Out32(unsigned short port, unsigned short value)
{
    board_ports.Write(port, value);
}

unsigned short Inp32(unsigned short port)
{
    qdx::Byte byte = 0xFF;
    board_ports.Read(port, byte);
    return byte;
}

int Port_Driver_Read(unsigned short port, unsigned char *byte)
{
    return board_ports.Read(port, *byte) ? 1 : 0;
}

int Port_Driver_Write(unsigned short port, unsigned char byte)
{
    return board_ports.Write(port, byte) ? 1 : 0;
}

int Port_Driver_Lock(int lock)
{
    return board_ports.Lock(lock) ? 1 : 0;
}

void Port_Driver_Unlock(int lock)
{
    board_ports.Unlock(lock);
}

int IsInpOutDriverOpen(void)
{
    return board_ports.Open() ? 1 : 0;
}

int IsXP64Bit(void)
{
    return sizeof(void *) == 8;
}

const char *Port_Driver_Fault(void)
{
    return board_ports.Fault();
}

const char *Port_Driver_CMOS_Route(void)
{
    return board_ports.CMOS_Route();
}

} // extern "C"
