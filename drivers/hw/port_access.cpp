#include "port_access.h"

#include <atomic>
#include <iterator>

namespace qdx::hw {
namespace {

std::atomic<std::uint64_t> instances{0};

// The Port_Access whose ports the calling thread holds, 0 for none.
thread_local std::uint64_t granted_to = 0;

} // namespace

bool Is_Board_Port(unsigned port)
{
    for (const Port_Range &range : BOARD_PORTS)
        if (port >= range.first && port < range.first + range.count)
            return true;
    return false;
}

Port_Access::Port_Access(const Port_Backend &backend) : backend_(backend), id_(++instances) {}

bool Port_Access::Open()
{
    if (granted_to == id_)
        return true;
    for (auto range = std::begin(BOARD_PORTS); range != std::end(BOARD_PORTS); ++range) {
        if (backend_.permit(range->first, range->count, 1) != 0) {
            // Hold nothing of a refused request.
            while (range != std::begin(BOARD_PORTS)) {
                --range;
                backend_.permit(range->first, range->count, 0);
            }
            return false;
        }
    }
    granted_to = id_;
    return true;
}

unsigned short Port_Access::Read(unsigned short port)
{
    if (!Is_Board_Port(port) || !Open())
        return 0xFF;
    return backend_.in(port);
}

void Port_Access::Write(unsigned short port, unsigned short value)
{
    if (!Is_Board_Port(port) || !Open())
        return;
    backend_.out(port, static_cast<Byte>(value & 0xFF));
}

} // namespace qdx::hw
