// The command line itself: help, version, refusals and an unreachable board.
#include <gmock/gmock.h>

#include <algorithm>
#include <fstream>
#include <sstream>

#include "tool_runner.h"

using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;
using ::testing::StartsWith;

namespace {

// The commands `qdx5100-io --help` lists, without their arguments: the
// lower-case words at the start of each line under "Commands:".
std::vector<std::string> Listed_Commands(const std::string &help)
{
    std::vector<std::string> commands;
    // Ten is the length of the heading with its newline, so the text begins with the first listed
    // command. Without the heading, find gives npos and the sum wraps to 9: the text then begins
    // inside the usage line, the loop ends at once and the list stays empty.
    std::istringstream lines(help.substr(help.find("Commands:\n") + 10));
    // The list ends at the first line that is not indented by two blanks, such as an empty line.
    for (std::string line; std::getline(lines, line) && line.rfind("  ", 0) == 0;) {
        // The search starts behind the indent, so it finds the gap before the description. A line
        // without that gap is taken whole, as find then gives npos.
        std::istringstream words(line.substr(0, line.find("  ", 2)));
        std::string command;
        // Placeholders have capitals and choices have a bar, and the first such word ends the
        // name: "gpo set N high|low" gives "gpo set".
        for (std::string word; words >> word && word.find_first_of("ABCDEFGHIJKLMNOPQRSTUVWXYZ|") == std::string::npos;)
            command += (command.empty() ? "" : " ") + word;
        commands.push_back(command);
    }
    return commands;
}

std::vector<std::string> Words(const std::string &text)
{
    std::istringstream in(text);
    std::vector<std::string> words;
    for (std::string word; in >> word;)
        words.push_back(word);
    return words;
}

} // namespace

class Command_Line_Test : public Recording_Test {};

TEST_F(Command_Line_Test, HelpListsEveryCommandAndEachHasItsOwnHelpAndManPageEntry)
{
    const Run_Result help = Run({"--help"});
    ASSERT_EQ(help.status, 0) << help;
    EXPECT_THAT(help.out, StartsWith("Usage: qdx5100-io"));

    std::ifstream man_file(QDX_IO_MAN_PAGE);
    std::stringstream man;
    man << man_file.rdbuf();

    const auto commands = Listed_Commands(help.out);
    // A floor for the parsing: with an empty or cut list the loop below would check little or
    // nothing and still pass.
    ASSERT_GE(commands.size(), 30u);
    for (const std::string &command : commands) {
        std::vector<std::string> args = Words(command);
        args.push_back("--help");
        const Run_Result own = Run(args);
        EXPECT_EQ(own.status, 0) << command << "\n" << own;
        // The whole name must follow the program's, so the general help, given with status 0, does
        // not pass for the command's own.
        EXPECT_THAT(own.out, StartsWith("Usage: qdx5100-io " + command)) << own;
        EXPECT_THAT(man.str(), HasSubstr(command)) << "the man page lacks '" << command << "'";
    }
    EXPECT_THAT(Trace(), IsEmpty());
}

TEST_F(Command_Line_Test, FamilyHelpListsItsCommands)
{
    const Run_Result help = Run({"wdt", "--help"});
    EXPECT_EQ(help.status, 0) << help;
    for (const char *command : {"wdt set", "wdt start", "wdt stop", "wdt clear", "wdt keepalive"})
        EXPECT_THAT(help.out, HasSubstr(command));
    // A command of another family must be missing, or the full list of --help would pass as the
    // family's.
    EXPECT_THAT(help.out, Not(HasSubstr("gpo set")));
}

TEST_F(Command_Line_Test, VersionNamesToolAndLibraryWithoutTheDriver)
{
    // Without a driver in the folder, an option that tried to reach the board would fail, as
    // 'status' does in the Missing case of Unreachable_Test.
    Use_Driver_Folder(QDX_NO_DRIVER_DIR);
    for (const char *option : {"--version", "-v"}) {
        const Run_Result version = Run({option});
        EXPECT_EQ(version.status, 0) << version;
        // Compared whole: the project's version is joined into the literal when the test is
        // compiled, so a program built with another version fails here.
        EXPECT_EQ(version.out, "qdx5100-io " QDX_PROJECT_VERSION "\nQDX5100_IO library 1.9\n");
    }
}

// The help word gives what --help gives, for the tool, a family and a command.
TEST_F(Command_Line_Test, HelpWordGivesTheHelpOfOption)
{
    // Each word form stands beside the option form whose output it must repeat. The two are
    // compared with each other, so a new wording of the help needs no change here.
    const std::vector<std::pair<std::vector<std::string>, std::vector<std::string>>> pairs = {
        {{"help"}, {"--help"}},
        {{"help", "wdt"}, {"wdt", "--help"}},
        {{"help", "gpo", "set"}, {"gpo", "set", "--help"}},
    };
    for (const auto &[word, option] : pairs) {
        const Run_Result by_word = Run(word);
        EXPECT_EQ(by_word.status, 0) << by_word;
        EXPECT_EQ(by_word.out, Run(option).out);
    }
    // Two equal outputs could both lack something, so these three look for fixed parts of the
    // text.
    EXPECT_THAT(Run({"help"}).out, HasSubstr("qdx5100-io help [COMMAND]"));
    EXPECT_THAT(Run({"help", "watch"}).out, HasSubstr("SIGHUP"));
    EXPECT_THAT(Run({"help", "wake", "rtc"}).out, HasSubstr("where it keeps it in UTC"));
    EXPECT_THAT(Trace(), IsEmpty());
}

struct Refusal {
    std::vector<std::string> args;
    const char *message; // a part of what stderr must say
};

// GoogleTest prints a case's parameter with this operator; without it a report would show the
// bytes of the struct.
std::ostream &operator<<(std::ostream &out, const Refusal &refusal)
{
    for (const std::string &arg : refusal.args)
        out << arg << ' ';
    return out;
}

class Refusal_Test : public Recording_Test, public ::testing::WithParamInterface<Refusal> {};

// Each refusal exits 2 with one line on stderr and makes no port access.
TEST_P(Refusal_Test, ExitsTwoWithoutAnyPortAccess)
{
    const Refusal &refusal = GetParam();
    const Run_Result result = Run(refusal.args);
    EXPECT_EQ(result.status, 2) << result;
    EXPECT_THAT(result.out, IsEmpty());
    EXPECT_THAT(result.err, StartsWith("qdx5100-io: "));
    EXPECT_THAT(result.err, HasSubstr(refusal.message));
    // The newlines are counted, so a message without one at its end fails as well as one that runs
    // over two lines.
    EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << result.err;
    EXPECT_THAT(Trace(), IsEmpty());
}

// Each case here exits 2, so the message must be a part that fits the one reason meant. Several
// cases sit near a limit: half of a 1s time-out is 500ms, so an interval of 990ms is refused
// although it is shorter than the time-out, while 1ms falls under the 100ms minimum and gets that
// message instead.
INSTANTIATE_TEST_SUITE_P(
    Arguments, Refusal_Test,
    ::testing::Values(
        // The command line.
        Refusal{{}, "no command given"}, Refusal{{"frobnicate"}, "unknown command 'frobnicate'"},
        Refusal{{"--frob"}, "unknown option '--frob'"}, Refusal{{"gpo"}, "'gpo' needs one of: get, set"},
        Refusal{{"gpio", "dir"}, "needs one of: get, set"},
        Refusal{{"gpo", "set", "3"}, "usage: qdx5100-io gpo set N high|low"},
        Refusal{{"gpi", "get"}, "usage: qdx5100-io gpi get [OPTIONS] N..."},
        Refusal{{"gpi", "get", "1", "1"}, "GPI line 1 is asked for twice"},
        Refusal{{"gpo", "set", "1=high", "2"}, "usage: qdx5100-io gpo set N high|low | N=..."},
        Refusal{{"gpo", "set", "3", "high", "4", "low"}, "usage: qdx5100-io gpo set"},
        Refusal{{"gpo", "set", "1=high", "1=low"}, "GPO line 1 is given twice"},
        Refusal{{"gpio", "dir", "set", "1=out", "9=in"}, "no GPIO line '9'"},
        Refusal{{"mcu", "gpo", "set", "1=high", "2=maybe"}, "'maybe' is not a level"},
        Refusal{{"--numeric", "gpo", "set", "3", "high"}, "--numeric applies to reads"},
        Refusal{{"help", "frobnicate"}, "no help on 'frobnicate'"},
        Refusal{{"help", "gpo", "fly"}, "no help on 'gpo fly'"},
        Refusal{{"gpi", "get", "3", "--bogus"}, "has no option '--bogus'"},
        Refusal{{"gpo", "set", "3", "high", "--json"}, "has no option '--json'"},
        Refusal{{"--json", "gpo", "set", "3", "high"}, "--json applies to reads"},
        Refusal{{"wdt", "set", "--timeout"}, "'--timeout' needs a value"},
        // Line numbers and values.
        Refusal{{"gpi", "get", "0"}, "no GPI line '0'; lines are 1 to 8"},
        Refusal{{"gpo", "set", "9", "high"}, "no GPO line '9'"},
        Refusal{{"gpio", "dir", "get", "3x"}, "no GPIO line '3x'"},
        Refusal{{"mcu", "gpo", "set", "3", "low"}, "no MCU GPO line '3'; lines are 1 to 2"},
        Refusal{{"gpo", "set", "1", "maybe"}, "'maybe' is not a level: use high or low"},
        Refusal{{"gpio", "dir", "set", "1", "sideways"}, "not a direction: use in or out"},
        Refusal{{"power", "lamp", "on"}, "no power line 'lamp'"},
        Refusal{{"power", "gps", "2"}, "'2' is not a power state"},
        Refusal{{"can", "reset", "pulse"}, "not a reset state"},
        // SIM card.
        Refusal{{"sim", "set", "--source", "external", "--slot", "2"},
                "external SIM card cannot be used with SIM card 2"},
        Refusal{{"sim", "set", "--source", "external"}, "'sim set' needs --slot 1|2"},
        Refusal{{"sim", "set", "--source", "outer", "--slot", "1"}, "not a SIM card source"},
        Refusal{{"sim", "set", "--source", "internal", "--slot", "3"}, "not a SIM card slot"},
        // Times.
        Refusal{{"wdt", "set", "--timeout", "10s"},
                "time-out cannot be 10s; it can be 1s 2s 4s 8s 16s 32s 64s 128s 256s"},
        Refusal{{"wdt", "start", "-t", "5min"}, "cannot be 5min"},
        Refusal{{"wdt", "set", "--timeout", "soon"}, "'soon' is not a time"},
        Refusal{{"wdt", "keepalive", "--timeout", "32s", "--interval", "32s"},
                "interval 32s is more than half the time-out 32s"},
        Refusal{{"wdt", "keepalive", "--timeout", "2s", "--interval", "0s"}, "too short: give 100ms or longer"},
        Refusal{{"wdt", "keepalive", "--timeout", "1s", "--interval", "1ms"}, "too short: give 100ms or longer"},
        Refusal{{"wdt", "keepalive", "--timeout", "1s", "--interval", "990ms"},
                "more than half the time-out 1s: a restart that comes a little late would let the board reset; "
                "give --interval 500ms or less"},
        Refusal{{"ignition", "guard", "--command", "-h"}, "option '--command' needs a value, not the option '-h'"},
        Refusal{{"ignition", "guard", "--grace", "--dry-run"}, "'--grace' needs a value, not the option '--dry-run'"},
        Refusal{{"status", "--format", ""}, "option '--format' needs a value, not an empty one"},
        Refusal{{"status", "--format="}, "option '--format' needs a value, not an empty one"},
        Refusal{{"watch", "--count", "99999999999999999999"},
                "'99999999999999999999' is not a count of changes: give a whole number from 1 to 999999999"},
        Refusal{{"panic", "wait", "--count", "0"}, "not a count of presses"},
        Refusal{{"wdt", "keepalive", "--interval", "1s"}, "needs --timeout"},
        Refusal{{"delay", "power-on", "on", "--time", "2min"},
                "power-on delay cannot be 2min; it can be 10s 30s 1min 5min 10min 15min 30min 1h"},
        Refusal{{"delay", "power-off", "on", "--time", "10s"}, "power-off delay cannot be 10s"},
        Refusal{{"delay", "power-off", "on"}, "needs --time"},
        Refusal{{"delay", "power-off", "off", "--time", "10s"}, "power-off delay cannot be 10s"},
        Refusal{{"wake", "rtc", "on", "--at", "24:00"}, "'24:00' is not a time of day"},
        Refusal{{"wake", "rtc", "on", "--at", "7:60"}, "minute 0-59"},
        Refusal{{"wake", "rtc", "on", "--at", "0730"}, "HH:MM"},
        Refusal{{"wake", "rtc", "on"}, "needs --at"},
        Refusal{{"voltage", "threshold", "set", "24V/21V"}, "no pair of under-voltage thresholds"},
        Refusal{{"voltage", "threshold", "set", "24V"}, "the 24V mode has 23V/21V 24V/22V"}));

// The thresholds depend on the board's mode, which must be read first; a
// refusal then has read the mode and written nothing else.
TEST_F(Command_Line_Test, ThresholdOfAnotherModeIsRefusedAfterReadingTheMode)
{
    // The first field is the byte put in CMOS cell 0x48, from which the program takes the mode;
    // the pair is one this mode does not offer. 12.0V/11.0V, for example, belongs to the 12V mode
    // and is refused in the 24V mode.
    const struct {
        const char *cmos_voltage;
        const char *pair;
        const char *message;
    } cases[] = {
        {"0x04", "24V/22V", "the 9V-36V mode, which has no under-voltage thresholds"},
        {"0x08", "12.0V/11.0V", "24V mode; its under-voltage thresholds are 23V/21V"},
        {"0x0C", "25V/23V", "12V mode; its under-voltage thresholds are 11.5V/10.5V 12.0V/11.0V"},
    };
    for (const auto &c : cases) {
        Preset(std::string("cmos:0x48=") + c.cmos_voltage);
        // The trace is compared whole below, so lines of the case before must not remain in it.
        std::filesystem::remove(trace_file_);
        const Run_Result result = Run({"voltage", "threshold", "set", c.pair});
        EXPECT_EQ(result.status, 2) << result;
        EXPECT_THAT(result.err, HasSubstr(c.message));
        // Adding 2 to the pointer skips "0x", so "0x04" becomes "R 0x0071 0x0004". The write to
        // 0x0070 picks the CMOS cell and the read of 0x0071 fetches it; one access more or less
        // fails the comparison.
        EXPECT_EQ(Trace(), (std::vector<std::string>{"W 0x0070 0x0048", std::string("R 0x0071 0x00") + (c.cmos_voltage + 2)}));
    }
}

// The name becomes part of the test's name, so it takes letters and digits without blanks, and no
// two cases may share one.
struct Unreachable {
    const char *name;
    const char *folder;
    bool closed;
    const char *message;
};

class Unreachable_Test : public Recording_Test, public ::testing::WithParamInterface<Unreachable> {};

// Without a usable driver every command exits 1, says how to get access and
// touches no port.
TEST_P(Unreachable_Test, ExitsOneAndSaysHowToGetAccess)
{
    Use_Driver_Folder(GetParam().folder);
    // The driver is found and has its entries in this case, so the variable alone brings about the
    // missing access.
    if (GetParam().closed)
        environment_["QDX_RECORDING_CLOSED"] = "1";
    // A read, a write and a command that would keep running. The first list names its type, from
    // which the compiler deduces the type of the whole set; bare braces would not compile.
    for (const std::vector<std::string> &args :
         {std::vector<std::string>{"status"}, {"gpo", "set", "1", "high"}, {"wdt", "keepalive", "-t", "2s"}}) {
        const Run_Result result = Run(args);
        EXPECT_EQ(result.status, 1) << result;
        EXPECT_THAT(result.out, IsEmpty());
        EXPECT_THAT(result.err, StartsWith("qdx5100-io: cannot reach the board: port driver "));
        EXPECT_THAT(result.err, HasSubstr(GetParam().message));
    }
    EXPECT_THAT(Trace(), IsEmpty());
}

// The cases follow the stages of reaching the board: no driver file, a driver that lacks an entry,
// and a loaded driver without access to the ports. The function at the end names each test after
// its case in place of a number.
INSTANTIATE_TEST_SUITE_P(
    Drivers, Unreachable_Test,
    ::testing::Values(
        Unreachable{"Missing", QDX_NO_DRIVER_DIR, false,
                    "libinpoutx64.so not found; the library looks for it in LD_LIBRARY_PATH, in " QDX_LIBRARY_DIR
                    " and in the system library folders; to practise without the board: qdx5100-sim run -- "
                    "qdx5100-io COMMAND"},
        Unreachable{"Incomplete", QDX_RECORDING_NO_OUT32_DIR, false, "has no entry Out32"},
        Unreachable{"NoPrivilege", QDX_RECORDING_DIR, true,
                    "has no access to the I/O ports; run as root or give the program CAP_SYS_RAWIO"}),
    [](const auto &info) { return std::string(info.param.name); });
