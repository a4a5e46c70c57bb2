// qdx5100-io ignition guard on the simulated board, with short times and a
// shutdown command that only records that it ran.
#include <gmock/gmock.h>

#include <signal.h>

#include <fstream>
#include <thread>

#include "sim_board.h"

using namespace std::chrono_literals;
using ::testing::ContainsRegex;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

class Ignition_Guard_Test : public Sim_Board {
protected:
    void SetUp() override
    {
        Sim_Board::SetUp();
        ran_file_ = (folder_ / "ran").string();
        // Quoted words, a $ and a redirection that only a shell would act
        // on: run without a shell, they reach the program as they are.
        recorder_ = "/bin/sh -c 'echo \"$0\" >> \"$1\"' 'shut down' " + ran_file_;
    }

    // Starts the guard with its recording command and waits until it guards.
    Child Start_Guard(std::vector<std::string> args)
    {
        args.insert(args.begin(), {"ignition", "guard", "--interval", "20ms", "--command", recorder_});
        const Child guard = Start(args);
        EXPECT_TRUE(Wait_For_Line(guard, "guarding: "));
        return guard;
    }

    // The lines the shutdown command wrote, one per run.
    std::vector<std::string> Runs() const
    {
        std::vector<std::string> runs;
        std::ifstream in(ran_file_);
        for (std::string line; std::getline(in, line);)
            runs.push_back(line);
        return runs;
    }

    Run_Result Stop(const Child &guard)
    {
        kill(guard.pid, SIGTERM);
        return Finish(guard);
    }

    std::string ran_file_;
    std::string recorder_;
};

TEST_F(Ignition_Guard_Test, ArmsTheDelayAndShutsDownOnceAfterTheGrace)
{
    const Child guard = Start_Guard({"--grace", "300ms", "--board-delay", "10min"});
    const std::string board = Show();
    EXPECT_THAT(board, ContainsRegex("REG_DELAY +0x43")); // power-off delay on, code 3 (10 min)
    EXPECT_THAT(board, ContainsRegex("CMOS_DELAY +0x43"));
    EXPECT_THAT(board, HasSubstr("committed"));

    Sim({"ignition", "off"});
    ASSERT_TRUE(Wait_For([&] { return !Runs().empty(); }));
    // The ignition stays off: many more polls, no second run.
    std::this_thread::sleep_for(300ms);
    const Run_Result result = Stop(guard);
    EXPECT_EQ(result.status, 0) << result;
    EXPECT_THAT(Runs(), ::testing::ElementsAre("shut down"));
    EXPECT_THAT(result.out, HasSubstr("ignition off: shutting down in 300ms unless it comes back on\n"
                                      "ignition off for 300ms: running /bin/sh -c"));
    EXPECT_THAT(result.out, HasSubstr("the shutdown command exited with status 0\n"));
    EXPECT_THAT(result.err, IsEmpty());
}

TEST_F(Ignition_Guard_Test, IgnitionBackOnWithinTheGraceCancels)
{
    const Child guard = Start_Guard({"--grace", "3s"});
    Sim({"ignition", "off"});
    ASSERT_TRUE(Wait_For_Line(guard, "ignition off: shutting down in 3s"));
    Sim({"ignition", "on"});
    ASSERT_TRUE(Wait_For_Line(guard, "shutdown cancelled"));
    const Run_Result result = Stop(guard);
    EXPECT_EQ(result.status, 0) << result;
    EXPECT_THAT(result.out, ContainsRegex("ignition on again after [0-9]+m?s: shutdown cancelled\n"));
    EXPECT_THAT(Runs(), IsEmpty());
}

TEST_F(Ignition_Guard_Test, LowCarBatteryShutsDownAtOnceOnlyWhenAsked)
{
    const struct {
        std::vector<std::string> args;
        size_t runs;
    } cases[] = {
        {{"--grace", "1min", "--battery-low", "shutdown"}, 1},
        {{"--grace", "1min"}, 0},
        {{"--grace", "1min", "--battery-low", "ignore"}, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.args));
        Sim({"reset"});
        std::filesystem::remove(ran_file_);
        const Child guard = Start_Guard(c.args);
        Sim({"battery", "low"});
        if (c.runs) {
            EXPECT_TRUE(Wait_For([&] { return !Runs().empty(); }));
        }
        std::this_thread::sleep_for(200ms);
        const Run_Result result = Stop(guard);
        EXPECT_EQ(result.status, 0) << result;
        EXPECT_EQ(Runs().size(), c.runs) << result;
    }
}

TEST_F(Ignition_Guard_Test, DryRunOnlySaysWhatItWouldDo)
{
    // A grace that leaves exactly the minute the shutdown needs is taken.
    const Child guard = Start_Guard({"--dry-run", "--grace", "0s", "--board-delay", "1min"});
    Sim({"ignition", "off"});
    ASSERT_TRUE(Wait_For_Line(guard, "would run"));
    const Run_Result result = Stop(guard);
    EXPECT_EQ(result.status, 0) << result;
    EXPECT_THAT(result.out, HasSubstr("dry run: would arm the board's power-off delay of 1min\n"));
    EXPECT_THAT(result.out, HasSubstr("ignition off for 0ms: dry run, would run /bin/sh -c"));
    EXPECT_THAT(Runs(), IsEmpty());
    EXPECT_THAT(Trace_Writes(), IsEmpty());
}

TEST_F(Ignition_Guard_Test, RefusesWhatLeavesNoMinuteForTheShutdown)
{
    for (const std::vector<std::string> &args :
         {std::vector<std::string>{"--grace", "30s", "--board-delay", "1min"},
          {"--grace", "241s", "--board-delay", "5min"},
          {"--grace", "5min"},
          {"--board-delay", "20s", "--grace", "0s"},
          {"--board-delay", "2min"},
          {"--grace", "soon"},
          {"--battery-low", "panic"},
          {"--command", "'unclosed"},
          {"--command", "  "},
          {"--interval", "1ms"}}) {
        std::vector<std::string> command = {"ignition", "guard"};
        command.insert(command.end(), args.begin(), args.end());
        const Run_Result result = Run(command);
        EXPECT_EQ(result.status, 2) << ::testing::PrintToString(args) << result;
        EXPECT_THAT(result.out, IsEmpty());
    }
    EXPECT_THAT(Trace(), IsEmpty());
}

TEST_F(Ignition_Guard_Test, NoShellActsOnTheCommand)
{
    const std::string injected = (folder_ / "injected").string();
    const Child guard = Start({"ignition", "guard", "--interval", "20ms", "--grace", "0s", "--command",
                               "/bin/echo $HOME; touch " + injected});
    ASSERT_TRUE(Wait_For_Line(guard, "guarding: "));
    Sim({"ignition", "off"});
    ASSERT_TRUE(Wait_For_Line(guard, "the shutdown command exited with status 0"));
    const Run_Result result = Stop(guard);
    EXPECT_THAT(result.out, HasSubstr("\n$HOME; touch " + injected + "\n"));
    EXPECT_FALSE(std::filesystem::exists(injected));
}

TEST_F(Ignition_Guard_Test, ACommandThatCannotRunEndsTheGuardWithStatus1)
{
    const Child guard = Start(
        {"ignition", "guard", "--interval", "20ms", "--grace", "0s", "--command", "/nonexistent/shutdown now"});
    ASSERT_TRUE(Wait_For_Line(guard, "guarding: "));
    Sim({"ignition", "off"});
    const Run_Result result = Finish_By_Itself(guard);
    EXPECT_EQ(result.status, 1) << result;
    EXPECT_THAT(result.err, HasSubstr("/nonexistent/shutdown"));
}

TEST_F(Ignition_Guard_Test, WaitsOutABrieflyUnreadableBoardThenGivesUp)
{
    const Child guard = Start_Guard({"--grace", "1min"});
    Damage_Board();
    ASSERT_TRUE(Wait_For_Line(guard, "board unreadable, trying again: "));
    Repair_Board();
    ASSERT_TRUE(Wait_For_Line(guard, "board readable again"));
    Damage_Board();
    const Run_Result result = Finish_By_Itself(guard);
    EXPECT_EQ(result.status, 1) << result;
    EXPECT_THAT(result.err, HasSubstr("giving up after 10 unreadable reads in a row: "));
    EXPECT_THAT(result.err, HasSubstr("not a board state file"));
    EXPECT_THAT(Runs(), IsEmpty());
}

TEST_F(Ignition_Guard_Test, AnUnreadableBoardDoesNotHoldUpAShutdownUnderWay)
{
    const Child guard = Start_Guard({"--grace", "1s"});
    Sim({"ignition", "off"});
    ASSERT_TRUE(Wait_For_Line(guard, "ignition off: shutting down in 1s"));
    Damage_Board();
    // Far more than 10 unreadable reads at 20 ms go by before the grace ends.
    ASSERT_TRUE(Wait_For([&] { return !Runs().empty(); }));
    const Run_Result result = Stop(guard);
    EXPECT_EQ(result.status, 0) << result;
    EXPECT_THAT(result.out, HasSubstr("ignition off for 1s when last read: running /bin/sh"));
}
