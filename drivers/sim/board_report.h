// The simulated board in words, for 'qdx5100-sim show': every register and
// CMOS byte of the map with its value and meaning, then the board's world,
// its watchdog and whether the persistent settings were committed.
#ifndef QDX5100_SIM_BOARD_REPORT_H
#define QDX5100_SIM_BOARD_REPORT_H

#include <string>

#include "sim_board.h"

namespace qdx::sim {

std::string Board_Report(const Board &board, Millis now);

} // namespace qdx::sim

#endif
