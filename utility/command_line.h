// The program's own options, read before the window toolkit starts: help
// and version need no display.
#ifndef QDX5100_UTILITY_COMMAND_LINE_H
#define QDX5100_UTILITY_COMMAND_LINE_H

#include <cstdio>

namespace utility {

enum class Request {
    Window,  // open the window; the toolkit takes its own options
    Help,    // -h, --help
    Version, // -v, --version
};

// The first of --help and --version wins; any other argument is left to the
// toolkit.
Request Read_Request(int argc, char **argv);

void Print_Usage(std::FILE *out);
void Print_Version(std::FILE *out);

// An argument the toolkit did not take: names it with the usage on stderr.
// Returns the exit status for a bad command line.
int Reject_Argument(const char *argument);

} // namespace utility

#endif
