// The simulated board: its I/O registers, its 128 CMOS bytes and the world
// around it (input levels, ignition, car battery, supply voltage, event
// button, CAN traffic), as plain data with the rules of the hardware.
//
// Nothing here touches a file or a clock: the driver and the control tool
// load a Board, apply accesses or world changes with the time they happen,
// and store it again (board_file.h).
#ifndef QDX5100_SIM_BOARD_H
#define QDX5100_SIM_BOARD_H

#include <array>
#include <cstdint>

#include "register_map.h"

namespace qdx::sim {

// Milliseconds of wall-clock time; the state outlives processes and reboots.
using Millis = std::int64_t;

// The board's clock runs from 1970 to the end of the year 9999, so that a
// restart time plus the longest time-out can never overflow.
constexpr Millis LATEST_TIME = 253'402'300'799'999;
constexpr Millis LONGEST_TIMEOUT = Millis{1000} << WDT_TIME_CODE.max();

constexpr Port FIRST_REGISTER_PORT = 0xED1;
constexpr Port LAST_REGISTER_PORT = 0xEEF;
constexpr int CMOS_SIZE = 128;

// Input voltages the world may supply, in tenths of a volt.
constexpr int MIN_INPUT_DECIVOLTS = 0;
constexpr int MAX_INPUT_DECIVOLTS = 600;

struct Board {
    // Indexed by port - FIRST_REGISTER_PORT; only the ports of the map are used.
    std::array<Byte, LAST_REGISTER_PORT - FIRST_REGISTER_PORT + 1> registers{};
    std::array<Byte, CMOS_SIZE> cmos{};
    Byte cmos_index = 0;

    int input_decivolts = 120; // what the next measurement reads
    bool commit_armed = false; // 0xAA arrived, 0x55 would complete the handshake
    bool committed = true;     // no persistent setting changed since the last handshake
    Millis watchdog_restart = 0; // last restart of the count, while enabled
    Millis watchdog_expired = 0; // when a running watchdog ran out; 0 never

    Byte &reg(Port port) { return registers[port - FIRST_REGISTER_PORT]; }
    Byte reg(Port port) const { return registers[port - FIRST_REGISTER_PORT]; }
};

bool operator==(const Board &a, const Board &b);
inline bool operator!=(const Board &a, const Board &b) { return !(a == b); }

// True for the ports that the board answers: the register map and the CMOS
// index and data ports.
bool Is_Board_Port(Port port);

// A board as it leaves the factory: outputs low, every line an input, modules
// and switches off, ignition on, car battery OK, 12.0 V supply in wide-range
// mode, watchdog stopped, CMOS clear, settings committed.
Board Fresh_Board();

// The port side, as the library sees it through Inp32 and Out32. Ports that
// the board does not answer read 0xFF and ignore writes.
Byte Read_Port(Board &board, Port port, Millis now);
void Write_Port(Board &board, Port port, Byte value, Millis now);

// The world side, as the control tool drives it.
void Set_GPI(Board &board, int line, bool high);     // line 1..8
void Set_MCU_GPI(Board &board, int line, bool high); // line 1..2
void Set_Ignition(Board &board, bool on);
void Set_Car_Battery_OK(Board &board, bool ok);
void Set_CAN_Data_Link(Board &board, bool link);
void Set_Input_Voltage(Board &board, int decivolts); // MIN_..MAX_INPUT_DECIVOLTS
void Set_Voltage_Mode(Board &board, int mode);       // 0..3
void Press_Event_Button(Board &board);

struct Watchdog_State {
    bool enabled;
    Millis timeout;  // of the present time code
    Millis left;     // until it runs out; negative once it has
    Millis expired;  // when it ran out, 0 if it never has
};
Watchdog_State Watchdog(const Board &board, Millis now);

} // namespace qdx::sim

#endif
