/*
 * Turns a Board and a moment in time into the text of the show command. Board_Report walks two
 * tables, one row per register and one per CMOS byte; Row_Text prints a row's number, name and raw
 * value, then adds what the row's decoder makes of the board. The board is const and its fields
 * are read directly, not through Read_Port, so making a report does not restart the watchdog. The
 * closing lines come from the board's own state, with the watchdog part worked out for the moment
 * given.
 */
#include "board_report.h"

#include <array>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "state_text.h"

namespace qdx::sim {
namespace {

// Indexed by the DELAY_ON_CODE field with no bounds check, so there must be an entry for each
// value the field can hold. The same code means a different time in the table below: code 0 is 10
// s here and 20 s there.
constexpr std::array<const char *, 8> POWER_ON_DELAYS = {"10 s",   "30 s",   "1 min",  "5 min",
                                                          "10 min", "15 min", "30 min", "1 h"};
constexpr std::array<const char *, 8> POWER_OFF_DELAYS = {"20 s",   "1 min", "5 min", "10 min",
                                                           "30 min", "1 h",   "6 h",   "18 h"};
constexpr std::array<const char *, 4> VOLTAGE_MODES = {
    "wide range 9 V to 36 V", "wide range 9 V to 36 V", "24 V", "12 V"};
constexpr std::array<const char *, 4> THRESHOLDS_24V = {"23 V and 21 V", "24 V and 22 V",
                                                        "25 V and 22 V", "25 V and 23 V"};
constexpr std::array<const char *, 4> THRESHOLDS_12V = {"11.5 V and 10.5 V", "12.0 V and 11.0 V",
                                                        "12.5 V and 11.0 V", "12.5 V and 11.5 V"};

std::string Bit(Byte byte, Field field, const char *set, const char *clear)
{
    return field.get(byte) ? set : clear;
}

// "1:low 2:high ..." for eight lines of one register.
std::string Lines(Byte byte, const char *set, const char *clear)
{
    std::string text;
    for (int n = 1; n <= 8; ++n)
        text += (n > 1 ? " " : "") + std::to_string(n) + ":" + Bit(byte, line_bit(n), set, clear);
    return text;
}

// Serves REG_DELAY and CMOS_DELAY, which are decoded with one bit layout. The coded time is
// printed even when its delay is off.
std::string Delays(Byte byte)
{
    return std::string("power-on delay ") + Bit(byte, DELAY_ON_ENABLE, "on", "off") + " (" +
           POWER_ON_DELAYS[DELAY_ON_CODE.get(byte)] + "), power-off delay " +
           Bit(byte, DELAY_OFF_ENABLE, "on", "off") + " (" +
           POWER_OFF_DELAYS[DELAY_OFF_CODE.get(byte)] + ")";
}

std::string Wake(Byte byte)
{
    return "wake on wireless WAN " + Bit(byte, POWER_WAKE_WWAN, "on", "off") + ", wake on RTC " +
           Bit(byte, POWER_WAKE_RTC, "on", "off");
}

std::string Time_Of_Day(Byte hour, Byte minute)
{
    char text[16];
    std::snprintf(text, sizeof text, "%02u:%02u", hour, minute);
    return text;
}

std::string Seconds(Millis ms)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.1f s", static_cast<double>(ms) / 1000.0);
    return text;
}

// Takes milliseconds since the Unix epoch; the division drops the fraction, and the result is in
// the machine's local time zone.
std::string Clock_Time(Millis ms)
{
    const std::time_t seconds = static_cast<std::time_t>(ms / 1000);
    std::tm local{};
    localtime_r(&seconds, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
    return text;
}

// The mode picks the table for the code: mode 3 with code 1 gives 12.0 V and 11.0 V. Modes 0 and 1
// use neither table but still show the code.
std::string Thresholds(Byte voltage)
{
    const int code = VOLTAGE_THRESHOLD.get(voltage);
    const int mode = VOLTAGE_MODE.get(voltage);
    const std::string name = "under-voltage thresholds code " + std::to_string(code);
    if (mode == 2)
        return name + " (" + THRESHOLDS_24V[code] + ")";
    if (mode == 3)
        return name + " (" + THRESHOLDS_12V[code] + ")";
    return name + " (not used in wide-range mode)";
}

using Decoder = std::string (*)(const Board &);

// One row of the report. The decoder gets the whole board rather than the row's value because some
// meanings need two bytes, such as the wake-up hour and minute. It is a plain function pointer, so
// the lambdas in the tables cannot capture anything.
struct Row {
    unsigned where; // port or CMOS index
    const char *name;
    Decoder decode;
};

// Rows print in this order. A decoder that returns an empty string marks a byte whose meaning is
// already given in the row of its partner, as REG_ADC_HIGH is by REG_ADC_LOW.
const Row REGISTERS[] = {
    {REG_GPI, "REG_GPI", [](const Board &b) { return Lines(b.reg(REG_GPI), "high", "low"); }},
    {REG_GPO, "REG_GPO", [](const Board &b) { return Lines(b.reg(REG_GPO), "high", "low"); }},
    {REG_ADC_CTRL, "REG_ADC_CTRL",
     [](const Board &) { return std::string("bit 0 starts a measurement, done at once"); }},
    {REG_GPIO_DIR, "REG_GPIO_DIR", [](const Board &b) { return Lines(b.reg(REG_GPIO_DIR), "out", "in"); }},
    {REG_MODULE_POWER, "REG_MODULE_POWER",
     [](const Board &b) {
         const Byte r = b.reg(REG_MODULE_POWER);
         return "WLAN DIS3_L " + Bit(r, MODULE_WLAN_DIS3_L, "enabled", "disabled") + ", USB RCon " +
                Bit(r, MODULE_USB_RCON_POWER, "on", "off") + ", USB FCon " +
                Bit(r, MODULE_USB_FCON_POWER, "on", "off") + ", GPS " + Bit(r, MODULE_GPS_POWER, "on", "off");
     }},
    {REG_MCU_GPIO, "REG_MCU_GPIO",
     [](const Board &b) {
         const Byte r = b.reg(REG_MCU_GPIO);
         return "GPO 1:" + Bit(r, MCU_GPO_1, "high", "low") + " 2:" + Bit(r, MCU_GPO_2, "high", "low") +
                ", GPI 1:" + Bit(r, MCU_GPI_1, "high", "low") + " 2:" + Bit(r, MCU_GPI_2, "high", "low") +
                ", PANIC " + Bit(r, MCU_PANIC, "latched", "clear");
     }},
    {REG_ADC_LOW, "REG_ADC_LOW",
     [](const Board &b) {
         // Joins the two halves that a measurement stored: high 2 and low 88 make 2 * 256 + 88 =
         // 600 decivolts, or 60.0 V.
         return "last measurement " +
                Format_Decivolts(b.reg(REG_ADC_HIGH) * 256 + b.reg(REG_ADC_LOW)) + " V";
     }},
    {REG_ADC_HIGH, "REG_ADC_HIGH", [](const Board &) { return std::string(); }},
    {REG_STATUS, "REG_STATUS",
     [](const Board &b) {
         const Byte r = b.reg(REG_STATUS);
         return "ignition " + Bit(r, STATUS_IGNITION, "on", "off") + ", car battery " +
                Bit(r, STATUS_CAR_BATTERY, "OK", "low");
     }},
    {REG_WDT, "REG_WDT",
     [](const Board &b) {
         const Byte r = b.reg(REG_WDT);
         // The time-out doubles with each code, so code 5 is 1 << 5 = 32 s. Timeout in
         // sim_board.cpp uses the same rule and must stay in step.
         return "watchdog " + Bit(r, WDT_ENABLE, "enabled", "stopped") + ", time-out code " +
                std::to_string(WDT_TIME_CODE.get(r)) + " (" +
                std::to_string(1u << WDT_TIME_CODE.get(r)) + " s)";
     }},
    {REG_POWER_CTRL, "REG_POWER_CTRL",
     [](const Board &b) {
         const Byte r = b.reg(REG_POWER_CTRL);
         return "wireless LAN " + Bit(r, POWER_WLAN, "on", "off") + ", external 12 V " +
                Bit(r, POWER_EXTERNAL_12V, "on", "off") + ", car-battery bypass " +
                Bit(r, POWER_BYPASS_CAR_BATTERY, "on", "off") + ",\n" + Wake(r) + ", " +
                Bit(r, POWER_SIM_EXTERNAL, "external", "internal") + " SIM card " +
                Bit(r, POWER_SIM_SLOT, "2", "1");
     }},
    {REG_DELAY, "REG_DELAY", [](const Board &b) { return Delays(b.reg(REG_DELAY)); }},
    {REG_COMMIT, "REG_COMMIT",
     [](const Board &b) {
         return std::string(b.commit_armed ? "handshake begun (0xAA), 0x55 completes it"
                                           : "last byte written");
     }},
    {REG_CAN, "REG_CAN",
     [](const Board &b) {
         const Byte r = b.reg(REG_CAN);
         return "reset " + Bit(r, CAN_RESET, "on", "off") + ", power reset " +
                Bit(r, CAN_POWER_RESET, "on", "off") + ", data link " +
                Bit(r, CAN_DATA_LINK, "present", "none");
     }},
    {REG_RTC_HOUR, "REG_RTC_HOUR",
     [](const Board &b) { return "wake-up time " + Time_Of_Day(b.reg(REG_RTC_HOUR), b.reg(REG_RTC_MINUTE)); }},
    {REG_RTC_MINUTE, "REG_RTC_MINUTE", [](const Board &) { return std::string(); }},
};

const Row CMOS_ROWS[] = {
    {CMOS_WAKE, "CMOS_WAKE", [](const Board &b) { return Wake(b.cmos[CMOS_WAKE]); }},
    {CMOS_DELAY, "CMOS_DELAY", [](const Board &b) { return Delays(b.cmos[CMOS_DELAY]); }},
    {CMOS_VOLTAGE, "CMOS_VOLTAGE",
     [](const Board &b) {
         const Byte c = b.cmos[CMOS_VOLTAGE];
         return "input-voltage mode " + std::to_string(VOLTAGE_MODE.get(c)) + ",\n" + Thresholds(c);
     }},
    {CMOS_RTC_HOUR, "CMOS_RTC_HOUR",
     [](const Board &b) {
         return "wake-up time " + Time_Of_Day(b.cmos[CMOS_RTC_HOUR], b.cmos[CMOS_RTC_MINUTE]);
     }},
    {CMOS_RTC_MINUTE, "CMOS_RTC_MINUTE", [](const Board &) { return std::string(); }},
};

// Compares counts, so a port added to REGISTER_PORTS without a row here stops the build instead of
// being left out of the report.
static_assert(std::size(REGISTERS) == REGISTER_PORTS.size(), "every register has a row");
static_assert(std::size(CMOS_ROWS) == CMOS_BYTES.size(), "every CMOS byte has a row");

// The format must take an unsigned number, a string and the byte, in that order.
std::string Row_Text(const char *format, const Row &row, Byte value, const Board &board)
{
    char head[64];
    std::snprintf(head, sizeof head, format, row.where, row.name, value);
    std::string text = std::string("  ") + head;
    const std::string meaning = row.decode(board);
    if (!meaning.empty())
        text += "  " + meaning;
    // Long meanings go on over lines of their own, under the first.
    const std::string indent = "\n" + std::string(std::strlen(head) + 4, ' ');
    // The indent itself starts with a newline, so the search goes on after the inserted text; from
    // the same place it would find that newline again and never end. The width is the head plus 4:
    // two spaces before it and two after. A 27-character head gives 31 columns.
    for (size_t at = text.find('\n'); at != std::string::npos; at = text.find('\n', at + indent.size()))
        text.replace(at, 1, indent);
    return text + "\n";
}

std::string Watchdog_Text(const Board &board, Millis now)
{
    const Watchdog_State state = Watchdog(board, now);
    std::string text = state.enabled ? "running, time-out " + Seconds(state.timeout) : "stopped";
    if (state.enabled && state.left > 0)
        text += ", " + Seconds(state.left) + " left";
    // Stands apart from the enabled test because an expiry outlives a stop: Write_Watchdog records
    // it before it stores the new value, and it is kept until the watchdog is next enabled.
    if (state.expired != 0)
        text += "; ran out at " + Clock_Time(state.expired) + " (" + Seconds(now - state.expired) +
                " ago): it would have reset the board";
    return text;
}

} // namespace

std::string Board_Report(const Board &board, Millis now)
{
    std::string text = "Registers (live: the board loses them at power-off)\n";
    for (const Row &row : REGISTERS)
        text += Row_Text("0x%03X %-16s 0x%02X", row, board.reg(static_cast<Port>(row.where)), board);

    text += "CMOS bytes (battery-backed: kept across power-off)\n";
    for (const Row &row : CMOS_ROWS)
        text += Row_Text("0x%02X  %-16s 0x%02X", row, board.cmos[row.where], board);
    char index[64];
    std::snprintf(index, sizeof index, "  index port 0x%02X selects 0x%02X\n", CMOS_INDEX_PORT,
                  board.cmos_index);
    text += index;

    // The mode sits in CMOS_VOLTAGE, where Set_Voltage_Mode puts it and port writes cannot change
    // it.
    const int mode = VOLTAGE_MODE.get(board.cmos[CMOS_VOLTAGE]);
    text += "Board\n";
    text += "  input voltage    " + Format_Decivolts(board.input_decivolts) + " V, mode " +
            std::to_string(mode) + ": " + VOLTAGE_MODES[mode] + "\n";
    text += "  watchdog         " + Watchdog_Text(board, now) + "\n";
    text += std::string("  settings         ") +
            (board.committed ? "committed (delays, wake-up settings and time, in the registers\n"
                               "                   and CMOS, are as at the last commit handshake)"
                             : "NOT committed (delays, wake-up settings or time changed in the\n"
                               "                   registers or CMOS since the last commit handshake)") +
            "\n";
    return text;
}

} // namespace qdx::sim
