// What a read command found, printed for people or as JSON. A value has a
// stable key, optionally inside a group keyed by line number, so that one
// value has the same path in `status --json` and in its own read:
// {"gpi":{"3":"high"}} either way.
#ifndef QDX5100_IO_TOOL_REPORT_H
#define QDX5100_IO_TOOL_REPORT_H

#include <cstdio>
#include <string>
#include <vector>

namespace qdx::tool {

class Report {
public:
    // A word value: printed as is, a JSON string.
    void Add(const std::string &group, const std::string &key, const std::string &word);
    void Add(const std::string &key, const std::string &word) { Add({}, key, word); }
    // A number: `text` for people, `json_number` for JSON.
    void Add_Number(const std::string &key, const std::string &text, const std::string &json_number);

    bool Empty() const { return entries_.empty(); }
    // Print each value's bare word on a line of its own, in the order added,
    // as for several lines read in one call.
    void One_Per_Line() { one_per_line_ = true; }

    // One value alone prints as its bare word; more print as a table: grouped
    // values in rows under their line numbers, the others as "name  value".
    // `numeric`: two-state words as 1 or 0 (high, on, out, recorded, up, ok
    // are 1), numbers without their unit.
    void Print_Text(std::FILE *out, bool numeric = false) const;
    // One JSON object on one line; `numeric` as for text, as JSON numbers.
    void Print_Json(std::FILE *out, bool numeric = false) const;

    struct Entry {
        std::string group; // "" for a value of its own
        std::string key;
        std::string text;
        std::string json;
        std::string number; // for `numeric`: "1", "0", "13.5"; "" when none
    };
    // In the order they were added.
    const std::vector<Entry> &Entries() const { return entries_; }

private:
    std::vector<Entry> entries_;
    bool one_per_line_ = false;
};

} // namespace qdx::tool

#endif
