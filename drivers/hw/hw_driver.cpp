// The port driver entries for the real board on Linux/x86.
#include "port_access.h"
#include "port_driver.h"

namespace {

qdx::hw::Port_Access &Board_Ports()
{
    static qdx::hw::Port_Access ports(qdx::hw::SYSTEM_PORTS);
    return ports;
}

} // namespace

extern "C" {

void Out32(unsigned short port, unsigned short value)
{
    Board_Ports().Write(port, value);
}

unsigned short Inp32(unsigned short port)
{
    return Board_Ports().Read(port);
}

int IsInpOutDriverOpen(void)
{
    return Board_Ports().Open() ? 1 : 0;
}

int IsXP64Bit(void)
{
    return sizeof(void *) == 8;
}

} // extern "C"
