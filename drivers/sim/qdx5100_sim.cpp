// qdx5100-sim: shows the simulated board and sets the world around it.
#include <getopt.h>
#include <sys/capability.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include "board_file.h"
#include "board_report.h"
#include "state_text.h"
#include "wall_clock.h"

namespace {

using namespace qdx;
using namespace qdx::sim;

const char *const PROGRAM = "qdx5100-sim";

using Change = std::function<void(Board &)>;

// The limits given here are enforced elsewhere: the line counts and modes in COMMANDS, the top
// voltage by MAX_INPUT_DECIVOLTS. A change to one needs the other changed too.
const char *const USAGE =
    "Usage: qdx5100-sim COMMAND [ARGS]...\n"
    "Shows the simulated QDX5100 board and sets the world around it.\n"
    "\n"
    "Commands:\n"
    "  show                  print every register and CMOS byte, decoded, with the\n"
    "                        input voltage, the watchdog and the commit state\n"
    "  gpi N high|low        level of GPI line N (1 to 8)\n"
    "  mcu-gpi N high|low    level of MCU GPI line N (1 or 2)\n"
    "  ignition on|off       ignition line\n"
    "  battery ok|low        car-battery status\n"
    "  voltage VOLTS         supply voltage that a measurement reads, 0.0 to 60.0\n"
    "  voltage-mode MODE     input-voltage mode jumpers: 0 or 1 wide range,\n"
    "                        2 24 V, 3 12 V\n"
    "  press                 press the event button (latches PANIC)\n"
    "  can-link on|off       traffic on the CAN bus\n"
    "  reset [--force]       a fresh board in place of the board; with --force also\n"
    "                        in place of a damaged state file. Any other file is\n"
    "                        left alone\n"
    "  path                  print the state file's name\n"
    "  run [--] PROGRAM [ARGUMENT...]\n"
    "                        run PROGRAM on the simulated board: the folder of\n"
    "                        the simulated libinpoutx64.so goes first in\n"
    "                        LD_LIBRARY_PATH. Refused for a program with file\n"
    "                        capabilities or set-user-ID or set-group-ID: the\n"
    "                        loader ignores LD_LIBRARY_PATH for it\n"
    "Levels also take 1|0, switches 1|0.\n"
    "\n"
    "Options:\n"
    "  -h, --help            show this help and exit\n"
    "  -v, --version         show the version and exit (-V also)\n"
    "\n"
    "Exit status: 0 done, 2 bad command line, 1 any other failure; 'run' exits\n"
    "with the program's status, 126 or 127 when it cannot start it.\n"
    "\n"
    "The board is kept in the file named by QDX5100_SIM_STATE, by default\n"
    "$XDG_STATE_HOME/qdx5100-sim/board.state (~/.local/state/qdx5100-sim/...).\n"
    "Programs use it when the folder of the simulated libinpoutx64.so comes first\n"
    "in LD_LIBRARY_PATH, as 'run' arranges.\n"
    "\n"
    "Examples: qdx5100-sim gpi 3 high && qdx5100-sim show\n"
    "          qdx5100-sim run -- qdx5100-io gpi get 3\n";

// Returns false so that a caller can report and fail in one expression, as in 'return
// file.Access(change, error) || Fail(error)'.
bool Fail(const std::string &message)
{
    std::fprintf(stderr, "%s: %s\n", PROGRAM, message.c_str());
    return false;
}

// Exit status 2, as qdx5100-io gives, tells a wrong command line from a
// board that could not be read or written (1).
constexpr int EXIT_USAGE = 2;
// Run answers only true or false, so this flag carries the kind of failure to main. Usage sets it,
// and nothing clears it, since the process handles one command.
bool bad_usage = false;

bool Usage(const std::string &message)
{
    bad_usage = true;
    return Fail(message);
}

// Accepts exactly one of two words (or 1 / 0) and says which.
bool Parse_Choice(std::string_view text, const char *yes, const char *no, bool &choice,
                  const std::string &what)
{
    if (text == yes || text == "1")
        choice = true;
    else if (text == no || text == "0")
        choice = false;
    else
        return Usage(what + ": '" + std::string(text) + "' is neither " + yes + " nor " + no);
    return true;
}

// Takes digits only, so signs and spaces are refused, while leading zeros pass: '03' is 3. The
// limit of three characters keeps atoi within the range of int. On failure number may hold -1 or
// the out-of-range value, so use it only after true is returned.
bool Parse_Number_In(std::string_view text, int low, int high, int &number, const std::string &what)
{
    const bool digits = !text.empty() && text.size() <= 3 &&
                        text.find_first_not_of("0123456789") == std::string_view::npos;
    number = digits ? std::atoi(std::string(text).c_str()) : -1;
    if (!digits || number < low || number > high)
        return Usage("unknown " + what + " '" + std::string(text) + "' (" + std::to_string(low) +
                    " to " + std::to_string(high) + ")");
    return true;
}

// Reads args[0] and args[1] unchecked; Run has compared the argument count with the table before
// it gets here. Nothing is changed yet: the parsed values are packed into a Change that is applied
// later.
bool Line_Level(char **args, int lines, const char *what,
                void (*set)(Board &, int, bool), Change &change)
{
    int line = 0;
    bool high = false;
    if (!Parse_Number_In(args[0], 1, lines, line, std::string(what) + " line") ||
        !Parse_Choice(args[1], "high", "low", high, std::string(what) + " " + args[0]))
        return false;
    // Captures by value because the function's locals are gone by the time Access runs the change.
    change = [=](Board &board) { set(board, line, high); };
    return true;
}

bool Switch(char **args, const char *yes, const char *no, const char *what,
            void (*set)(Board &, bool), Change &change)
{
    bool on = false;
    if (!Parse_Choice(args[0], yes, no, on, what))
        return false;
    change = [=](Board &board) { set(board, on); };
    return true;
}

// A command that changes the board. Run requires exactly this many arguments, then prepare parses
// them and fills in the change without seeing the board itself.
struct Command {
    const char *name;
    int arguments;
    bool (*prepare)(char **args, Change &change);
};

// Run looks commands up here by name, so a new setter needs only a row and its help text. The
// commands show, path, reset and run do not fit this form and are handled in Run and main.
const Command COMMANDS[] = {
    {"gpi", 2, [](char **a, Change &c) { return Line_Level(a, 8, "GPI", Set_GPI, c); }},
    {"mcu-gpi", 2, [](char **a, Change &c) { return Line_Level(a, 2, "MCU GPI", Set_MCU_GPI, c); }},
    {"ignition", 1, [](char **a, Change &c) { return Switch(a, "on", "off", "ignition", Set_Ignition, c); }},
    {"battery", 1, [](char **a, Change &c) { return Switch(a, "ok", "low", "battery", Set_Car_Battery_OK, c); }},
    {"can-link", 1, [](char **a, Change &c) { return Switch(a, "on", "off", "can-link", Set_CAN_Data_Link, c); }},
    {"voltage", 1,
     [](char **a, Change &c) {
         int decivolts = 0;
         // The upper limit is tested here because Set_Input_Voltage would clamp a larger value to
         // the maximum without a word to the user.
         if (!Parse_Decivolts(a[0], decivolts) || decivolts > MAX_INPUT_DECIVOLTS)
             return Usage(std::string("voltage '") + a[0] +
                         "': give volts from 0.0 to 60.0 with at most one decimal, e.g. 13.5");
         c = [=](Board &board) { Set_Input_Voltage(board, decivolts); };
         return true;
     }},
    {"voltage-mode", 1,
     [](char **a, Change &c) {
         int mode = 0;
         if (!Parse_Number_In(a[0], 0, 3, mode, "voltage mode"))
             return false;
         c = [=](Board &board) { Set_Voltage_Mode(board, mode); };
         return true;
     }},
    {"press", 0,
     [](char **, Change &c) {
         c = Press_Event_Button;
         return true;
     }},
};

bool Show(Board_File &file)
{
    Board board;
    std::string error;
    if (!file.Access([&](Board &b) { board = b; }, error))
        return Fail(error);
    std::printf("Simulated QDX5100 board in %s\n%s", file.path().c_str(),
                Board_Report(board, Now()).c_str());
    return true;
}

bool Run(const char *name, char **args, int count)
{
    Board_File file = Board_File::From_Environment();
    // Either confirms the argument count or reports a usage error and yields false, so it can
    // guard what follows with && or !.
    const auto wants = [&](int arguments) {
        return count == arguments ||
               Usage(std::string(name) + " takes " + std::to_string(arguments) +
                    " argument(s); see 'qdx5100-sim --help'");
    };
    std::string error;
    if (std::strcmp(name, "show") == 0)
        return wants(0) && Show(file);
    if (std::strcmp(name, "path") == 0) {
        if (!wants(0))
            return false;
        std::printf("%s\n", file.path().c_str());
        return true;
    }
    if (std::strcmp(name, "reset") == 0) {
        // The one command here with an optional argument, so it cannot use wants, which demands an
        // exact count. A word other than --force is refused rather than taken as a plain reset.
        const bool force = count == 1 && std::strcmp(args[0], "--force") == 0;
        if (count > 1 || (count == 1 && !force))
            return Usage("reset takes no argument but --force; see 'qdx5100-sim --help'");
        return file.Reset(force, error) || Fail(error);
    }
    for (const Command &command : COMMANDS) {
        if (std::strcmp(name, command.name) != 0)
            continue;
        Change change;
        // The order matters: the count comes first because prepare indexes args without checking,
        // and both come before Access, so a wrong command line is turned down before the change
        // can be applied.
        if (!wants(command.arguments) || !command.prepare(args, change))
            return false;
        return file.Access(change, error) || Fail(error);
    }
    return Usage(std::string("unknown command '") + name + "'; see 'qdx5100-sim --help'");
}

// The folder of the simulated driver: where an installation puts it, seen
// from the tool's own folder, or the tool's own folder in the build tree.
std::string Driver_Folder(std::string &looked_in)
{
    namespace fs = std::filesystem;
    std::error_code error;
    // The link names the running binary itself, however it was started. With an error code passed
    // in, a failed read gives an empty path instead of an exception, and the test below catches
    // it.
    const fs::path own = fs::read_symlink("/proc/self/exe", error).parent_path();
    if (own.empty()) {
        looked_in = "a folder beside this program (/proc/self/exe unreadable)";
        return {};
    }
    // Folds '..' parts as text only; the file system is first asked in the loop below, which
    // prefers the installed folder to the tool's own.
    const fs::path installed = (own / QDX5100_SIM_DRIVER_FROM_BIN).lexically_normal();
    looked_in = installed.string();
    for (const fs::path &folder : {installed, own}) {
        if (fs::exists(folder / "libinpoutx64.so", error))
            return folder.string();
    }
    return {};
}

// The file execvp would start for NAME: NAME itself when it holds a '/', else
// the first executable file of that name in PATH (execvp's default when
// PATH is unset). Empty when there is none.
std::string Program_File(const char *name)
{
    if (std::strchr(name, '/'))
        return name;
    const char *search = std::getenv("PATH");
    std::string_view rest = search ? search : "/bin:/usr/bin";
    for (;;) {
        const std::string_view::size_type colon = rest.find(':');
        // Without a colon left, npos takes the whole rest. PATH '/a::/b' is tried as /a, the
        // current directory and /b.
        std::string folder(rest.substr(0, colon));
        // An empty entry is the current directory, as execvp takes it.
        const std::string file = (folder.empty() ? std::string(".") : folder) + "/" + name;
        struct stat info {};
        // The regular-file test is needed because a directory usually passes the X_OK check too.
        if (stat(file.c_str(), &info) == 0 && S_ISREG(info.st_mode) && access(file.c_str(), X_OK) == 0)
            return file;
        if (colon == std::string_view::npos)
            return {};
        rest.remove_prefix(colon + 1);
    }
}

// What makes the loader run FILE in secure-execution mode, where it ignores
// LD_LIBRARY_PATH and the program would reach the real board: set-user-ID,
// set-group-ID or file capabilities. Empty when nothing does; else the cause
// and the command that takes it away.
struct Secure_Execution {
    std::string cause;
    std::string removal;
};

// Checks set-user-ID, set-group-ID and capabilities in that order and returns the first hit, so a
// file with two causes is refused again for the second after the first is removed.
Secure_Execution Secure_Execution_Cause(const std::string &file)
{
    struct stat info {};
    if (stat(file.c_str(), &info) != 0)
        return {}; // exec says why it cannot run
    if (info.st_mode & S_ISUID)
        return {"is set-user-ID", "sudo chmod u-s " + file};
    // Set-group-ID without group execute marks mandatory locking, not a
    // change of group.
    if ((info.st_mode & S_ISGID) && (info.st_mode & S_IXGRP))
        return {"is set-group-ID", "sudo chmod g-s " + file};
    cap_t capabilities = cap_get_file(file.c_str());
    if (!capabilities)
        return {}; // none, or a file system without them
    Secure_Execution found;
    cap_t none = cap_init();
    // A file can carry a capability set that is empty, so it is compared with a fresh empty one; 0
    // means equal and the file is let through.
    if (none && cap_compare(capabilities, none) != 0) {
        char *text = cap_to_text(capabilities, nullptr);
        found = {std::string("has the file capability ") + (text ? text : "(unreadable)"),
                 "sudo setcap -r " + file};
        cap_free(text);
    }
    cap_free(none);
    cap_free(capabilities);
    return found;
}

// Becomes the program, with the simulated driver's folder first in
// LD_LIBRARY_PATH. Returns only when that fails, with env(1)'s exit codes;
// a program the loader would run in secure-execution mode is not started
// at all (126), since it would take the real board's driver.
int Run_On_Simulated_Board(char **args, int count)
{
    // The '--' is still here because getopt stopped at the word run. After this, args starts at
    // the program's name and ends with argv's closing null pointer, which execv relies on.
    if (count > 0 && std::strcmp(args[0], "--") == 0) {
        ++args;
        --count;
    }
    if (count == 0) {
        Fail("run needs a program; see 'qdx5100-sim --help'");
        return EXIT_USAGE;
    }
    std::string looked_in;
    std::string path = Driver_Folder(looked_in);
    if (path.empty()) {
        Fail("the simulated board's libinpoutx64.so is not in " + looked_in);
        return EXIT_FAILURE;
    }
    // Looked up here and not left to execvp, so that the path checked for secure execution is the
    // very path passed to execv.
    const std::string file = Program_File(args[0]);
    if (file.empty()) {
        Fail(std::string("cannot run ") + args[0] + ": " + std::strerror(ENOENT));
        return 127;
    }
    if (const Secure_Execution secure = Secure_Execution_Cause(file); !secure.cause.empty()) {
        const std::string copy = "~/" + std::filesystem::path(file).filename().string();
        Fail("refusing to run " + file + " on the simulated board: it " + secure.cause +
             ", so the loader would ignore LD_LIBRARY_PATH and it would use the real board.\n"
             "Run a copy, which has none of that: cp " + file + " " + copy +
             " && qdx5100-sim run -- " + copy + " ...\nor take it away: " + secure.removal);
        return 126;
    }
    // Earlier entries stay, behind the simulated driver's folder: '/x' becomes 'folder:/x'. An
    // empty value is skipped, as a trailing colon would add an empty entry, which the loader takes
    // as the current directory.
    if (const char *others = std::getenv("LD_LIBRARY_PATH"); others && *others)
        path += std::string(":") + others;
    setenv("LD_LIBRARY_PATH", path.c_str(), 1);
    execv(file.c_str(), args);
    // Saved at once, since building and printing the message may change errno. Not found gives
    // 127; other errors, such as a lack of permission, give 126.
    const int error = errno;
    Fail(std::string("cannot run ") + args[0] + ": " + std::strerror(error));
    return error == ENOENT ? 127 : 126;
}

} // namespace

int main(int argc, char **argv)
{
    static const option OPTIONS[] = {
        {"help", no_argument, nullptr, 'h'},
        {"version", no_argument, nullptr, 'v'},
        {nullptr, 0, nullptr, 0},
    };
    // Silences getopt's own messages, so that Usage reports errors in one form.
    opterr = 0;
    // The leading '+' stops parsing at the first word that is not an option. Without it,
    // 'qdx5100-sim run ls -v' would print this tool's version, because GNU getopt would reorder
    // the arguments.
    for (int c; (c = getopt_long(argc, argv, "+hvV", OPTIONS, nullptr)) != -1;) {
        switch (c) {
        case 'h':
            std::fputs(USAGE, stdout);
            return EXIT_SUCCESS;
        case 'v':
        case 'V':
            std::printf("%s %s\n", PROGRAM, QDX5100_VERSION);
            return EXIT_SUCCESS;
        default:
            Usage(std::string("unknown option '") + argv[optind - 1] + "'; see 'qdx5100-sim --help'");
            return EXIT_USAGE;
        }
    }
    if (optind >= argc) {
        Usage("no command given; see 'qdx5100-sim --help'");
        return EXIT_USAGE;
    }
    // Kept out of Run because it has exit codes of its own and, on success, does not return.
    if (std::strcmp(argv[optind], "run") == 0)
        return Run_On_Simulated_Board(argv + optind + 1, argc - optind - 1);
    if (Run(argv[optind], argv + optind + 1, argc - optind - 1))
        return EXIT_SUCCESS;
    return bad_usage ? EXIT_USAGE : EXIT_FAILURE;
}
