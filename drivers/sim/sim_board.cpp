/*
 * Models the board as plain data: port reads and writes act on it as a program would, and the
 * setters change the world the board sees. The state is kept in Board and the time comes in as an
 * argument, so no clock or timer runs here. A watchdog expiry is therefore worked out from the
 * last restart, either at an access to REG_WDT, which records it, or in Watchdog, which only
 * reports it. Port writes pass through masks and special cases, while the setters change their
 * fields directly.
 */
#include "sim_board.h"

#include <algorithm>

namespace qdx::sim {
namespace {

constexpr Byte ALL = 0xFF;
constexpr Byte NONE = 0x00;

// Bits of a register that keep what the library writes. The rest are inputs
// from the world, or have no function and read 0.
Byte Writable_Bits(Port port)
{
    switch (port) {
    case REG_GPO:
    case REG_GPIO_DIR:
    case REG_MODULE_POWER:
    case REG_POWER_CTRL:
    case REG_DELAY:
    case REG_WDT:
    case REG_RTC_HOUR:
    case REG_RTC_MINUTE:
        return ALL;
    case REG_MCU_GPIO:
        return MCU_GPO_1.mask() | MCU_GPO_2.mask();
    case REG_CAN:
        return CAN_RESET.mask() | CAN_POWER_RESET.mask();
    default:
        return NONE;
    }
}

bool Is_Register(Port port)
{
    return std::find(REGISTER_PORTS.begin(), REGISTER_PORTS.end(), port) != REGISTER_PORTS.end();
}

// The settings that the commit handshake hands to the board: their live
// register fields and their CMOS copies.
std::array<Byte, 8> Persistent_Settings(const Board &board)
{
    // Only the two wake bits are taken from REG_POWER_CTRL, so switching wireless LAN power, say,
    // does not count as a changed setting.
    return {board.reg(REG_DELAY),
            static_cast<Byte>(board.reg(REG_POWER_CTRL) &
                              (POWER_WAKE_WWAN.mask() | POWER_WAKE_RTC.mask())),
            board.reg(REG_RTC_HOUR),
            board.reg(REG_RTC_MINUTE),
            board.cmos[CMOS_WAKE],
            board.cmos[CMOS_DELAY],
            board.cmos[CMOS_RTC_HOUR],
            board.cmos[CMOS_RTC_MINUTE]};
}

// One second doubled once per code step: code 0 is 1000 ms, code 3 is 8000 ms.
Millis Timeout(Byte wdt) { return Millis{1000} << WDT_TIME_CODE.get(wdt); }

bool Watchdog_Enabled(const Board &board) { return WDT_ENABLE.get(board.reg(REG_WDT)) == 1; }

// Remembers that a running watchdog ran out before `now`, before anything
// restarts or stops it.
void Note_Expiry(Board &board, Millis now)
{
    if (!Watchdog_Enabled(board) || board.watchdog_expired != 0)
        return;
    const Millis deadline = board.watchdog_restart + Timeout(board.reg(REG_WDT));
    // Stores the deadline, not the moment it was noticed: a restart at 10000 plus 8000 gives
    // 18000, even when now is 25000. The test above keeps the first expiry from being overwritten
    // by later ones.
    if (now >= deadline)
        board.watchdog_expired = deadline;
}

void Write_Commit(Board &board, Byte value)
{
    board.reg(REG_COMMIT) = value;
    // Tests the arming before the last line replaces it. 0xAA, 0x55 commits; 0xAA, 0x00, 0x55 does
    // not, because the middle byte disarms.
    if (value == COMMIT_SECOND && board.commit_armed)
        board.committed = true;
    board.commit_armed = value == COMMIT_FIRST;
}

void Write_Watchdog(Board &board, Byte value, Millis now)
{
    // Must come before the new value is stored, as it needs the old enable bit and time-out. Only
    // a change from stopped to enabled restarts the count and clears an old expiry; a new time
    // code on a running watchdog is counted from the earlier restart.
    Note_Expiry(board, now);
    const bool was_enabled = Watchdog_Enabled(board);
    board.reg(REG_WDT) = value;
    if (!was_enabled && Watchdog_Enabled(board)) {
        board.watchdog_restart = now;
        board.watchdog_expired = 0;
    }
}

void Write_Register(Board &board, Port port, Byte value, Millis now)
{
    switch (port) {
    case REG_ADC_CTRL:
        // The measurement is over by the time the write returns; the start
        // bit reads 0 again.
        if (ADC_START.get(value)) {
            // Splits the value over two bytes: 300 decivolts gives low 44 and high 1.
            board.reg(REG_ADC_LOW) = static_cast<Byte>(board.input_decivolts & 0xFF);
            board.reg(REG_ADC_HIGH) = static_cast<Byte>(board.input_decivolts >> 8);
        }
        return;
    case REG_COMMIT:
        Write_Commit(board, value);
        return;
    case REG_WDT:
        Write_Watchdog(board, value, now);
        return;
    case REG_MCU_GPIO:
        // Writing 0 clears the PANIC latch; writing 1 leaves it as it is.
        if (!MCU_PANIC.get(value))
            board.reg(port) = MCU_PANIC.put(board.reg(port), 0);
        // Goes on to the masked store, which still has to write the GPO bits.
        break;
    default:
        break;
    }
    const Byte mask = Writable_Bits(port);
    // Bits outside the mask keep their old value: mask 0x03, old 0x10 and value 0xFE give 0x12.
    board.reg(port) = static_cast<Byte>((board.reg(port) & ~mask) | (value & mask));
}

void Write_Cmos(Board &board, Byte value)
{
    Byte &byte = board.cmos[board.cmos_index];
    // The input-voltage mode comes from the board's jumpers, not from writes.
    if (board.cmos_index == CMOS_VOLTAGE)
        value = VOLTAGE_MODE.put(value, VOLTAGE_MODE.get(byte));
    byte = value;
}

} // namespace

bool operator==(const Board &a, const Board &b)
{
    return a.registers == b.registers && a.cmos == b.cmos && a.cmos_index == b.cmos_index &&
           a.input_decivolts == b.input_decivolts && a.commit_armed == b.commit_armed &&
           a.committed == b.committed && a.watchdog_restart == b.watchdog_restart &&
           a.watchdog_expired == b.watchdog_expired;
}

bool Is_Board_Port(Port port)
{
    return port == CMOS_INDEX_PORT || port == CMOS_DATA_PORT || Is_Register(port);
}

Board Fresh_Board()
{
    Board board;
    board.reg(REG_STATUS) = STATUS_IGNITION.mask() | STATUS_CAR_BATTERY.mask();
    return board;
}

Byte Read_Port(Board &board, Port port, Millis now)
{
    if (port == CMOS_INDEX_PORT)
        return board.cmos_index;
    if (port == CMOS_DATA_PORT)
        return board.cmos[board.cmos_index];
    if (!Is_Register(port))
        return 0xFF;
    // Reading this register restarts a running watchdog. The expiry is noted first, or a read that
    // comes too late would wipe out the trace of it.
    if (port == REG_WDT && Watchdog_Enabled(board)) {
        Note_Expiry(board, now);
        board.watchdog_restart = now;
    }
    return board.reg(port);
}

void Write_Port(Board &board, Port port, Byte value, Millis now)
{
    // Taken before the write and compared after it, so rewriting a setting with its present value
    // leaves the board committed.
    const auto settings = Persistent_Settings(board);
    if (port == CMOS_INDEX_PORT)
        board.cmos_index = value & 0x7F; // bit 7 masks the NMI on a PC, it selects nothing
    else if (port == CMOS_DATA_PORT)
        Write_Cmos(board, value);
    else if (Is_Register(port))
        Write_Register(board, port, value, now);
    if (Persistent_Settings(board) != settings)
        board.committed = false;
}

void Set_GPI(Board &board, int line, bool high)
{
    // Set directly, since Write_Register drops all bits written to this register.
    board.reg(REG_GPI) = line_bit(line).put(board.reg(REG_GPI), high);
}

void Set_MCU_GPI(Board &board, int line, bool high)
{
    const Field field = line == 1 ? MCU_GPI_1 : MCU_GPI_2;
    board.reg(REG_MCU_GPIO) = field.put(board.reg(REG_MCU_GPIO), high);
}

void Set_Ignition(Board &board, bool on)
{
    board.reg(REG_STATUS) = STATUS_IGNITION.put(board.reg(REG_STATUS), on);
}

void Set_Car_Battery_OK(Board &board, bool ok)
{
    board.reg(REG_STATUS) = STATUS_CAR_BATTERY.put(board.reg(REG_STATUS), ok);
}

void Set_CAN_Data_Link(Board &board, bool link)
{
    board.reg(REG_CAN) = CAN_DATA_LINK.put(board.reg(REG_CAN), link);
}

void Set_Input_Voltage(Board &board, int decivolts)
{
    board.input_decivolts = std::clamp(decivolts, MIN_INPUT_DECIVOLTS, MAX_INPUT_DECIVOLTS);
}

void Set_Voltage_Mode(Board &board, int mode)
{
    board.cmos[CMOS_VOLTAGE] = VOLTAGE_MODE.put(board.cmos[CMOS_VOLTAGE], mode);
}

void Press_Event_Button(Board &board)
{
    board.reg(REG_MCU_GPIO) = MCU_PANIC.put(board.reg(REG_MCU_GPIO), 1);
}

Watchdog_State Watchdog(const Board &board, Millis now)
{
    Watchdog_State state{};
    state.enabled = Watchdog_Enabled(board);
    state.timeout = Timeout(board.reg(REG_WDT));
    state.expired = board.watchdog_expired;
    if (!state.enabled)
        return state;
    const Millis deadline = board.watchdog_restart + state.timeout;
    // Goes negative past the deadline: restart 10000, time-out 8000 and now 20000 give left -2000
    // and, if none was recorded, expired 18000.
    state.left = deadline - now;
    if (state.expired == 0 && state.left <= 0)
        state.expired = deadline;
    return state;
}

} // namespace qdx::sim
