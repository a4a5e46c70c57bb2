// The words qdx5100-io takes and prints for the board's values. Input is
// lenient (on/1/true/high/enable all mean "set"); output has one canonical
// word per value so that scripts can compare it. Every parser throws
// Usage_Error with a message that names what would have been accepted.
#ifndef QDX5100_IO_TOOL_VALUES_H
#define QDX5100_IO_TOOL_VALUES_H

#include <string>
#include <vector>

namespace qdx::tool {

// Line number 1..count of a numbered family; `family` names it in messages.
int Parse_Line(const std::string &word, int count, const char *family);

// on/off and its many spellings: 1/0, high/low, true/false, yes/no,
// enable/disable, active/inactive. Returns 1 or 0, as the library takes it.
int Parse_Switch(const std::string &word, const char *what);
// The same words, asked for as a level.
int Parse_Level(const std::string &word);
// in/out (also input/output, gpi/gpo): 1 for out, as the library takes it.
int Parse_Direction(const std::string &word);
// internal/external: 1 for external.
int Parse_Sim_Source(const std::string &word);
// 1 or 2: 1 for SIM card 2, as the library takes it.
int Parse_Sim_Slot(const std::string &word);

// A duration such as 16s, 5min, 1h, 500ms or a bare number of seconds.
long long Parse_Duration_Ms(const std::string &word, const char *what);
// A count such as --count takes: 1 to 999999999 of `what` ("changes").
long long Parse_Count(const std::string &word, const char *what);
// 16s, 5min, 1h, 500ms: the shortest exact form.
std::string Format_Duration(long long milliseconds);

// The durations a coded board setting can take, code n at position n.
struct Duration_Codes {
    const char *what;            // "the watchdog time-out"
    std::vector<int> seconds;
};
extern const Duration_Codes WATCHDOG_TIMEOUTS;
extern const Duration_Codes POWER_ON_DELAYS;
extern const Duration_Codes POWER_OFF_DELAYS;
// The code of an exact duration; otherwise Usage_Error listing the choices.
int Duration_Code(const Duration_Codes &codes, long long milliseconds);
std::string Duration_Choices(const Duration_Codes &codes);

struct Clock_Time {
    int hour;
    int minute;
};
// HH:MM with hour 0..23 and minute 0..59.
Clock_Time Parse_Clock_Time(const std::string &word);

// Under-voltage threshold pairs, in tenths of a volt; the code is the index.
struct Threshold_Pair {
    int upper_tenths;
    int lower_tenths;
};
// The pairs of an input-voltage mode; empty for the wide-range modes 0 and 1.
const std::vector<Threshold_Pair> &Threshold_Pairs(int mode);
// 24V/22V, 12V/11V, 11.5 10.5 ...: the pair's voltages in tenths. Throws
// Usage_Error unless both voltages are given and the pair exists in a mode.
Threshold_Pair Parse_Threshold_Pair(const std::string &word);
// 23V/21V in the 24 V mode, 12.0V/11.0V in the 12 V mode.
std::string Format_Threshold_Pair(int mode, Threshold_Pair pair);
std::string Threshold_Choices(int mode);

// Canonical output words.
const char *Level_Word(int bit);      // high, low
const char *Direction_Word(int bit);  // out, in
const char *Switch_Word(int bit);     // on, off
const char *Voltage_Mode_Word(int mode); // 9V-36V, 24V, 12V
// 13.5 V, from millivolts.
std::string Format_Volts(int millivolts);
// 13.5, as a JSON number of volts.
std::string Volts_Number(int millivolts);

} // namespace qdx::tool

#endif
