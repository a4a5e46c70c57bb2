/*
 * Turns the words a user types into the integers the board's setters take, and values back into
 * text. Most parsers trim and lower-case a word, match it against fixed spellings or a table, and
 * throw Usage_Error when nothing fits. For durations and threshold pairs the position in a table
 * is the code written to the board, so reordering a table changes what gets set. The same tables
 * supply the choices listed in error messages, which keeps the two in step.
 */
#include "values.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "errors.h"

namespace qdx::tool {
namespace {

// The lambda takes unsigned char because tolower is undefined for negative char values.
std::string Lower(std::string word)
{
    std::transform(word.begin(), word.end(), word.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return word;
}

// Strips blanks and tabs only. A word of nothing else becomes empty; past that check a last
// character is certain to be found.
std::string Trim(const std::string &word)
{
    const auto first = word.find_first_not_of(" \t");
    if (first == std::string::npos)
        return {};
    const auto last = word.find_last_not_of(" \t");
    return word.substr(first, last - first + 1);
}

// The limit of 9 digits keeps the largest number, 999999999, inside an int, so the atoi calls that
// follow cannot overflow. Signs, blanks and decimal points are refused.
bool Is_Digits(const std::string &word)
{
    return !word.empty() && word.size() <= 9 &&
           std::all_of(word.begin(), word.end(), [](unsigned char c) { return std::isdigit(c); });
}

// Compares exactly, so callers lower-case the word first where case should not matter.
bool One_Of(const std::string &word, std::initializer_list<const char *> words)
{
    return std::any_of(words.begin(), words.end(), [&](const char *w) { return word == w; });
}

// 1 or 0 for the lenient on/off words, -1 for anything else.
int Switch_Value(const std::string &word)
{
    const std::string w = Lower(Trim(word));
    if (One_Of(w, {"1", "on", "high", "true", "yes", "enable", "enabled", "active"}))
        return 1;
    if (One_Of(w, {"0", "off", "low", "false", "no", "disable", "disabled", "inactive"}))
        return 0;
    // Left to Parse_Switch and Parse_Level to report, as each words the error differently.
    return -1;
}

// With always_decimal false, 230 gives 23 and 115 gives 11.5; with it true, 230 gives 23.0.
// Expects tenths that are not negative.
std::string Tenths_Text(int tenths, bool always_decimal)
{
    char text[16];
    if (tenths % 10 == 0 && !always_decimal)
        std::snprintf(text, sizeof text, "%d", tenths / 10);
    else
        std::snprintf(text, sizeof text, "%d.%d", tenths / 10, tenths % 10);
    return text;
}

// One voltage of a threshold pair: 24, 24V, 11.5, 11.5v. -1 when it is none.
int Parse_Tenths(std::string token)
{
    if (!token.empty() && (token.back() == 'V' || token.back() == 'v'))
        token.pop_back();
    // strtod would also take a leading sign, inf or nan; a first character that is a digit rules
    // these out.
    if (token.empty() || !std::isdigit(static_cast<unsigned char>(token[0])))
        return -1;
    char *end = nullptr;
    const double volts = std::strtod(token.c_str(), &end);
    // Text left after the number, as in 24x, makes the token invalid.
    if (*end != '\0' || volts > 100.0)
        return -1;
    // 11.5 gives 115, while 11.55 gives 115.5 and is refused rather than rounded. The small
    // tolerance absorbs binary rounding in the product.
    const double tenths = volts * 10.0;
    if (std::fabs(tenths - std::round(tenths)) > 1e-6)
        return -1;
    return static_cast<int>(std::lround(tenths));
}

// Prepare_Threshold_Set passes the index in these lists to the board: 24V/22V is code 1 in the 24V
// mode.
const std::vector<Threshold_Pair> MODE_24V_PAIRS = {{230, 210}, {240, 220}, {250, 220}, {250, 230}};
const std::vector<Threshold_Pair> MODE_12V_PAIRS = {{115, 105}, {120, 110}, {125, 110}, {125, 115}};
// Threshold_Pairs returns a reference, so even the empty answer needs an object that outlives the
// call.
const std::vector<Threshold_Pair> NO_PAIRS = {};

} // namespace

int Parse_Line(const std::string &word, int count, const char *family)
{
    // Anything that is not a number becomes 0, which the range check then refuses like any other
    // missing line.
    const int line = Is_Digits(word) ? std::atoi(word.c_str()) : 0;
    if (line < 1 || line > count)
        throw Usage_Error("there is no " + std::string(family) + " line '" + word + "'; lines are 1 to " +
                          std::to_string(count));
    return line;
}

int Parse_Switch(const std::string &word, const char *what)
{
    const int value = Switch_Value(word);
    if (value < 0)
        throw Usage_Error("'" + word + "' is not " + what + ": use on or off");
    return value;
}

int Parse_Level(const std::string &word)
{
    const int value = Switch_Value(word);
    if (value < 0)
        throw Usage_Error("'" + word + "' is not a level: use high or low");
    return value;
}

int Parse_Direction(const std::string &word)
{
    const std::string w = Lower(Trim(word));
    if (One_Of(w, {"out", "output", "gpo"}))
        return 1;
    if (One_Of(w, {"in", "input", "gpi"}))
        return 0;
    throw Usage_Error("'" + word + "' is not a direction: use in or out");
}

int Parse_Sim_Source(const std::string &word)
{
    const std::string w = Lower(Trim(word));
    if (One_Of(w, {"external", "ext"}))
        return 1;
    if (One_Of(w, {"internal", "int"}))
        return 0;
    throw Usage_Error("'" + word + "' is not a SIM card source: use internal or external");
}

int Parse_Sim_Slot(const std::string &word)
{
    const std::string w = Trim(word);
    if (w == "1" || w == "2")
        return w == "2" ? 1 : 0;
    throw Usage_Error("'" + word + "' is not a SIM card slot: use 1 or 2");
}

// Splits at the first character that is not a digit: "5 min" gives 5 and min, so 300000. A
// fraction fails, since "1.5h" leaves ".5h" as its unit. The longest input, 999999999 hours, still
// fits in a long long as milliseconds.
long long Parse_Duration_Ms(const std::string &word, const char *what)
{
    const std::string w = Lower(Trim(word));
    const auto unit_at = w.find_first_not_of("0123456789");
    const std::string number = w.substr(0, unit_at);
    const std::string unit = unit_at == std::string::npos ? "" : Trim(w.substr(unit_at));
    // Stays 0 for an unknown unit, which the check below refuses.
    long long scale = 0;
    if (One_Of(unit, {"", "s", "sec", "secs", "second", "seconds"}))
        scale = 1000;
    else if (One_Of(unit, {"m", "min", "mins", "minute", "minutes"}))
        scale = 60 * 1000;
    else if (One_Of(unit, {"h", "hr", "hour", "hours"}))
        scale = 60 * 60 * 1000;
    else if (unit == "ms")
        scale = 1;
    if (!Is_Digits(number) || scale == 0)
        throw Usage_Error("'" + word + "' is not a time for " + what + ": write it as 16s, 5min, 1h or 500ms");
    return std::atoll(number.c_str()) * scale;
}

// The word is not trimmed. Refusing 0 leaves that value free for the watch command, where it means
// no end.
long long Parse_Count(const std::string &word, const char *what)
{
    // Is_Digits takes at most 9 digits: no count saturates.
    if (!Is_Digits(word) || std::atoll(word.c_str()) < 1)
        throw Usage_Error("'" + word + "' is not a count of " + what + ": give a whole number from 1 to 999999999");
    return std::atoll(word.c_str());
}

// Tries hours, then minutes, then seconds, and takes the first that divides evenly: 5400000 gives
// 90min, not 1.5h. Zero and parts of a second stay in milliseconds. Parse_Duration_Ms reads the
// results back to the same value.
std::string Format_Duration(long long milliseconds)
{
    if (milliseconds % 1000 != 0 || milliseconds == 0)
        return std::to_string(milliseconds) + "ms";
    const long long seconds = milliseconds / 1000;
    if (seconds % 3600 == 0)
        return std::to_string(seconds / 3600) + "h";
    if (seconds % 60 == 0)
        return std::to_string(seconds / 60) + "min";
    return std::to_string(seconds) + "s";
}

// 16 seconds stands at position 4 and so has code 4.
const Duration_Codes WATCHDOG_TIMEOUTS = {"the watchdog time-out", {1, 2, 4, 8, 16, 32, 64, 128, 256}};
const Duration_Codes POWER_ON_DELAYS = {"the power-on delay",
                                        {10, 30, 60, 300, 600, 900, 1800, 3600}};
const Duration_Codes POWER_OFF_DELAYS = {"the power-off delay",
                                         {20, 60, 300, 600, 1800, 3600, 6 * 3600, 18 * 3600}};

std::string Duration_Choices(const Duration_Codes &codes)
{
    std::string choices;
    for (int seconds : codes.seconds)
        choices += (choices.empty() ? "" : " ") + Format_Duration(seconds * 1000LL);
    return choices;
}

// Only exact matches count; nothing is rounded to the nearest choice. The code depends on the
// table: 5min is code 3 as a power-on delay but code 2 as a power-off delay.
int Duration_Code(const Duration_Codes &codes, long long milliseconds)
{
    for (size_t code = 0; code < codes.seconds.size(); ++code) {
        if (codes.seconds[code] * 1000LL == milliseconds)
            return static_cast<int>(code);
    }
    throw Usage_Error(std::string(codes.what) + " cannot be " + Format_Duration(milliseconds) +
                      "; it can be " + Duration_Choices(codes));
}

Clock_Time Parse_Clock_Time(const std::string &word)
{
    const auto colon = word.find(':');
    if (colon != std::string::npos) {
        const std::string hour = word.substr(0, colon);
        const std::string minute = word.substr(colon + 1);
        // The hour may have one digit but the minute needs two: 7:05 passes and 7:5 does not. In
        // 07:05:30 the minute part is "05:30", which fails the digit check.
        if (Is_Digits(hour) && hour.size() <= 2 && Is_Digits(minute) && minute.size() == 2) {
            const Clock_Time time{std::atoi(hour.c_str()), std::atoi(minute.c_str())};
            if (time.hour <= 23 && time.minute <= 59)
                return time;
        }
    }
    throw Usage_Error("'" + word + "' is not a time of day: write HH:MM, hour 0-23 and minute 0-59");
}

const std::vector<Threshold_Pair> &Threshold_Pairs(int mode)
{
    if (mode == 2)
        return MODE_24V_PAIRS;
    if (mode == 3)
        return MODE_12V_PAIRS;
    return NO_PAIRS;
}

// Cuts the word at slashes, commas and blanks, turns each piece into tenths and looks for the pair
// in both modes. "24V / 22V" gives 240 and 220, the upper voltage first; the reverse order matches
// no pair.
Threshold_Pair Parse_Threshold_Pair(const std::string &word)
{
    std::vector<int> voltages;
    std::string token;
    // Runs one step past the end with a blank in place of a character, so that the last token is
    // stored as well.
    for (size_t i = 0; i <= word.size(); ++i) {
        const char c = i < word.size() ? word[i] : ' ';
        if (c == '/' || c == ',' || c == ' ' || c == '\t') {
            // An unreadable token is stored as -1 and still counts, so it cannot be dropped to
            // leave a valid pair.
            if (!token.empty())
                voltages.push_back(Parse_Tenths(token));
            token.clear();
        } else {
            token += c;
        }
    }
    const bool two_voltages =
        voltages.size() == 2 && std::none_of(voltages.begin(), voltages.end(), [](int v) { return v < 0; });
    if (two_voltages) {
        // No pair is in both modes, so the order of the search does not matter. The mode is not
        // returned; Prepare_Threshold_Set compares the pair with the board's own mode.
        for (int mode : {2, 3}) {
            for (const Threshold_Pair &pair : Threshold_Pairs(mode)) {
                if (pair.upper_tenths == voltages[0] && pair.lower_tenths == voltages[1])
                    return pair;
            }
        }
    }
    throw Usage_Error("'" + word + "' is no pair of under-voltage thresholds; the 24V mode has " +
                      Threshold_Choices(2) + ", the 12V mode has " + Threshold_Choices(3));
}

std::string Format_Threshold_Pair(int mode, Threshold_Pair pair)
{
    // The 12V pairs include half volts, so that mode shows a decimal throughout; the 24V pairs are
    // whole volts.
    const bool decimals = mode == 3;
    return Tenths_Text(pair.upper_tenths, decimals) + "V/" + Tenths_Text(pair.lower_tenths, decimals) + "V";
}

std::string Threshold_Choices(int mode)
{
    std::string choices;
    for (const Threshold_Pair &pair : Threshold_Pairs(mode))
        choices += (choices.empty() ? "" : " ") + Format_Threshold_Pair(mode, pair);
    return choices;
}

const char *Level_Word(int bit) { return bit ? "high" : "low"; }
const char *Direction_Word(int bit) { return bit ? "out" : "in"; }
const char *Switch_Word(int bit) { return bit ? "on" : "off"; }

const char *Voltage_Mode_Word(int mode)
{
    switch (mode) {
    case 2:
        return "24V";
    case 3:
        return "12V";
    default:
        return "9V-36V";
    }
}

std::string Format_Volts(int millivolts)
{
    return Volts_Number(millivolts) + " V";
}

// Rounds to one decimal: 13460 millivolts gives 13.5.
std::string Volts_Number(int millivolts)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", millivolts / 1000.0);
    return text;
}

} // namespace qdx::tool
