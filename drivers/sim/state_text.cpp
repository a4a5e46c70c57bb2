/*
 * Turns a Board into lines of keys and values and back. Both directions follow the order of one
 * slot enumeration, whose key names are built once and then shared. Reading has two stages: the
 * lines are first sorted into one entry per slot, and the values are converted only after the
 * format, repeated keys and unknown keys have been judged. A separate, looser test tells a damaged
 * state from unrelated text, and the voltage helpers convert between tenths of a volt and text.
 */
#include "state_text.h"

#include <array>
#include <charconv>
#include <cstdint>

namespace qdx::sim {
namespace {

constexpr int FORMAT = 1;
constexpr int CMOS_ROW = 16;
// 128 bytes in rows of 16 give 8 rows, keyed cmos.0x00 to cmos.0x70.
constexpr int CMOS_ROWS = CMOS_SIZE / CMOS_ROW;

const char HEADER[] = "# Simulated QDX5100 board. 'qdx5100-sim show' decodes it, the other\n"
                      "# qdx5100-sim commands change it.\n";
const char DIGITS[] = "0123456789ABCDEF";

// The keys of a state in the order they are written. Parsing looks for the
// next key in this order first, so a file as written needs one comparison a
// line.
enum Slot : int {
    FORMAT_KEY,
    FIRST_REGISTER,
    // The registers fill a gapless run of slots, so slot - FIRST_REGISTER is the index into
    // REGISTER_PORTS. The CMOS rows work the same way, and a new key must not split either run.
    CMOS_INDEX = FIRST_REGISTER + static_cast<int>(REGISTER_PORTS.size()),
    FIRST_CMOS_ROW,
    INPUT_VOLTAGE = FIRST_CMOS_ROW + CMOS_ROWS,
    COMMIT_ARMED,
    COMMITTED,
    WATCHDOG_RESTART,
    WATCHDOG_EXPIRED,
    SLOTS
};
static_assert(SLOTS <= 32, "one bit a key in a 32-bit set");

// Writes exactly `digits` digits, highest first, and drops any higher bits: 0x5A with two digits
// shifts by 4, then by 0, and gives "0x5A".
void Append_Hex(std::string &text, unsigned value, int digits)
{
    text += "0x";
    for (int shift = 4 * (digits - 1); shift >= 0; shift -= 4)
        text += DIGITS[(value >> shift) & 0xF];
}

template <typename Number> void Append_Decimal(std::string &text, Number number)
{
    // A signed 64-bit number needs at most 20 characters, so the conversion cannot run out of room
    // and its status is not looked at.
    char digits[24];
    const auto result = std::to_chars(digits, digits + sizeof digits, number);
    text.append(digits, result.ptr);
}

// Format_State spells the keys outside the register and CMOS runs again as literals. Both
// spellings must agree, or Parse_State refuses what Format_State wrote.
const std::array<std::string, SLOTS> &Keys()
{
    static const std::array<std::string, SLOTS> keys = [] {
        std::array<std::string, SLOTS> made;
        made[FORMAT_KEY] = "format";
        for (size_t i = 0; i < REGISTER_PORTS.size(); ++i) {
            made[FIRST_REGISTER + i] = "reg.";
            Append_Hex(made[FIRST_REGISTER + i], REGISTER_PORTS[i], 3);
        }
        made[CMOS_INDEX] = "cmos.index";
        for (int row = 0; row < CMOS_ROWS; ++row) {
            made[FIRST_CMOS_ROW + row] = "cmos.";
            Append_Hex(made[FIRST_CMOS_ROW + row], static_cast<unsigned>(row * CMOS_ROW), 2);
        }
        made[INPUT_VOLTAGE] = "input-voltage";
        made[COMMIT_ARMED] = "commit.armed";
        made[COMMITTED] = "committed";
        made[WATCHDOG_RESTART] = "watchdog.restart-ms";
        made[WATCHDOG_EXPIRED] = "watchdog.expired-ms";
        return made;
    }();
    return keys;
}

template <typename Number> bool Parse_Number(std::string_view text, Number &number, int base = 10)
{
    const char *end = text.data() + text.size();
    const auto [stop, status] = std::from_chars(text.data(), end, number, base);
    // Requiring the conversion to stop at the end refuses trailing characters such as "12x". By
    // then `number` may already be changed, so callers must go by the result.
    return status == std::errc() && stop == end && !text.empty();
}

int Hex_Digit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    // Setting bit 0x20 folds capitals onto small letters: 'A' (0x41) becomes 'a' (0x61).
    c = static_cast<char>(c | 0x20);
    return c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
}

// One or two hex digits, after an optional "0x".
bool Parse_Hex_Byte(std::string_view text, Byte &byte)
{
    // The prefix goes only if something follows it. A bare "0x" stays whole and fails below,
    // because 'x' is no digit.
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X'))
        text.remove_prefix(2);
    if (text.empty() || text.size() > 2)
        return false;
    int value = 0;
    for (char c : text) {
        const int digit = Hex_Digit(c);
        if (digit < 0)
            return false;
        value = value * 16 + digit;
    }
    byte = static_cast<Byte>(value);
    return true;
}

bool Parse_Flag(std::string_view text, bool &flag)
{
    if (text != "0" && text != "1")
        return false;
    flag = text == "1";
    return true;
}

// Sixteen bytes of one or two hex digits, one space between them.
bool Parse_Cmos_Row(std::string_view text, Byte *row)
{
    // The separator is exactly one space. A second one leaves an empty byte, which Parse_Hex_Byte
    // refuses. Bytes before a bad one are already stored in `row`, which must have room for
    // sixteen.
    for (int i = 0; i < CMOS_ROW; ++i) {
        if (i > 0) {
            if (text.empty() || text.front() != ' ')
                return false;
            text.remove_prefix(1);
        }
        size_t length = 0;
        while (length < text.size() && text[length] != ' ')
            ++length;
        if (!Parse_Hex_Byte(text.substr(0, length), row[i]))
            return false;
        text.remove_prefix(length);
    }
    return text.empty();
}

// Times are limited so that no sum or difference of them can overflow.
bool Parse_Millis(std::string_view text, Millis &millis, Millis latest)
{
    return Parse_Number(text, millis) && millis >= 0 && millis <= latest;
}

// Keeps out the minus sign that Parse_Number would accept for a signed number.
bool Digits(std::string_view text)
{
    return !text.empty() && text.find_first_not_of("0123456789") == std::string_view::npos;
}

// Counting '\r' as blank lets a file with CRLF line ends parse too.
bool Blank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

std::string_view Trim(std::string_view text)
{
    while (!text.empty() && Blank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && Blank(text.back()))
        text.remove_suffix(1);
    return text;
}

std::string At_Line(int line, const std::string &message)
{
    return "line " + std::to_string(line) + ": " + message;
}

// `value` points into the text being parsed and is good only as long as that text.
struct Entry {
    std::string_view value;
    int line = 0; // 0: not in the text
};

// Converts one value into its place on the board.
bool Take(Board &board, int slot, std::string_view value)
{
    if (slot >= FIRST_REGISTER && slot < CMOS_INDEX)
        return Parse_Hex_Byte(value, board.reg(REGISTER_PORTS[slot - FIRST_REGISTER]));
    if (slot >= FIRST_CMOS_ROW && slot < INPUT_VOLTAGE)
        return Parse_Cmos_Row(value, &board.cmos[(slot - FIRST_CMOS_ROW) * CMOS_ROW]);
    switch (slot) {
    case CMOS_INDEX:
        // A byte can hold up to 255, but only 0 to 127 select a CMOS byte, so 0x80 is refused,
        // after it has been stored.
        return Parse_Hex_Byte(value, board.cmos_index) && board.cmos_index < CMOS_SIZE;
    case INPUT_VOLTAGE:
        // "60.0" becomes 600 and passes; "60.1" becomes 601 and is refused. No lower check is
        // needed, since Parse_Decivolts takes no sign.
        return Parse_Decivolts(value, board.input_decivolts) && board.input_decivolts <= MAX_INPUT_DECIVOLTS;
    case COMMIT_ARMED:
        return Parse_Flag(value, board.commit_armed);
    case COMMITTED:
        return Parse_Flag(value, board.committed);
    case WATCHDOG_RESTART:
        return Parse_Millis(value, board.watchdog_restart, LATEST_TIME);
    case WATCHDOG_EXPIRED:
        // A watchdog restarted at the latest time runs out up to one longest time-out later, so
        // this limit is higher than that of the restart.
        return Parse_Millis(value, board.watchdog_expired, LATEST_TIME + LONGEST_TIMEOUT);
    default:
        return false;
    }
}

} // namespace

void Format_State(const Board &board, std::string &text)
{
    const auto &keys = Keys();
    text.clear();
    text.reserve(1100);
    text += HEADER;
    text += "format ";
    Append_Decimal(text, FORMAT);
    text += '\n';
    // The lines are written in slot order, which is what lets Parse_State find each key at its
    // first guess.
    for (size_t i = 0; i < REGISTER_PORTS.size(); ++i) {
        text += keys[FIRST_REGISTER + i];
        text += ' ';
        Append_Hex(text, board.reg(REGISTER_PORTS[i]), 2);
        text += '\n';
    }
    text += "cmos.index ";
    Append_Hex(text, board.cmos_index, 2);
    text += '\n';
    for (int row = 0; row < CMOS_ROWS; ++row) {
        text += keys[FIRST_CMOS_ROW + row];
        for (int i = row * CMOS_ROW; i < (row + 1) * CMOS_ROW; ++i) {
            text += ' ';
            text += DIGITS[board.cmos[i] >> 4];
            text += DIGITS[board.cmos[i] & 0xF];
        }
        text += '\n';
    }
    text += "input-voltage ";
    // 120 gives "12.0" and 5 gives "0.5".
    Append_Decimal(text, board.input_decivolts / 10);
    text += '.';
    Append_Decimal(text, board.input_decivolts % 10);
    text += "\ncommit.armed ";
    text += board.commit_armed ? '1' : '0';
    text += "\ncommitted ";
    text += board.committed ? '1' : '0';
    text += "\nwatchdog.restart-ms ";
    Append_Decimal(text, board.watchdog_restart);
    text += "\nwatchdog.expired-ms ";
    Append_Decimal(text, board.watchdog_expired);
    text += '\n';
}

std::string Format_State(const Board &board)
{
    std::string text;
    Format_State(board, text);
    return text;
}

bool Parse_State(std::string_view text, Board &board, std::string &error)
{
    const auto &keys = Keys();
    std::array<Entry, SLOTS> entries{};
    int unknown_line = 0, twice_line = 0;
    std::string_view unknown_key, twice_key;
    int next = 0; // where the key of the next line most likely is
    // Blank and comment lines are counted too, so the numbers in messages match those an editor
    // shows.
    for (int number = 1; !text.empty(); ++number) {
        const size_t end = text.find('\n');
        const std::string_view line = Trim(text.substr(0, end));
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        if (line.empty() || line.front() == '#')
            continue;
        size_t space = 0;
        while (space < line.size() && line[space] != ' ' && line[space] != '\t')
            ++space;
        const std::string_view key = line.substr(0, space);
        // Tries the expected slot first and searches the whole table only when that fails. The
        // bound matters after the last key, when `next` equals SLOTS.
        int slot = next < SLOTS && keys[next] == key ? next : SLOTS;
        for (int i = 0; slot == SLOTS && i < SLOTS; ++i)
            if (keys[i] == key)
                slot = i;
        if (slot == SLOTS) {
            // Only the first unknown key is kept, and it is not reported yet, because the format
            // has to be judged before it.
            if (!unknown_line) {
                unknown_line = number;
                unknown_key = key;
            }
            continue;
        }
        next = slot + 1;
        if (entries[slot].line) {
            if (!twice_line) {
                twice_line = number;
                twice_key = key;
            }
            continue;
        }
        // A key with nothing after it is stored with an empty value and its line number, so it is
        // later reported as a bad value, not as missing.
        entries[slot] = {Trim(line.substr(space)), number};
    }

    // The format first: another format's keys are not this one's to judge.
    int format = 0;
    const Entry &format_entry = entries[FORMAT_KEY];
    if (!format_entry.line) {
        error = "'format' is missing";
        return false;
    }
    if (!Parse_Number(format_entry.value, format)) {
        error = At_Line(format_entry.line, "bad value '" + std::string(format_entry.value) + "' for 'format'");
        return false;
    }
    if (format != FORMAT) {
        error = "format " + std::to_string(format) + " is not supported";
        return false;
    }
    if (twice_line && (!unknown_line || twice_line < unknown_line)) {
        error = At_Line(twice_line, "'" + std::string(twice_key) + "' appears twice");
        return false;
    }
    if (unknown_line) {
        error = At_Line(unknown_line, "unknown key '" + std::string(unknown_key) + "'");
        return false;
    }
    // Goes by slot, not by line, so the first fault reported is the first in key order. Slots
    // before it have already changed `board`.
    for (int slot = FORMAT_KEY + 1; slot < SLOTS; ++slot) {
        const Entry &entry = entries[slot];
        if (!entry.line) {
            error = "'" + keys[slot] + "' is missing";
            return false;
        }
        if (!Take(board, slot, entry.value)) {
            error = At_Line(entry.line, "bad value '" + std::string(entry.value) + "' for '" + keys[slot] + "'");
            return false;
        }
    }
    return true;
}

bool Looks_Like_State(std::string_view text)
{
    if (text.empty() || text.substr(0, sizeof HEADER - 1) == std::string_view(HEADER, sizeof HEADER - 1))
        return true;
    for (size_t start = 0; start < text.size();) {
        // A last line without a newline ends at the end of the text; `start` then passes the size
        // and the loop stops.
        const size_t end = std::min(text.find('\n', start), text.size());
        const std::string_view line = Trim(text.substr(start, end - start));
        // The word must stand alone or be followed by a blank, so "format 7" counts and
        // "formatted" does not. The number is not looked at.
        if (line.substr(0, 6) == "format" && (line.size() == 6 || Blank(line[6])))
            return true;
        start = end + 1;
    }
    return false;
}

bool Parse_Decivolts(std::string_view text, int &decivolts)
{
    const size_t point = text.find('.');
    const std::string_view whole = text.substr(0, point);
    const std::string_view tenth = point == std::string_view::npos ? "0" : text.substr(point + 1);
    int volts = 0;
    int tenths = 0;
    // At most four whole digits keep the result within 99999. Both parts need a digit, so "12."
    // and ".5" are refused, and `decivolts` is left untouched.
    if (whole.size() > 4 || tenth.size() != 1 || !Digits(whole) || !Digits(tenth))
        return false;
    // The results can be ignored: the check above leaves only short runs of digits. "13.5" gives
    // 13 * 10 + 5 = 135, and "12" gives 120.
    Parse_Number(whole, volts);
    Parse_Number(tenth, tenths);
    decivolts = volts * 10 + tenths;
    return true;
}

std::string Format_Decivolts(int decivolts)
{
    return std::to_string(decivolts / 10) + "." + std::to_string(decivolts % 10);
}

} // namespace qdx::sim
