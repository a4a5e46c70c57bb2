// Turns argv into the command to run, or into a request for help or the
// version. Everything wrong with the command line is a Usage_Error.
#ifndef QDX5100_IO_TOOL_COMMAND_LINE_H
#define QDX5100_IO_TOOL_COMMAND_LINE_H

#include <cstdio>
#include <string>

#include "command.h"

namespace qdx::tool {

struct Request {
    enum Kind { Run, Help, Version } kind = Run;
    const Command *command = nullptr; // Run, or Help for one command
    std::string family;               // Help for the commands under "gpo", "wdt"...; empty for all
    Invocation invocation;
    bool json = false;
    bool numeric = false;
};

Request Parse_Command_Line(int argc, char **argv);

void Print_Help(std::FILE *out, const Request &request);
void Print_Version(std::FILE *out);

} // namespace qdx::tool

#endif
