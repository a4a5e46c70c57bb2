// The ignition guard's shutdown command. It comes from the command line (the
// unit's own configuration) as one string, is split into words as a shell
// would split them, and is then run directly: no shell sees it, so nothing
// in it is expanded, substituted or chained.
#ifndef QDX5100_IO_TOOL_SHUTDOWN_COMMAND_H
#define QDX5100_IO_TOOL_SHUTDOWN_COMMAND_H

#include <sys/types.h>

#include <string>
#include <vector>

namespace qdx::tool {

// Words separated by blanks; 'single' and "double" quotes keep blanks, a
// backslash keeps the next character (in double quotes only before " and \).
// Usage_Error for no words or an unclosed quote.
std::vector<std::string> Split_Command(const std::string &command);

// The words joined back for messages, quoted where needed.
std::string Show_Command(const std::vector<std::string> &words);

// Usage_Error unless the first word names a program that can run: a path,
// or a name found in PATH, to an executable file.
void Check_Runnable(const std::vector<std::string> &words);

// Starts the command (the first word is looked up in PATH), with the
// signals the caller holds unblocked again, in a process group of its own
// so that Stop_Command reaches what it starts. Returns its process, or -1 with
// the reason in `error`.
pid_t Start_Command(const std::vector<std::string> &words, std::string &error);

// Stops a command that hangs, with everything it started, and reaps it.
void Stop_Command(pid_t pid);

// Whether the command has ended, without waiting. When it has: `outcome`
// says how ("exited with status 0") and `succeeded` whether with status 0.
bool Command_Ended(pid_t pid, std::string &outcome, bool &succeeded);

} // namespace qdx::tool

#endif
