#include "state_text.h"

#include <charconv>
#include <cstdio>
#include <map>
#include <utility>

namespace qdx::sim {
namespace {

constexpr int FORMAT = 1;
constexpr int CMOS_ROW = 16;

std::string Hex(unsigned value, int digits)
{
    char text[16];
    std::snprintf(text, sizeof text, "0x%0*X", digits, value);
    return text;
}

std::string Register_Key(Port port) { return "reg." + Hex(port, 3); }
std::string Cmos_Row_Key(int first) { return "cmos." + Hex(static_cast<unsigned>(first), 2); }

template <typename Number> bool Parse_Number(std::string_view text, Number &number, int base = 10)
{
    const char *end = text.data() + text.size();
    const auto [stop, status] = std::from_chars(text.data(), end, number, base);
    return status == std::errc() && stop == end && !text.empty();
}

bool Parse_Hex_Byte(std::string_view text, Byte &byte)
{
    if (text.substr(0, 2) == "0x" || text.substr(0, 2) == "0X")
        text.remove_prefix(2);
    unsigned value = 0;
    if (text.size() > 2 || !Parse_Number(text, value, 16))
        return false;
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

bool Parse_Cmos_Row(std::string_view text, Byte *row)
{
    for (int i = 0; i < CMOS_ROW; ++i) {
        const size_t space = text.find(' ');
        if (!Parse_Hex_Byte(text.substr(0, space), row[i]))
            return false;
        text = space == std::string_view::npos ? std::string_view() : text.substr(space + 1);
    }
    return text.empty();
}

bool Digits(std::string_view text)
{
    return !text.empty() && text.find_first_not_of("0123456789") == std::string_view::npos;
}

std::string_view Trim(std::string_view text)
{
    const size_t first = text.find_first_not_of(" \t\r");
    if (first == std::string_view::npos)
        return {};
    const size_t last = text.find_last_not_of(" \t\r");
    return text.substr(first, last - first + 1);
}

// The lines of a state, by key, each with its line number for messages.
class Entries {
public:
    bool Read(std::string_view text, std::string &error)
    {
        int number = 0;
        while (!text.empty()) {
            ++number;
            const size_t end = text.find('\n');
            const std::string_view line = Trim(text.substr(0, end));
            text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
            if (line.empty() || line.front() == '#')
                continue;
            const size_t space = line.find_first_of(" \t");
            const std::string_view key = line.substr(0, space);
            const std::string_view value =
                space == std::string_view::npos ? std::string_view() : Trim(line.substr(space));
            if (!entries_.emplace(key, Entry{value, number, false}).second)
                return Fail(error, number, "'" + std::string(key) + "' appears twice");
        }
        return true;
    }

    // Converts the value of `key` with `parse`; fails when it is missing or
    // does not convert.
    template <typename Parse> bool Take(const std::string &key, Parse parse, std::string &error)
    {
        auto found = entries_.find(key);
        if (found == entries_.end()) {
            error = "'" + key + "' is missing";
            return false;
        }
        Entry &entry = found->second;
        entry.taken = true;
        if (!parse(entry.value))
            return Fail(error, entry.line,
                        "bad value '" + std::string(entry.value) + "' for '" + key + "'");
        return true;
    }

    bool All_Taken(std::string &error) const
    {
        for (const auto &[key, entry] : entries_)
            if (!entry.taken)
                return Fail(error, entry.line, "unknown key '" + std::string(key) + "'");
        return true;
    }

private:
    struct Entry {
        std::string_view value;
        int line;
        bool taken;
    };

    static bool Fail(std::string &error, int line, const std::string &message)
    {
        error = "line " + std::to_string(line) + ": " + message;
        return false;
    }

    std::map<std::string_view, Entry> entries_; // views into the text being read
};

} // namespace

std::string Format_State(const Board &board)
{
    std::string text;
    text.reserve(1024);
    text +=
        "# Simulated QDX5100 board. 'qdx5100-sim show' decodes it, the other\n"
        "# qdx5100-sim commands change it.\n"
        "format " + std::to_string(FORMAT) + "\n";
    for (Port port : REGISTER_PORTS)
        text += Register_Key(port) + " " + Hex(board.reg(port), 2) + "\n";
    text += "cmos.index " + Hex(board.cmos_index, 2) + "\n";
    for (int first = 0; first < CMOS_SIZE; first += CMOS_ROW) {
        text += Cmos_Row_Key(first);
        for (int i = first; i < first + CMOS_ROW; ++i) {
            char byte[4];
            std::snprintf(byte, sizeof byte, " %02X", board.cmos[i]);
            text += byte;
        }
        text += "\n";
    }
    text += "input-voltage " + Format_Decivolts(board.input_decivolts) + "\n";
    text += "commit.armed " + std::to_string(board.commit_armed) + "\n";
    text += "committed " + std::to_string(board.committed) + "\n";
    text += "watchdog.restart-ms " + std::to_string(board.watchdog_restart) + "\n";
    text += "watchdog.expired-ms " + std::to_string(board.watchdog_expired) + "\n";
    return text;
}

bool Parse_State(std::string_view text, Board &board, std::string &error)
{
    Entries entries;
    if (!entries.Read(text, error))
        return false;

    int format = 0;
    if (!entries.Take("format", [&](std::string_view v) { return Parse_Number(v, format); }, error))
        return false;
    if (format != FORMAT) {
        error = "format " + std::to_string(format) + " is not supported";
        return false;
    }

    bool ok = true;
    for (Port port : REGISTER_PORTS)
        ok = ok && entries.Take(Register_Key(port),
                                [&](std::string_view v) { return Parse_Hex_Byte(v, board.reg(port)); },
                                error);
    ok = ok && entries.Take("cmos.index", [&](std::string_view v) {
        return Parse_Hex_Byte(v, board.cmos_index) && board.cmos_index < CMOS_SIZE;
    }, error);
    for (int first = 0; ok && first < CMOS_SIZE; first += CMOS_ROW)
        ok = entries.Take(Cmos_Row_Key(first),
                          [&](std::string_view v) { return Parse_Cmos_Row(v, &board.cmos[first]); },
                          error);
    ok = ok && entries.Take("input-voltage", [&](std::string_view v) {
        return Parse_Decivolts(v, board.input_decivolts) &&
               board.input_decivolts <= MAX_INPUT_DECIVOLTS;
    }, error);
    ok = ok && entries.Take("commit.armed",
                            [&](std::string_view v) { return Parse_Flag(v, board.commit_armed); }, error);
    ok = ok && entries.Take("committed",
                            [&](std::string_view v) { return Parse_Flag(v, board.committed); }, error);
    ok = ok && entries.Take("watchdog.restart-ms", [&](std::string_view v) {
        return Parse_Number(v, board.watchdog_restart) && board.watchdog_restart >= 0;
    }, error);
    ok = ok && entries.Take("watchdog.expired-ms", [&](std::string_view v) {
        return Parse_Number(v, board.watchdog_expired) && board.watchdog_expired >= 0;
    }, error);
    return ok && entries.All_Taken(error);
}

bool Parse_Decivolts(std::string_view text, int &decivolts)
{
    const size_t point = text.find('.');
    const std::string_view whole = text.substr(0, point);
    const std::string_view tenth = point == std::string_view::npos ? "0" : text.substr(point + 1);
    int volts = 0;
    int tenths = 0;
    if (whole.size() > 4 || tenth.size() != 1 || !Digits(whole) || !Digits(tenth))
        return false;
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
