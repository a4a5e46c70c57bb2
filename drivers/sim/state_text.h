// The simulated board as text: the contents of its state file. One "key
// value" per line, so that a state can be read, compared and attached to a
// bug report:
//
//   format 1
//   reg.0xED2 0x04                     register at port 0xED2
//   cmos.index 0x48                    CMOS byte selected by port 0x70
//   cmos.0x40 00 00 00 00 00 00 ...    CMOS bytes 0x40 to 0x4F
//   input-voltage 12.0                 volts at the supply input
//   commit.armed 0                     0xAA arrived, 0x55 not yet
//   committed 1                        handshake since the last change
//   watchdog.restart-ms 0              wall-clock ms of the last restart
//   watchdog.expired-ms 0              when it ran out, 0 never
//
// Lines starting with '#' are comments. Every key appears exactly once.
#ifndef QDX5100_SIM_STATE_TEXT_H
#define QDX5100_SIM_STATE_TEXT_H

#include <string>
#include <string_view>

#include "sim_board.h"

namespace qdx::sim {

std::string Format_State(const Board &board);
// The same into `text`, reusing its memory.
void Format_State(const Board &board, std::string &text);

// False with a message naming the line when the text is not a complete
// state of this format; `board` is then unspecified. Every value that the
// board's arithmetic could overflow is refused: times lie between 1970 and
// the end of the year 9999.
bool Parse_State(std::string_view text, Board &board, std::string &error);

// True for text that is meant to be a board state, even a damaged one: empty
// (cut short), or with the state's heading or a "format" line. Other text is
// some other file, which is never replaced.
bool Looks_Like_State(std::string_view text);

// Volts with at most one decimal ("13.5", "12") as tenths of a volt.
bool Parse_Decivolts(std::string_view text, int &decivolts);
std::string Format_Decivolts(int decivolts);

} // namespace qdx::sim

#endif
