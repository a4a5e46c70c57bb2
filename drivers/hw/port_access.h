// Port access of the hardware driver: one byte at a time, only on the ports
// of the board (the CMOS index and data ports and the I/O register block),
// after the kernel has granted exactly those.
//
// The port instructions and the permission request come from a
// Port_Backend, so that tests can watch the driver without executing a real
// port instruction.
#ifndef QDX5100_HW_PORT_ACCESS_H
#define QDX5100_HW_PORT_ACCESS_H

#include <algorithm>
#include <cstdint>

#include "register_map.h"

namespace qdx::hw {

struct Port_Backend {
    // As ioperm(2): 0 when the calling thread may (on = 1) or may no longer
    // (on = 0) use `count` ports from `first`.
    int (*permit)(unsigned long first, unsigned long count, int on);
    Byte (*in)(Port port);
    void (*out)(Port port, Byte value);
};

// ioperm, inb and outb of the running system.
extern const Port_Backend SYSTEM_PORTS;

struct Port_Range {
    Port first;
    Port count;
};

constexpr Port FIRST_REGISTER =
    *std::min_element(REGISTER_PORTS.begin(), REGISTER_PORTS.end());
constexpr Port LAST_REGISTER =
    *std::max_element(REGISTER_PORTS.begin(), REGISTER_PORTS.end());

// The only ports the driver asks for and touches.
constexpr Port_Range BOARD_PORTS[] = {
    {CMOS_INDEX_PORT, CMOS_DATA_PORT - CMOS_INDEX_PORT + 1},
    {FIRST_REGISTER, LAST_REGISTER - FIRST_REGISTER + 1},
};

bool Is_Board_Port(unsigned port);

class Port_Access {
public:
    explicit Port_Access(const Port_Backend &backend);

    // Asks for the board's ports for the calling thread (the kernel grants
    // port access per thread); true once granted. Never raises the I/O
    // privilege level as a whole.
    bool Open();

    // One byte from a board port; 0xFF, without an access, for any other
    // port or when the ports are not granted.
    unsigned short Read(unsigned short port);

    // The low 8 bits of value to a board port; nothing for any other port or
    // when the ports are not granted.
    void Write(unsigned short port, unsigned short value);

private:
    const Port_Backend &backend_;
    const std::uint64_t id_; // tells this instance's grants from others'
};

} // namespace qdx::hw

#endif
