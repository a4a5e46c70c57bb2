// qdx5100-io ignition guard on the simulated board, with short times and a
// shutdown command that only records that it ran.
#include <gmock/gmock.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include <fstream>
#include <thread>

#include "sim_board.h"

using namespace std::chrono_literals;
using ::testing::ContainsRegex;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

// The guard runs as a process of its own on the simulated board. A test changes the board with
// Sim, follows the guard by its output and by the file its shutdown command writes, and ends it
// with Stop, or with Finish_By_Itself where it must give up.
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
        // These go in front, so a test's own --interval comes later on the command line than the
        // 20ms here.
        args.insert(args.begin(), {"ignition", "guard", "--interval", "20ms", "--command", recorder_});
        const Child guard = Start(args);
        // Before this line appears the guard may not be watching yet, and a change made by the
        // test could come too early. It is an EXPECT because ASSERT cannot leave a function that
        // returns a value.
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

    // Reads what stderr holds so far; despite the name it does not wait for the guard to end.
    std::string Finish_Err(const Child &guard) const
    {
        std::ifstream in(Output(guard, "err"));
        return std::string(std::istreambuf_iterator<char>(in), {});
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
    // Shown after the guarding line, so the delay must be armed by then, in the register and in
    // CMOS alike.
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
    // One line stands for one run, and it shows that the quoted 'shut down' reached the command as
    // a single word.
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
    // The guard sees the ignition at its polls, so an off and on between two of them would pass
    // unnoticed. The test therefore waits until the off was seen.
    ASSERT_TRUE(Wait_For_Line(guard, "ignition off: shutting down in 3s"));
    Sim({"ignition", "on"});
    ASSERT_TRUE(Wait_For_Line(guard, "shutdown cancelled"));
    const Run_Result result = Stop(guard);
    EXPECT_EQ(result.status, 0) << result;
    EXPECT_THAT(result.out, ContainsRegex("ignition on again after [0-9]+m?s: shutdown cancelled\n"));
    EXPECT_THAT(Runs(), IsEmpty());
}

TEST_F(Ignition_Guard_Test, LowCarBatteryShutsDownOnlyWhenAskedAndOnlyOnceItLasts)
{
    // A run is due when the battery stays low past the 200ms asked for. Low for 150ms is shorter
    // than the default time, and 300ms is shorter than the 1s asked for, so neither may cause one.
    // In the last two cases the battery stays low, but a shutdown for it was not asked for.
    const struct {
        std::vector<std::string> args;
        std::chrono::milliseconds low; // 0: stays low
        size_t runs;
    } cases[] = {
        {{"--battery-low", "shutdown", "--battery-low-time", "200ms"}, 0ms, 1},
        {{"--battery-low", "shutdown"}, 150ms, 0}, // an engine crank
        {{"--battery-low", "shutdown", "--battery-low-time", "1s"}, 300ms, 0},
        {{}, 0ms, 0},
        {{"--battery-low", "ignore"}, 0ms, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.args));
        Sim({"reset"});
        std::filesystem::remove(ran_file_);
        std::vector<std::string> args = {"--grace", "1min"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const Child guard = Start_Guard(args);
        Sim({"battery", "low"});
        if (c.low > 0ms) {
            std::this_thread::sleep_for(c.low);
            Sim({"battery", "ok"});
        } else if (c.runs) {
            EXPECT_TRUE(Wait_For([&] { return !Runs().empty(); }));
        }
        // Time for about 15 polls of 20ms, in which an unwanted run, or a second one in the first
        // case, can show up.
        std::this_thread::sleep_for(300ms);
        const Run_Result result = Stop(guard);
        EXPECT_EQ(result.status, 0) << result;
        EXPECT_EQ(Runs().size(), c.runs) << result;
    }
}

TEST_F(Ignition_Guard_Test, DryRunOnlySaysWhatItWouldDo)
{
    // Times that leave exactly the minute the shutdown needs are taken:
    // 0s grace + 20ms interval + 1s to arm + 238980ms for the command.
    const Child guard =
        Start_Guard({"--dry-run", "--grace", "0s", "--command-timeout", "238980ms", "--board-delay", "5min"});
    Sim({"ignition", "off"});
    ASSERT_TRUE(Wait_For_Line(guard, "would run"));
    const Run_Result result = Stop(guard);
    EXPECT_EQ(result.status, 0) << result;
    EXPECT_THAT(result.out, HasSubstr("dry run: would arm the board's power-off delay of 5min\n"));
    EXPECT_THAT(result.out, HasSubstr("ignition off for 0ms: dry run, would run /bin/sh -c"));
    EXPECT_THAT(Runs(), IsEmpty());
    // Reads are allowed, as a dry run still watches the ignition; a write would mean that the
    // delay was armed after all.
    EXPECT_THAT(Trace_Writes(), IsEmpty());
}

TEST_F(Ignition_Guard_Test, RefusesWhatLeavesNoMinuteForTheShutdown)
{
    // The file exists but is created without execute permission, so a check for existence alone
    // would accept it.
    const std::string plain_file = (folder_ / "not-a-program").string();
    std::ofstream(plain_file) << "#!/bin/sh\n";
    // Grace, interval, 1s to arm the delay again and the command's time-out must together leave a
    // minute of the board's delay. 30s + 55s + 1s + the default 30s is 116s, which leaves 4s of
    // 2min. The 238981ms is one millisecond more than the dry run above uses, where the sum is
    // 240000ms of 5min and exactly a minute is left. Other cases give a time, word or command that
    // cannot be used.
    for (const std::vector<std::string> &args :
         {std::vector<std::string>{"--grace", "30s", "--board-delay", "1min"},
          {"--grace", "241s", "--board-delay", "5min"},
          {"--grace", "5min"},
          {"--grace", "0s", "--command-timeout", "238981ms", "--interval", "20ms"},
          {"--grace", "30s", "--interval", "55s", "--board-delay", "2min"},
          {"--command-timeout", "500ms"},
          {"--battery-low-time", "1s"},
          {"--battery-low", "shutdown", "--battery-low-time", "later"},
          {"--command", "/nonexistent/shutdown now"},
          {"--command", "shutdwn -h now"},
          {"--command", plain_file},
          {"--command", "/tmp"},
          {"--dry-run", "--command", "/usr/sbin/shutdwn -h now"},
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
    EXPECT_THAT(Run({"ignition", "guard", "--board-delay", "1min", "--grace", "0s"}).err,
                HasSubstr("--grace 0ms + --interval 1s + 1s to arm the delay again + --command-timeout 30s = 32s "
                          "after the ignition goes off, which leaves 28s of the board's power-off delay of 1min "
                          "for the shutdown; it needs at least 1min"));
    EXPECT_THAT(Run({"ignition", "guard", "--command", "shutdwn now"}).err,
                HasSubstr("the shutdown command 'shutdwn' is not an executable program in PATH"));
}

TEST_F(Ignition_Guard_Test, NoShellActsOnTheCommand)
{
    const std::string injected = (folder_ / "injected").string();
    // Start is called directly, as Start_Guard would add its own --command. A shell would replace
    // $HOME, end the echo at the semicolon and create the file.
    const Child guard = Start({"ignition", "guard", "--interval", "20ms", "--grace", "0s", "--command",
                               "/bin/echo $HOME; touch " + injected});
    ASSERT_TRUE(Wait_For_Line(guard, "guarding: "));
    Sim({"ignition", "off"});
    ASSERT_TRUE(Wait_For_Line(guard, "the shutdown command exited with status 0"));
    const Run_Result result = Stop(guard);
    EXPECT_THAT(result.out, HasSubstr("\n$HOME; touch " + injected + "\n"));
    EXPECT_FALSE(std::filesystem::exists(injected));
}

TEST_F(Ignition_Guard_Test, ACommandThatLeavesTheSystemUpIsReportedAndTheNextIgnitionOffActsAgain)
{
    // The command fails, hangs, or succeeds while the system stays up. With exec, sleep takes the
    // place of the shell, so the process to be stopped after 1s is the sleep itself and not a
    // shell waiting for it.
    const struct {
        const char *end; // of the recording command
        const char *said;
    } cases[] = {
        {"exit 1", "the shutdown command exited with status 1\nthe system is not going down: still guarding"},
        {"exec sleep 30", "the shutdown command has not ended after 1s: stopped it; still guarding"},
        {"exit 0", "the shutdown command exited with status 0\nthe system did not go down within 1s of running"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.end);
        Sim({"reset"});
        std::filesystem::remove(ran_file_);
        const std::string command = "/bin/sh -c 'echo ran >> \"$0\"; " + std::string(c.end) + "' " + ran_file_;
        const Child guard = Start({"ignition", "guard", "--interval", "20ms", "--grace", "0s", "--command-timeout",
                                   "1s", "--command", command});
        ASSERT_TRUE(Wait_For_Line(guard, "guarding: "));
        // The second round shows that a failed attempt does not use up the guard. The exact count
        // in the wait asks for one more run for each ignition-off.
        for (size_t run = 1; run <= 2; ++run) {
            Sim({"ignition", "off"});
            ASSERT_TRUE(Wait_For([&] { return Runs().size() == run; }));
            ASSERT_TRUE(Wait_For_Line(guard, "still guarding, the next ignition-off acts again"));
            Sim({"ignition", "on"});
            // The last line is compared, since in the second round the same text from the first
            // round is already in the output.
            ASSERT_TRUE(Wait_For([&] { return Lines(guard).back() == "ignition on again: guarding again"; }));
        }
        const Run_Result result = Stop(guard);
        EXPECT_EQ(result.status, 0) << result;
        EXPECT_THAT(result.out, HasSubstr(c.said));
        EXPECT_THAT(result.err, HasSubstr("qdx5100-io: the shutdown command '/bin/sh -c"));
    }
}

TEST_F(Ignition_Guard_Test, TheGraceEndsOnTimeNotAtTheNextPoll)
{
    const Child guard = Start_Guard({"--grace", "100ms", "--interval", "2s"});
    Sim({"ignition", "off"});
    ASSERT_TRUE(Wait_For_Line(guard, "ignition off: shutting down in 100ms"));
    // The limit of 1500ms counted from here leaves ample room for the 100ms grace, yet ends before
    // the next poll, about 2s after the one that saw the ignition off.
    const auto seen = std::chrono::steady_clock::now();
    ASSERT_TRUE(Wait_For([&] { return !Runs().empty(); }));
    // The next poll is 2s after the one that saw the ignition off.
    EXPECT_LT(std::chrono::steady_clock::now() - seen, 1500ms);
    Stop(guard);
}

TEST_F(Ignition_Guard_Test, ADelayChangedByAnotherProcessIsArmedAgainAtIgnitionOff)
{
    const Child guard = Start_Guard({"--grace", "1min", "--board-delay", "10min"});
    const Run_Result other = Run({"delay", "power-off", "on", "--time", "20s"});
    ASSERT_EQ(other.status, 0) << other;
    // Confirms that the other process has set 20s, code 0. Otherwise the 0x43 expected below could
    // simply be left from the guard's start.
    ASSERT_THAT(Show(), ContainsRegex("REG_DELAY +0x40"));
    Sim({"ignition", "off"});
    ASSERT_TRUE(Wait_For_Line(guard, "ignition off: shutting down in 1min"));
    EXPECT_THAT(Show(), ContainsRegex("REG_DELAY +0x43"));
    EXPECT_THAT(Show(), ContainsRegex("CMOS_DELAY +0x43"));
    Stop(guard);
}

TEST_F(Ignition_Guard_Test, ALineThatCannotBeWrittenNeverStopsTheShutdown)
{
    const struct {
        const char *name;
        const char *noted;
    } cases[] = {
        {"a closed pipe", "(Broken pipe)"},
        {"a pipe nobody reads", "(Resource temporarily unavailable)"},
        {"a full disk", "(No space left on device)"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Sim({"reset"});
        std::filesystem::remove(ran_file_);
        int out = -1;
        int ends[2] = {-1, -1};
        if (std::string(c.name) == "a full disk") {
            out = open("/dev/full", O_WRONLY);
        } else {
            ASSERT_EQ(pipe(ends), 0);
            out = ends[1];
            if (std::string(c.name) == "a closed pipe") {
                close(ends[0]);
                ends[0] = -1;
            } else {
                // Non-blocking for the filling alone: with a blocking descriptor the write that
                // finds the pipe full would hang the test. Here it fails instead, and the loop
                // ends.
                fcntl(ends[1], F_SETFL, O_NONBLOCK);
                while (write(ends[1], std::string(4096, 'x').data(), 4096) > 0) {
                }
                // The flag belongs to the open pipe, which the guard will share. Cleared, it gives
                // the guard an ordinary blocking stdout, on which a plain write would wait for a
                // reader that does not read.
                fcntl(ends[1], F_SETFL, 0);
            }
        }
        ASSERT_GE(out, 0);
        const Child guard = Start({"ignition", "guard", "--interval", "20ms", "--grace", "0s", "--command", recorder_},
                                  out);
        close(out);
        // The guard's stdout cannot be read in these cases, so its note on stderr takes the place
        // of the guarding line.
        ASSERT_TRUE(Wait_For([&] { return Finish_Err(guard).find("guarding on without them") != std::string::npos; }));
        Sim({"ignition", "off"});
        EXPECT_TRUE(Wait_For([&] { return !Runs().empty(); }));
        const Run_Result result = Stop(guard);
        // The read end stays open until the guard has ended; closed earlier, it would turn the
        // full pipe into a broken one.
        if (ends[0] >= 0)
            close(ends[0]);
        EXPECT_EQ(result.status, 0) << result;
        // Compared whole, so the loss is noted once and not again for each later line.
        EXPECT_EQ(result.err, std::string("qdx5100-io: cannot write the guard's lines ") + c.noted +
                                  "; guarding on without them\n");
    }
}

// The guard's log never waits, yet the command shares its stdout: a
// non-blocking descriptor would hand the command EAGAIN for its own output.
TEST_F(Ignition_Guard_Test, TheCommandGetsABlockingStdout)
{
    // The shell looks up the flags of its own stdout in /proc. They are octal there, and 04000 is
    // O_NONBLOCK; the leading 0 makes the shell's arithmetic read both as octal. The answer goes
    // to the file, because stdout is what is being examined.
    const std::string probe = "/bin/sh -c 'while read -r key value; do [ \"$key\" = flags: ] && flags=$value; "
                              "done < /proc/self/fdinfo/1; if [ $((flags & 04000)) -eq 0 ]; then echo blocking; "
                              "else echo non-blocking; fi >> \"$0\"' " + ran_file_;
    const Child guard = Start({"ignition", "guard", "--interval", "20ms", "--grace", "0s", "--command", probe});
    ASSERT_TRUE(Wait_For_Line(guard, "guarding: "));
    Sim({"ignition", "off"});
    ASSERT_TRUE(Wait_For([&] { return !Runs().empty(); }));
    const Run_Result result = Stop(guard);
    EXPECT_EQ(result.status, 0) << result;
    EXPECT_THAT(Runs(), ::testing::ElementsAre("blocking"));
}

TEST_F(Ignition_Guard_Test, ALostWriteOfTheDelayAtIgnitionOffShutsDownAtOnce)
{
    // The board on a small file system that the test fills: reads still
    // work, the next write of the board is lost.
    const std::filesystem::path disk = folder_ / "disk";
    std::filesystem::create_directory(disk);
    if (mount("tmpfs", disk.c_str(), "tmpfs", 0, "size=64k") != 0)
        GTEST_SKIP() << "cannot mount a tmpfs: " << std::strerror(errno);
    // Unmounts on each way out of the test, a failed ASSERT included. MNT_DETACH takes the mount
    // away even while a process still has a file open on it.
    struct Unmount {
        std::string path;
        ~Unmount() { umount2(path.c_str(), MNT_DETACH); }
    } unmount{disk.string()};
    std::filesystem::copy_file(state_file_, disk / "board.state");
    // The programs find the board by the environment and the fixture by its own member. Both must
    // name the copy before the guard starts, or the full disk would not touch the board in use.
    environment_["QDX5100_SIM_STATE"] = (disk / "board.state").string();
    state_file_ = (disk / "board.state").string();

    const Child guard = Start_Guard({"--grace", "1min", "--interval", "50ms"});
    // Stopped, it cannot see the ignition go off before the disk is full.
    kill(guard.pid, SIGSTOP);
    Sim({"ignition", "off"});
    {
        std::ofstream fill(disk / "fill");
        const std::string block(4096, 0);
        // Without the flush a block could wait in the stream's buffer; with it the loop ends when
        // the file system has no more room.
        while (fill.write(block.data(), block.size()) && fill.flush()) {
        }
    }
    kill(guard.pid, SIGCONT);
    // The grace is a minute, so a run soon after the guard continues shows that it was skipped.
    ASSERT_TRUE(Wait_For([&] { return !Runs().empty(); }));
    const Run_Result result = Stop(guard);
    EXPECT_EQ(result.status, 0) << result;
    EXPECT_THAT(result.out, HasSubstr("ignition off, and the board's power-off delay is unknown (lost the port "
                                      "driver while setting the board's power-off delay"));
    EXPECT_THAT(result.out, ::testing::Not(HasSubstr("ignition off: shutting down in")));
    EXPECT_THAT(result.err, HasSubstr("No space left on device"));
}

TEST_F(Ignition_Guard_Test, WaitsOutABrieflyUnreadableBoardThenGivesUp)
{
    const Child guard = Start_Guard({"--grace", "1min"});
    Damage_Board();
    ASSERT_TRUE(Wait_For_Line(guard, "board unreadable, trying again: "));
    // At a poll each 20ms, ten failed reads take about 200ms, so the repair has to follow at once
    // for the guard to go on.
    Repair_Board();
    ASSERT_TRUE(Wait_For_Line(guard, "board readable again"));
    Damage_Board();
    // This time the damage stays and the guard must end by itself; a SIGTERM from Stop would hide
    // whether it gave up.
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
    // The damage comes once the off was seen, so the grace is already running. One second has
    // about 50 polls of 20ms, five times the ten failed reads that make a guard give up when no
    // shutdown is under way.
    Damage_Board();
    // Far more than 10 unreadable reads at 20 ms go by before the grace ends.
    ASSERT_TRUE(Wait_For([&] { return !Runs().empty(); }));
    const Run_Result result = Stop(guard);
    EXPECT_EQ(result.status, 0) << result;
    // The words "when last read" set this line apart from the usual one: with the board
    // unreadable, the guard cannot tell whether the ignition has come back on.
    EXPECT_THAT(result.out, HasSubstr("ignition off for 1s when last read: running /bin/sh"));
}
