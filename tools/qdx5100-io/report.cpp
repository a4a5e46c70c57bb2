/*
 * Keeps values in the order they were added and prints them as text or as one JSON object. Adding
 * a value stores its text, JSON and numeric forms together, so printing only has to pick one. Both
 * printers recognise a group by comparing neighbouring entries, so the values of a group must be
 * added one after another. Write errors are not checked here; that is left to whoever flushes the
 * stream.
 */
#include "report.h"

#include <algorithm>

namespace qdx::tool {
namespace {

// Escapes quotes and backslashes only, so the text must not contain control characters.
std::string Json_String(const std::string &text)
{
    std::string json = "\"";
    for (const char c : text) {
        if (c == '"' || c == '\\')
            json += '\\';
        json += c;
    }
    return json + "\"";
}

std::string Label(std::string key)
{
    std::replace(key.begin(), key.end(), '_', ' ');
    return key;
}

// The number a two-state word stands for: 1 for the state that is set.
std::string Number_Of(const std::string &word)
{
    static const char *const SET[] = {"high", "on", "out", "recorded", "up", "ok"};
    static const char *const CLEAR[] = {"low", "off", "in", "clear", "down"};
    for (const char *set : SET) {
        if (word == set)
            return "1";
    }
    for (const char *clear : CLEAR) {
        if (word == clear)
            return "0";
    }
    // A word in neither list, such as "24V", has no number; the printers then fall back to its
    // usual form.
    return "";
}

// A printed line: the label, then the cells.
struct Row {
    std::string label;
    std::vector<std::string> keys; // line numbers; empty for a single value
    std::vector<std::string> cells;
};

void Print_Line(std::FILE *out, const std::string &label, const std::vector<std::string> &cells,
                size_t label_width, size_t cell_width)
{
    std::string line = label;
    // This would also cut a longer label, so the width must cover the longest one. The header row
    // passes an empty label and gets blanks instead.
    line.resize(label_width, ' ');
    for (const std::string &cell : cells) {
        line += cell;
        // With a width of 6, "high" gets 2 blanks. The min keeps the unsigned subtraction from
        // wrapping for a longer cell such as "recorded", which gets none.
        line.resize(line.size() + cell_width - std::min(cell_width, cell.size()), ' ');
    }
    // For a line of blanks only, the search gives npos, and npos + 1 is 0, so the whole line is
    // erased.
    line.erase(line.find_last_not_of(' ') + 1);
    std::fprintf(out, "%s\n", line.c_str());
}

} // namespace

void Report::Add(const std::string &group, const std::string &key, const std::string &word)
{
    entries_.push_back({group, key, word, Json_String(word), Number_Of(word)});
}

void Report::Add_Number(const std::string &key, const std::string &text, const std::string &json_number)
{
    entries_.push_back({{}, key, text, json_number, json_number});
}

void Report::Print_Text(std::FILE *out, bool numeric) const
{
    const auto text = [numeric](const Entry &entry) {
        return numeric && !entry.number.empty() ? entry.number : entry.text;
    };
    if (entries_.size() == 1 || one_per_line_) {
        for (const Entry &entry : entries_)
            std::fprintf(out, "%s\n", text(entry).c_str());
        return;
    }
    std::vector<Row> rows;
    for (const Entry &entry : entries_) {
        if (entry.group.empty()) {
            rows.push_back({Label(entry.key), {}, {text(entry)}});
            continue;
        }
        // Starts a row when the last one is a single value, marked by its empty keys, or belongs
        // to another group. Otherwise the entry becomes one more column of that row.
        if (rows.empty() || rows.back().keys.empty() || rows.back().label != Label(entry.group))
            rows.push_back({Label(entry.group), {}, {}});
        rows.back().keys.push_back(entry.key);
        rows.back().cells.push_back(text(entry));
    }

    // Columns wide enough for "high" and "out" whatever the values, so that
    // the table keeps its shape from one run to the next.
    size_t label_width = 0;
    size_t cell_width = 6;
    for (const Row &row : rows) {
        label_width = std::max(label_width, row.label.size() + 2);
        // Single values do not count: a long word such as "recorded" must not widen the columns of
        // the line tables.
        if (!row.keys.empty()) {
            for (const std::string &cell : row.cells)
                cell_width = std::max(cell_width, cell.size() + 2);
        }
    }

    const Row *previous = nullptr;
    for (const Row &row : rows) {
        const bool grouped = !row.keys.empty();
        // In a full status, direction prints the header 1 to 8, and gpi and gpo follow under it
        // without a gap. The mcu_gpi row has other keys, so it gets a blank line and a new header.
        // The first single value gets a blank line too, the later ones none.
        const bool new_block = previous && (grouped || !previous->keys.empty());
        const bool new_header = grouped && (!previous || previous->keys != row.keys);
        if (new_block && (new_header || !grouped))
            std::fprintf(out, "\n");
        if (new_header)
            Print_Line(out, "", row.keys, label_width, cell_width);
        Print_Line(out, row.label, row.cells, label_width, cell_width);
        previous = &row;
    }
}

void Report::Print_Json(std::FILE *out, bool numeric) const
{
    std::string json = "{";
    // Name of the group whose brace is still open; empty when there is none.
    std::string open_group;
    for (const Entry &entry : entries_) {
        if (!open_group.empty() && entry.group != open_group) {
            json += "}";
            open_group.clear();
        }
        // No comma directly after an opening brace. A closed group ends in "}", so the next entry
        // gets one: {"gpi":{"3":"high"},"panic":"clear"}.
        if (json.size() > 1 && json.back() != '{')
            json += ",";
        if (!entry.group.empty() && entry.group != open_group) {
            json += Json_String(entry.group) + ":{";
            open_group = entry.group;
        }
        json += Json_String(entry.key) + ":" + (numeric && !entry.number.empty() ? entry.number : entry.json);
    }
    // A group that comes last has no following entry to close it. A report without entries prints
    // {}.
    if (!open_group.empty())
        json += "}";
    json += "}";
    std::fprintf(out, "%s\n", json.c_str());
}

} // namespace qdx::tool
