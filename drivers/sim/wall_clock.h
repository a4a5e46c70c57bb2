// The board's clock: wall-clock milliseconds since 1970, the same in every
// process that uses the board file and across reboots. A system clock set
// outside the board's years reads as the nearest end of them.
#ifndef QDX5100_SIM_WALL_CLOCK_H
#define QDX5100_SIM_WALL_CLOCK_H

#include <algorithm>
#include <chrono>

#include "sim_board.h"

namespace qdx::sim {

inline Millis Now()
{
    using namespace std::chrono;
    const Millis now = duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
    return std::clamp<Millis>(now, 0, LATEST_TIME);
}

} // namespace qdx::sim

#endif
