// qdx5100-io: every function of the QDX5100 board from a shell, a script or
// a service. Exit status: 0 done, 1 the board cannot be reached or lost an
// access of the command, 2 the command line asks for something wrong, 3 the
// output could not be written; messages go to stderr.
#include <cstdio>
#include <string>

#include "QDX5100_IO.h"
#include "board.h"
#include "command_line.h"
#include "errors.h"
#include "privilege.h"

namespace qdx::tool {
namespace {

void Drop_Privilege()
{
    const std::string failure = Drop_Capabilities();
    if (!failure.empty())
        throw Board_Error("cannot give up its capabilities: " + failure);
}

// Binds the driver with whatever capability the program was started with,
// then gives up every capability, whether the bind worked or not: the
// command runs with the port grant alone.
void Connect_Then_Drop()
{
    try {
        Connect();
    } catch (const Board_Error &) {
        Drop_Privilege();
        throw;
    }
    Drop_Privilege();
}

int Run(int argc, char **argv)
{
    const Request request = Parse_Command_Line(argc, argv);
    if (request.kind == Request::Help) {
        Print_Help(stdout, request);
        return EXIT_DONE;
    }
    if (request.kind == Request::Version) {
        Print_Version(stdout);
        return EXIT_DONE;
    }

    // Every argument is checked here, before the driver is even bound.
    const Action action = request.command->prepare(request.invocation);
    Connect_Then_Drop();
    Report report;
    action(report);
    Check_Untold_Driver_Fault("the command");
    Library_Release();

    if (!report.Empty()) {
        const bool numeric = request.invocation.Has(Option::Numeric);
        if (request.invocation.Has(Option::Json))
            report.Print_Json(stdout, numeric);
        else
            report.Print_Text(stdout, numeric);
    }
    return EXIT_DONE;
}

} // namespace
} // namespace qdx::tool

int main(int argc, char **argv)
{
    using namespace qdx::tool;
    try {
        const int status = Run(argc, argv);
        if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
            std::perror("qdx5100-io: cannot write the output");
            return EXIT_OUTPUT;
        }
        return status;
    } catch (const Usage_Error &error) {
        std::fprintf(stderr, "qdx5100-io: %s\n", error.what());
        return EXIT_USAGE;
    } catch (const Board_Error &error) {
        std::fprintf(stderr, "qdx5100-io: %s\n", error.what());
        return EXIT_BOARD;
    } catch (const Output_Error &error) {
        std::fprintf(stderr, "qdx5100-io: %s\n", error.what());
        return EXIT_OUTPUT;
    }
}
