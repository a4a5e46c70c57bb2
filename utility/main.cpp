#include <cstdio>
#include <string>

#include "QDX5100_IO.h"
#include "QDX5100_IO_UtilityApp.h"
#include "command_line.h"
#include "privilege.h"
#include "ui/application.h"

int main(int argc, char *argv[])
{
    // Help and version are answered before anything touches the board or
    // the toolkit, which would need a display.
    switch (utility::Read_Request(argc, argv)) {
    case utility::Request::Help:
        utility::Print_Usage(stdout);
        return std::fflush(stdout) == 0 ? 0 : 1;
    case utility::Request::Version:
        utility::Print_Version(stdout);
        return std::fflush(stdout) == 0 ? 0 : 1;
    case utility::Request::Window:
        break;
    }

    // Started with the capability for the ports (setcap, or root), the
    // program binds the driver with it and then gives up every capability,
    // before the toolkit loads plugins, themes and input methods from paths
    // the environment may name. The window binds again when it opens: it
    // finds the driver bound, or tries once more and shows its failure box.
    Library_Initial();
    const std::string failure = qdx::Drop_Capabilities();
    if (!failure.empty()) {
        std::fprintf(stderr, "QDX5100_IO_Utility: cannot give up its capabilities: %s\n", failure.c_str());
        return 1;
    }

    ui::Application application(argc, argv);
    // The toolkit has taken its own options out of argv; what is left is
    // unknown.
    if (argc > 1)
        return utility::Reject_Argument(argv[1]);
    theApp.InitInstance();
    return 0;
}
