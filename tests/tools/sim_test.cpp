// qdx5100-io on the simulated board: the world is set with qdx5100-sim, and
// the board keeps what each process did for the next one.
#include <gmock/gmock.h>

#include <signal.h>
#include <sys/stat.h>

#include <chrono>
#include <thread>

#include "tool_runner.h"

using ::testing::ContainsRegex;
using ::testing::HasSubstr;
using ::testing::StartsWith;
using ::testing::IsEmpty;

class Sim_Test : public Tool_Test {
protected:
    void SetUp() override
    {
        Tool_Test::SetUp();
        Use_Driver_Folder(QDX_SIM_DRIVER_DIR);
        // Both paths must be set before the reset, because a child gets its environment when it is
        // started.
        environment_["QDX5100_SIM_STATE"] = (folder_ / "board.state").string();
        environment_["QDX5100_SIM_TRACE"] = trace_file_.string();
        Sim({"reset"});
    }

    void Sim(const std::vector<std::string> &args)
    {
        const Run_Result result = Run_Program(QDX_SIM_PROGRAM, args);
        // A fatal failure here leaves only Sim(), and the calling test runs on.
        ASSERT_EQ(result.status, 0) << result;
    }

    std::string Show() { return Run_Program(QDX_SIM_PROGRAM, {"show"}).out; }

    std::string Out(const std::vector<std::string> &args)
    {
        // The status is checked with EXPECT, so the output is returned and compared even after a
        // failed run, and both failures are reported.
        const Run_Result result = Run(args);
        EXPECT_EQ(result.status, 0) << result;
        return result.out;
    }
};

TEST_F(Sim_Test, StatusReadsTheWorldAroundTheBoard)
{
    // Each change is a simulator run of its own, so they add up in the state file. Inputs not
    // named here, such as GPI 1, must still read low below.
    for (const std::vector<std::string> &change :
         {std::vector<std::string>{"gpi", "3", "high"}, {"gpi", "8", "high"}, {"mcu-gpi", "2", "high"},
          {"ignition", "off"}, {"battery", "low"}, {"can-link", "on"}, {"press"}, {"voltage-mode", "3"},
          {"voltage", "11.8"}})
        Sim(change);

    // The whole line is compared, so the order of the keys counts as well as the values. The press
    // shows as a recorded panic, and voltage mode 3 as "12V".
    EXPECT_EQ(Out({"status", "--json", "--measure"}),
              "{\"direction\":{\"1\":\"in\",\"2\":\"in\",\"3\":\"in\",\"4\":\"in\",\"5\":\"in\",\"6\":\"in\","
              "\"7\":\"in\",\"8\":\"in\"},"
              "\"gpi\":{\"1\":\"low\",\"2\":\"low\",\"3\":\"high\",\"4\":\"low\",\"5\":\"low\",\"6\":\"low\","
              "\"7\":\"low\",\"8\":\"high\"},"
              "\"gpo\":{\"1\":\"low\",\"2\":\"low\",\"3\":\"low\",\"4\":\"low\",\"5\":\"low\",\"6\":\"low\","
              "\"7\":\"low\",\"8\":\"low\"},"
              "\"mcu_gpi\":{\"1\":\"low\",\"2\":\"high\"},\"mcu_gpo\":{\"1\":\"low\",\"2\":\"low\"},"
              "\"panic\":\"recorded\",\"ignition\":\"off\",\"battery\":\"low\",\"can_link\":\"up\","
              "\"voltage_mode\":\"12V\",\"voltage\":11.8}\n");
    EXPECT_EQ(Out({"voltage", "measure"}), "11.8 V\n");
}

TEST_F(Sim_Test, WhatOneProcessSetsTheNextReads)
{
    // Set and get are separate processes, so a value can only come back through the stored board.
    // There is no reset between rows: the second row sees output 4 high from the first and must
    // bring it low again.
    const struct {
        std::vector<std::string> set;
        std::vector<std::string> get;
        const char *value;
    } cases[] = {
        {{"gpo", "set", "4", "high"}, {"gpo", "get", "4"}, "high\n"},
        {{"gpo", "set", "4", "low"}, {"gpo", "get", "4"}, "low\n"},
        {{"gpio", "dir", "set", "6", "out"}, {"gpio", "dir", "get", "6"}, "out\n"},
        {{"mcu", "gpo", "set", "2", "high"}, {"mcu", "gpo", "get", "2"}, "high\n"},
        {{"gpo", "set", "4=low", "6=high", "1=on"}, {"gpo", "get", "6", "4", "1"}, "high\nlow\nhigh\n"},
        {{"gpio", "dir", "set", "6=in", "2=out"}, {"--numeric", "gpio", "dir", "get", "2", "6"}, "1\n0\n"},
    };
    for (const auto &c : cases) {
        EXPECT_THAT(Out(c.set), IsEmpty());
        EXPECT_EQ(Out(c.get), c.value);
    }
}

TEST_F(Sim_Test, PanicLatchIsRecordedByThePressAndCleared)
{
    EXPECT_EQ(Out({"panic", "get"}), "clear\n");
    Sim({"press"});
    EXPECT_EQ(Out({"panic", "get"}), "recorded\n");
    // Writing another MCU output must not clear the latch, and clearing the latch must not drop
    // that output, which the last line checks.
    Out({"mcu", "gpo", "set", "1", "high"});
    EXPECT_EQ(Out({"panic", "get"}), "recorded\n");
    Out({"panic", "clear"});
    EXPECT_EQ(Out({"panic", "get"}), "clear\n");
    EXPECT_EQ(Out({"mcu", "gpo", "get", "1"}), "high\n");
}

// Settings the tool cannot read back, seen in the board's registers and CMOS.
TEST_F(Sim_Test, SettingsReachTheBoard)
{
    // The mode has to be set before the thresholds, since the wide-range mode a reset board starts
    // in refuses them.
    Sim({"voltage-mode", "2"});
    for (const std::vector<std::string> &set :
         {std::vector<std::string>{"power", "gps", "on"}, {"sim", "set", "--source", "external", "--slot", "1"},
          {"wdt", "start", "--timeout", "32s"}, {"delay", "power-on", "on", "--time", "5min"},
          {"wake", "rtc", "on", "--at", "06:30"}, {"voltage", "threshold", "set", "25V/22V"}})
        EXPECT_THAT(Out(set), IsEmpty());

    // One dump after all the commands shows that later settings did not overwrite earlier ones
    // sharing a register, as the RTC wake and the SIM source do.
    const std::string board = Show();
    EXPECT_THAT(board, ContainsRegex("REG_MODULE_POWER +0x80"));
    EXPECT_THAT(board, ContainsRegex("REG_POWER_CTRL +0x60")); // wake on RTC, external SIM card
    EXPECT_THAT(board, ContainsRegex("REG_WDT +0x15"));
    EXPECT_THAT(board, ContainsRegex("REG_DELAY +0x98"));
    // The delay is expected twice with the same value, in the register and in CMOS.
    EXPECT_THAT(board, ContainsRegex("CMOS_DELAY +0x98"));
    EXPECT_THAT(board, ContainsRegex("CMOS_RTC_HOUR +0x06"));
    // The minute is stored in binary: 30 is 0x1E, where BCD would give 0x30.
    EXPECT_THAT(board, ContainsRegex("CMOS_RTC_MINUTE +0x1E"));
    EXPECT_THAT(board, ContainsRegex("CMOS_VOLTAGE +0x0A"));
}

TEST_F(Sim_Test, RefusalsLeaveTheBoardUntouched)
{
    // Output 9 is past the last one, 8; an interval of 8 s is longer than the 4 s timeout it
    // should keep from running out; the external source is refused with slot 2.
    for (const std::vector<std::string> &refused :
         {std::vector<std::string>{"gpo", "set", "9", "high"}, {"wdt", "keepalive", "-t", "4s", "-i", "8s"},
          {"sim", "set", "--source", "external", "--slot", "2"}}) {
        const Run_Result result = Run(refused);
        EXPECT_EQ(result.status, 2) << result;
    }
    // An empty trace shows that these were refused from the arguments alone, before any port
    // access.
    EXPECT_THAT(Trace(), IsEmpty());

    // The board starts in the wide-range mode, which has no thresholds.
    const Run_Result wide = Run({"voltage", "threshold", "set", "24V/22V"});
    EXPECT_EQ(wide.status, 2) << wide;
    // This refusal depends on the board's mode, so reads are allowed. On a PC, port 0x0070 selects
    // the CMOS byte to access, so writing it is part of a read; a write to any other port would
    // fail the test.
    EXPECT_THAT(Trace_Writes(), ::testing::Each(::testing::StartsWith("W 0x0070 ")));
}

// A restart whose write the board cannot store ends the keep-alive with the
// cause, instead of keeping alive a watchdog that is not restarted.
TEST_F(Sim_Test, KeepaliveStopsWhenARestartIsLost)
{
    const Child keepalive = Start({"wdt", "keepalive", "--timeout", "2s", "--interval", "100ms"});
    const auto started = std::chrono::steady_clock::now();
    // The watchdog must be running before the file is locked, or the start would fail instead of a
    // later restart. After 5 s the loop gives up and the test goes on to the checks.
    while (Show().find("watchdog         running") == std::string::npos &&
           std::chrono::steady_clock::now() - started < std::chrono::seconds(5))
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    const std::string state = environment_["QDX5100_SIM_STATE"];
    ASSERT_EQ(chmod(state.c_str(), 0444), 0);
    // At one restart every 100 ms, this second leaves room for about ten attempts, though the
    // first lost one should end the command.
    std::this_thread::sleep_for(std::chrono::milliseconds(1000));
    // The child has not been waited for, so its pid cannot have been reused, and the signal does
    // nothing to one that has already ended. A child killed here gives status -1, which fails the
    // check for 1.
    kill(keepalive.pid, SIGKILL); // only if it is still running, which is the fault
    const Run_Result result = Finish(keepalive);
    chmod(state.c_str(), 0644);
    EXPECT_EQ(result.status, 1) << result;
    EXPECT_THAT(result.err, StartsWith("qdx5100-io: the watchdog's restart did not reach the board: port driver "));
    EXPECT_THAT(result.err, HasSubstr("lost a read of port 0x0EE5: cannot change the board: " + state +
                                      " is write-protected"));
}

// Output that cannot be written has an exit status of its own: the board
// was reached and the command done.
TEST_F(Sim_Test, OutputThatCannotBeWrittenExitsThree)
{
    for (const char *command : {"status", "gpo get 3", "--help"}) {
        SCOPED_TRACE(command);
        // The shell takes the argument after the script as $0, here the tool's path. The command
        // is pasted in unquoted, so "gpo get 3" splits into three arguments, and exec makes the
        // status the tool's own. Each write to /dev/full fails with ENOSPC.
        const Run_Result result =
            Run_Program("/bin/sh", {"-c", std::string("exec \"$0\" ") + command + " >/dev/full", QDX_IO_PROGRAM});
        EXPECT_EQ(result.status, 3) << result;
        EXPECT_EQ(result.err, "qdx5100-io: cannot write the output: No space left on device\n");
    }
}
