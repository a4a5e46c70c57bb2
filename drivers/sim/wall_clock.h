// The board's clock: wall-clock milliseconds since 1970, the same in every
// process that uses the board file and across reboots.
#ifndef QDX5100_SIM_WALL_CLOCK_H
#define QDX5100_SIM_WALL_CLOCK_H

#include <chrono>

#include "sim_board.h"

namespace qdx::sim {

inline Millis Now()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

} // namespace qdx::sim

#endif
