// The ways a run of qdx5100-io fails, each with its exit status.
#ifndef QDX5100_IO_TOOL_ERRORS_H
#define QDX5100_IO_TOOL_ERRORS_H

#include <stdexcept>
#include <string>

namespace qdx::tool {

enum Exit_Status { EXIT_DONE = 0, EXIT_BOARD = 1, EXIT_USAGE = 2, EXIT_OUTPUT = 3 };

// The command line asks for something the tool or the board cannot do.
// Raised before any port access.
struct Usage_Error : std::runtime_error {
    explicit Usage_Error(const std::string &message) : std::runtime_error(message) {}
};

// The library could not reach the board.
struct Board_Error : std::runtime_error {
    explicit Board_Error(const std::string &message) : std::runtime_error(message) {}
};

// The output (standard output, or a file the command writes) could not be
// written; the command itself was done.
struct Output_Error : std::runtime_error {
    explicit Output_Error(const std::string &message) : std::runtime_error(message) {}
};

} // namespace qdx::tool

#endif
