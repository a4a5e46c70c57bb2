// The control tool qdx5100-sim, run as users run it.
#include <csignal>
#include <cstdlib>
#include <ctime>
#include <filesystem>

#include "child_process.h"
#include "sim_fixture.h"
#include "state_text.h"

using namespace qdx;
using namespace qdx::sim;

namespace {

// Runs the built tool as a child process and checks its exit status, its two output streams and
// the state file it leaves. The tests prepare a board through Change_Board or Write_State, run
// Sim, which puts the tool's path before the arguments, and read the result back through
// Stored_Board or Read_State. The state file carries the board between test and tool, so what a
// test stores before a run is what the tool finds. A refused command must leave the file's text
// untouched.
Child_Result Sim(std::vector<std::string> args)
{
    args.insert(args.begin(), SIM_TOOL);
    return Run_Child(args);
}

// Wall-clock time in milliseconds, to match the times the tool compares with. The seconds are
// widened before the multiplication, and the nanoseconds are cut, not rounded: 1 s and 999999999
// ns give 1999.
Millis Now()
{
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    return Millis{now.tv_sec} * 1000 + now.tv_nsec / 1000000;
}

using SimToolTest = SimBoardTest;

} // namespace

TEST_F(SimToolTest, WorldCommandsChangeTheBoard)
{
    struct Case {
        std::vector<std::string> args;
        void (*change)(Board &);
    };
    const Case cases[] = {
        {{"gpi", "8", "high"}, [](Board &b) { Set_GPI(b, 8, true); }},
        {{"gpi", "1", "1"}, [](Board &b) { Set_GPI(b, 1, true); }},
        {{"mcu-gpi", "2", "high"}, [](Board &b) { Set_MCU_GPI(b, 2, true); }},
        {{"ignition", "off"}, [](Board &b) { Set_Ignition(b, false); }},
        {{"battery", "low"}, [](Board &b) { Set_Car_Battery_OK(b, false); }},
        {{"voltage", "13.5"}, [](Board &b) { Set_Input_Voltage(b, 135); }},
        {{"voltage", "0"}, [](Board &b) { Set_Input_Voltage(b, 0); }},
        {{"voltage", "60"}, [](Board &b) { Set_Input_Voltage(b, 600); }},
        {{"voltage-mode", "3"}, [](Board &b) { Set_Voltage_Mode(b, 3); }},
        {{"press"}, Press_Event_Button},
        {{"can-link", "on"}, [](Board &b) { Set_CAN_Data_Link(b, true); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.args));
        // Without a file the tool starts from a fresh board, so each case shows the effect of one
        // command alone.
        std::filesystem::remove(state_);
        const Child_Result result = Sim(c.args);
        EXPECT_EQ(result.status, 0);
        EXPECT_EQ(result.err, "");
        qdx::sim::Board expected = Fresh_Board();
        c.change(expected);
        EXPECT_EQ(Stored_Board(), expected);
    }

    // And back.
    EXPECT_EQ(Sim({"gpi", "8", "low"}).status, 0);
    // The last case above left the link on, so this shows it going off, with 0 taken for off.
    EXPECT_EQ(Sim({"can-link", "0"}).status, 0);
    EXPECT_EQ(Stored_Board().reg(REG_GPI), 0x00);
    EXPECT_EQ(Stored_Board().reg(REG_CAN), 0x00);
}

TEST_F(SimToolTest, BadInputIsRefusedAndChangesNothing)
{
    // Sets the board apart from a fresh one, so that a command that quietly recreated the file
    // would be noticed.
    Change_Board([](Board &board) { Set_GPI(board, 2, true); });
    const std::string before = Read_State();
    struct Case {
        std::vector<std::string> args;
        std::string message;
    };
    const Case cases[] = {
        {{"gpi", "9", "high"}, "qdx5100-sim: unknown GPI line '9' (1 to 8)"},
        {{"gpi", "0", "high"}, "unknown GPI line '0'"},
        {{"gpi", "x", "high"}, "unknown GPI line 'x'"},
        {{"gpi", "3", "up"}, "qdx5100-sim: GPI 3: 'up' is neither high nor low"},
        {{"gpi", "3"}, "qdx5100-sim: gpi takes 2 argument(s)"},
        {{"mcu-gpi", "3", "high"}, "unknown MCU GPI line '3' (1 to 2)"},
        {{"ignition", "maybe"}, "ignition: 'maybe' is neither on nor off"},
        {{"battery", "on"}, "battery: 'on' is neither ok nor low"},
        {{"voltage", "60.1"}, "qdx5100-sim: voltage '60.1': give volts from 0.0 to 60.0"},
        {{"voltage", "-1"}, "voltage '-1'"},
        {{"voltage", "abc"}, "voltage 'abc'"},
        {{"voltage", "13.55"}, "voltage '13.55'"},
        {{"voltage", ""}, "voltage ''"},
        {{"voltage-mode", "4"}, "unknown voltage mode '4' (0 to 3)"},
        {{"voltage-mode", "-1"}, "unknown voltage mode '-1'"},
        {{"press", "twice"}, "press takes 0 argument(s)"},
        {{"can-link"}, "can-link takes 1 argument(s)"},
        {{"reset", "now"}, "reset takes no argument but --force"},
        {{"reset", "--force", "now"}, "reset takes no argument but --force"},
        {{"frobnicate"}, "qdx5100-sim: unknown command 'frobnicate'"},
        {{}, "qdx5100-sim: no command given"},
        {{"--bogus"}, "qdx5100-sim: unknown option '--bogus'; see 'qdx5100-sim --help'"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.args));
        const Child_Result result = Sim(c.args);
        // Status 2 stands for a wrong command line; a state file that cannot be used gives 1
        // instead, as DamagedStateIsReportedAndResetRecovers shows.
        EXPECT_EQ(result.status, 2);
        EXPECT_NE(result.err.find(c.message), std::string::npos) << result.err;
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(Read_State(), before);
    }
}

TEST_F(SimToolTest, ShowHasEveryRegisterAndCmosByteAndChangesNothing)
{
    Change_Board([](Board &board) { Write_Port(board, REG_GPO, 0x04, 0); });
    const std::string before = Read_State();
    const Child_Result show = Sim({"show"});
    EXPECT_EQ(show.status, 0);
    EXPECT_EQ(Line_Of(show.out, "Simulated QDX5100 board in "), "Simulated QDX5100 board in " + state_);
    for (const char *name :
         {"REG_GPI", "REG_GPO", "REG_ADC_CTRL", "REG_GPIO_DIR", "REG_MODULE_POWER", "REG_MCU_GPIO", "REG_ADC_LOW",
          "REG_ADC_HIGH", "REG_STATUS", "REG_WDT", "REG_POWER_CTRL", "REG_DELAY", "REG_COMMIT", "REG_CAN",
          "REG_RTC_HOUR", "REG_RTC_MINUTE", "CMOS_WAKE", "CMOS_DELAY", "CMOS_VOLTAGE", "CMOS_RTC_HOUR",
          "CMOS_RTC_MINUTE", "input voltage", "watchdog ", "settings "})
        EXPECT_NE(Line_Of(show.out, name), "") << name;
    EXPECT_NE(Line_Of(show.out, "REG_STATUS ").find("ignition on, car battery OK"), std::string::npos);
    EXPECT_NE(Line_Of(show.out, "input voltage").find("12.0 V, mode 0"), std::string::npos);
    // Showing must not write, even though it works out values such as the watchdog's time left.
    EXPECT_EQ(Read_State(), before);
}

TEST_F(SimToolTest, ShowsGpoSetByAnotherProcess)
{
    const Child_Result client = Run_Child({SIM_CLIENT, "set-gpo", "3", "1"});
    ASSERT_EQ(client.status, 0) << client.err;
    const std::string gpo = Line_Of(Sim({"show"}).out, "REG_GPO ");
    EXPECT_NE(gpo.find("0x04"), std::string::npos) << gpo;
    EXPECT_NE(gpo.find("3:high"), std::string::npos) << gpo;
}

TEST_F(SimToolTest, ShowsTheWatchdogsTimeLeftOrThatItWouldHaveReset)
{
    const Millis now = Now();
    Change_Board([&](Board &board) { Write_Port(board, REG_WDT, 0x18, now); }); // 256 s
    std::string watchdog = Line_Of(Sim({"show"}).out, "watchdog  ");
    // Matching just 25 allows for the time the child takes to start: any value from 250 to 259 s
    // passes, so up to about 6 s may go by.
    EXPECT_NE(watchdog.find("running, time-out 256.0 s, 25"), std::string::npos) << watchdog;
    EXPECT_EQ(watchdog.find("would have reset"), std::string::npos) << watchdog;

    Change_Board([&](Board &board) {
        // Turns the watchdog off first. A running one keeps its start when its time-out changes,
        // so without this the next write would not begin a new countdown.
        Write_Port(board, REG_WDT, 0x00, now);
        // The 16 s ended 4 s before now, at now - 20000 + 16000.
        Write_Port(board, REG_WDT, 0x14, now - 20000); // 16 s, 20 s ago
    });
    watchdog = Line_Of(Sim({"show"}).out, "watchdog  ");
    EXPECT_NE(watchdog.find("ran out at"), std::string::npos) << watchdog;
    EXPECT_NE(watchdog.find("it would have reset the board"), std::string::npos) << watchdog;
}

TEST_F(SimToolTest, ShowsUncommittedSettings)
{
    Change_Board([](Board &board) { Write_Port(board, REG_DELAY, 0x80, 0); });
    EXPECT_NE(Line_Of(Sim({"show"}).out, "settings ").find("NOT committed"), std::string::npos);
}

TEST_F(SimToolTest, DamagedStateIsReportedAndResetRecovers)
{
    std::string damaged = Format_State(Fresh_Board());
    damaged.replace(damaged.find("reg.0xED2 0x00"), 14, "reg.0xED2 0x1234");
    Write_State(damaged);
    // Showing, changing and a plain reset all have to parse the file first, so they fail alike.
    // The first list names its type so that the others can be converted to it.
    for (const std::vector<std::string> &args :
         {std::vector<std::string>{"show"}, {"gpi", "1", "high"}, {"reset"}}) {
        const Child_Result result = Sim(args);
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.err, "qdx5100-sim: " + state_ + ": damaged board state: line 5: bad value '0x1234' for "
                              "'reg.0xED2'; 'qdx5100-sim reset --force' replaces it with a fresh board\n");
        EXPECT_EQ(Read_State(), damaged);
    }
    EXPECT_EQ(Sim({"reset", "--force"}).status, 0);
    EXPECT_EQ(Stored_Board(), Fresh_Board());
}

TEST_F(SimToolTest, ResetGivesAFreshBoard)
{
    Change_Board([](Board &board) {
        Press_Event_Button(board);
        Write_Port(board, REG_DELAY, 0x80, 0);
    });
    EXPECT_EQ(Sim({"reset"}).status, 0);
    EXPECT_EQ(Stored_Board(), Fresh_Board());
}

TEST_F(SimToolTest, HelpVersionAndPath)
{
    const Child_Result help = Sim({"--help"});
    EXPECT_EQ(help.status, 0);
    for (const char *word : {"show", "reset", "gpi N high|low", "mcu-gpi N high|low", "ignition on|off",
                             "battery ok|low", "voltage VOLTS", "voltage-mode", "press", "can-link on|off",
                             "run [--] PROGRAM", "QDX5100_SIM_STATE", "LD_LIBRARY_PATH"})
        EXPECT_NE(help.out.find(word), std::string::npos) << word;

    EXPECT_NE(help.out.find("Usage: qdx5100-sim COMMAND [ARGS]..."), std::string::npos);
    for (const char *option : {"-v", "--version", "-V"}) {
        const Child_Result version = Sim({option});
        EXPECT_EQ(version.status, 0) << option;
        EXPECT_EQ(version.out.rfind("qdx5100-sim ", 0), 0u) << version.out;
    }

    EXPECT_EQ(Sim({"path"}).out, state_ + "\n");
}

TEST_F(SimToolTest, RunStartsAProgramOnTheSimulatedBoard)
{
    // A folder without a driver comes first otherwise: the client reaches the
    // board only through the folder that 'run' puts in front.
    const std::string outer = std::getenv("LD_LIBRARY_PATH") ? std::getenv("LD_LIBRARY_PATH") : "";
    setenv("LD_LIBRARY_PATH", NO_DRIVER_DIR, 1);
    const Child_Result client = Sim({"run", "--", SIM_CLIENT, "set-gpo", "3", "1"});
    // Without -- the arguments after the program, such as -c, still belong to the program. The
    // shell prints the path it was given and ends with a status the tool must pass on.
    const Child_Result shell = Sim({"run", "sh", "-c", "printf %s \"$LD_LIBRARY_PATH\"; exit 7"});
    setenv("LD_LIBRARY_PATH", outer.c_str(), 1);

    EXPECT_EQ(client.status, 0) << client.err;
    EXPECT_EQ(Stored_Board().reg(REG_GPO), Fresh_Board().reg(REG_GPO) | 0x04);
    EXPECT_EQ(shell.status, 7);
    EXPECT_EQ(shell.out, std::string(SIM_DRIVER_DIR) + ":" + NO_DRIVER_DIR);
    EXPECT_EQ(shell.err, "");
}

TEST_F(SimToolTest, RunReportsWhatItCannotStart)
{
    // A copy of the tool with no driver where it looks.
    const std::filesystem::path lonely = folder_ + "/bin/qdx5100-sim";
    // The tool looks for the driver in the lib folder beside its own bin folder. Copied here it
    // finds none, as no lib folder is made.
    std::filesystem::create_directory(folder_ + "/bin");
    std::filesystem::copy_file(SIM_TOOL, lonely);

    struct Case {
        std::vector<std::string> args;
        int status;
        std::string message;
    };
    // Statuses follow the shell's custom: 127 for a program that is not found, 126 for one that is
    // found but cannot be run. A folder serves for the latter, since executing it fails with a
    // permission error. 2 is a wrong command line and 1 the missing driver.
    const Case cases[] = {
        {{SIM_TOOL, "run"}, 2, "qdx5100-sim: run needs a program; see 'qdx5100-sim --help'"},
        {{SIM_TOOL, "run", "--"}, 2, "qdx5100-sim: run needs a program"},
        {{SIM_TOOL, "run", "--", "/nonexistent/program"}, 127,
         "qdx5100-sim: cannot run /nonexistent/program: No such file or directory"},
        {{SIM_TOOL, "run", folder_}, 126, "qdx5100-sim: cannot run " + folder_ + ": Permission denied"},
        {{lonely, "run", "true"}, 1, "qdx5100-sim: the simulated board's libinpoutx64.so is not in " + folder_ + "/lib"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.args));
        const Child_Result result = Run_Child(c.args);
        EXPECT_EQ(result.status, c.status);
        EXPECT_NE(result.err.find(c.message), std::string::npos) << result.err;
        EXPECT_EQ(result.out, "");
    }
}
