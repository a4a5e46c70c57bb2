// How a command of qdx5100-io is described and run.
//
// A command is prepared, then acted: preparing checks every argument and may
// refuse with Usage_Error; only the action it returns touches the board, and
// it runs after the driver is bound. Refusals therefore never reach a port.
#ifndef QDX5100_IO_TOOL_COMMAND_H
#define QDX5100_IO_TOOL_COMMAND_H

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "report.h"

namespace qdx::tool {

enum class Option {
    Json, Measure, Timeout, Interval, Leave_Enabled, Source, Slot, Time, At,
    Format, Output, Poll, Initial, Count, Grace, Board_Delay, Shutdown_Command, Command_Timeout, Battery_Low,
    Battery_Low_Time, Dry_Run, Numeric
};

struct Option_Spec {
    Option option;
    const char *name;     // long name, without "--"
    char short_name;
    const char *argument; // value placeholder, nullptr for a flag
    const char *help;
};
extern const std::vector<Option_Spec> OPTIONS;

// The command line of one command, after its words.
struct Invocation {
    std::string command; // its words, "sim set"
    std::vector<std::string> args;
    std::map<Option, std::string> options; // a flag maps to ""

    bool Has(Option option) const { return options.count(option) != 0; }
    // The option's value; Usage_Error when it was not given.
    const std::string &Required(Option option) const;
};

using Action = std::function<void(Report &)>;
using Prepare = Action (*)(const Invocation &);

struct Command {
    const char *path;            // "gpo set"
    const char *args;            // "N high|low", "" for none
    int arg_count;               // ONE_OR_MORE: the command checks them
    std::vector<Option> options; // besides --help
    const char *summary;         // one line for the command list
    const char *details;          // the rest of its --help
    Prepare prepare;
};

// arg_count of a command that takes several lines in one call.
constexpr int ONE_OR_MORE = -1;

// The usage line of the command at `path`, as a refusal.
[[noreturn]] void Throw_Usage(const std::string &path);

// Every command, in the order of `qdx5100-io --help`.
const std::vector<Command> &Commands();

} // namespace qdx::tool

#endif
