/*
 * Handles the command line around the window toolkit: Read_Request looks for help and version
 * before it starts, and Reject_Argument reports what it left over. Messages for a bad command line
 * go to stderr, and the caller chooses the stream for the rest.
 */
#include "command_line.h"

#include <cstring>

#include "QDX5100_IO.h"

namespace utility {

namespace {

const char PROGRAM[] = "QDX5100_IO_Utility";

} // namespace

Request Read_Request(int argc, char **argv)
{
    // Looks at every argument after the program name, so "-style x --help" still gives Help.
    // Options match only as whole words.
    for (int i = 1; i < argc; ++i) {
        const char *argument = argv[i];
        if (std::strcmp(argument, "-h") == 0 || std::strcmp(argument, "--help") == 0)
            return Request::Help;
        if (std::strcmp(argument, "-v") == 0 || std::strcmp(argument, "--version") == 0)
            return Request::Version;
    }
    return Request::Window;
}

void Print_Usage(std::FILE *out)
{
    std::fprintf(out,
                 "Usage: %s [TOOLKIT OPTIONS]\n"
                 "       %s --help | --version\n"
                 "\n"
                 "Tests the on-board I/O of the QDX5100 board in a window.\n"
                 "\n"
                 "Options:\n"
                 "  -h, --help     show this help\n"
                 "  -v, --version  show the versions of the program and of the library\n"
                 "\n"
                 "On Linux the window takes the standard options of Qt programs,\n"
                 "such as -platform and -style.\n"
                 "Exit status: 0 done, 1 the program could not start, 2 bad command line.\n"
                 "See QDX5100_IO_Utility(1).\n",
                 PROGRAM, PROGRAM);
}

void Print_Version(std::FILE *out)
{
    int major = 0;
    int minor = 0;
    Get_DLL_Version(&major, &minor);
    std::fprintf(out, "%s %s\nQDX5100_IO library %d.%d\n", PROGRAM, QDX_UTILITY_VERSION, major, minor);
}

int Reject_Argument(const char *argument)
{
    // Reads the first character, so the argument must not be null; an empty one counts as an
    // unexpected argument.
    std::fprintf(stderr, "%s: %s '%s'\n\n", PROGRAM, argument[0] == '-' ? "unknown option" : "unexpected argument",
                 argument);
    Print_Usage(stderr);
    return 2;
}

} // namespace utility
