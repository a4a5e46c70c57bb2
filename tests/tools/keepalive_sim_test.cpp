// wdt keepalive on the simulated board, where other processes reach the same
// watchdog: the keep-alive notices when one of them stops the watchdog or
// changes its time-out, and a hang-up ends it like a stop.
#include <gmock/gmock.h>

#include <signal.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <thread>

#include "sim_board.h"

using namespace std::chrono_literals;
using ::testing::ContainsRegex;

namespace {

using Clock = std::chrono::steady_clock;

// The keep-alive's round, and how late past it the exit may come on a busy
// machine; well below a second round.
constexpr auto ROUND = 1000ms;
constexpr auto LATE = 700ms;

} // namespace

class Keepalive_Sim_Test : public Sim_Board {
protected:
    void TearDown() override
    {
        if (keepalive_.pid > 0)
            Finish_Keepalive();
        Sim_Board::TearDown();
    }

    // Its result; one that still runs is killed first.
    Run_Result Finish_Keepalive()
    {
        if (!Exited(keepalive_.pid))
            kill(keepalive_.pid, SIGKILL);
        const Run_Result result = Finish(keepalive_);
        keepalive_ = Child();
        return result;
    }

    // Starts the keep-alive with a 4 s time-out (code 2) on a fresh board and
    // waits until it has started the watchdog and read it back.
    void Start_Keepalive()
    {
        Sim({"reset"});
        std::filesystem::remove(trace_file_);
        keepalive_ = Start({"wdt", "keepalive", "--timeout", "4s", "--interval", "1s"});
        const auto deadline = Clock::now() + 10s;
        while (!Running() && Clock::now() < deadline)
            std::this_thread::sleep_for(10ms);
        ASSERT_TRUE(Running()) << ::testing::PrintToString(Trace());
    }

    bool Running() const
    {
        const std::vector<std::string> trace = Trace();
        const auto started = std::find(trace.begin(), trace.end(), "W 0x0EE5 0x0012");
        return started != trace.end() && std::find(started, trace.end(), "R 0x0EE5 0x0012") != trace.end();
    }

    // True once `pid` has exited; it stays there for Finish().
    static bool Exited(pid_t pid)
    {
        siginfo_t info{};
        return waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == pid;
    }

    // How long the keep-alive ran on from now; at most about `limit`.
    std::chrono::milliseconds Time_To_Exit(std::chrono::milliseconds limit) const
    {
        const auto from = Clock::now();
        while (!Exited(keepalive_.pid) && Clock::now() - from < limit)
            std::this_thread::sleep_for(10ms);
        return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - from);
    }

    Child keepalive_;
};

TEST_F(Keepalive_Sim_Test, ExitsWithinOneRoundWhenAnotherProcessChangesTheWatchdog)
{
    const struct {
        std::vector<std::string> other;
        const char *message;
        const char *register_left; // as the other process left it
    } cases[] = {
        {{"wdt", "stop"}, "qdx5100-io: another process stopped the watchdog\n", "0x02"},
        {{"wdt", "set", "--timeout", "1s"},
         "qdx5100-io: another process changed the watchdog time-out to 1s (the keep-alive set 4s)\n", "0x10"},
        {{"wdt", "start", "--timeout", "256s"},
         "qdx5100-io: another process changed the watchdog time-out to 256s (the keep-alive set 4s)\n", "0x18"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.other));
        ASSERT_NO_FATAL_FAILURE(Start_Keepalive());

        ASSERT_EQ(Run(c.other).status, 0);
        const auto ran_on = Time_To_Exit(ROUND + 5s);
        const Run_Result result = Finish_Keepalive();
        EXPECT_EQ(result.status, 1) << result;
        EXPECT_EQ(Without_Late_Rounds(result.err), c.message);
        EXPECT_LT(ran_on.count(), (ROUND + LATE).count());
        EXPECT_THAT(Show(), ContainsRegex(std::string("REG_WDT +") + c.register_left));
    }
}

TEST_F(Keepalive_Sim_Test, HangUpStopsTheWatchdog)
{
    ASSERT_NO_FATAL_FAILURE(Start_Keepalive());
    kill(keepalive_.pid, SIGHUP);
    Time_To_Exit(5s);
    const Run_Result result = Finish_Keepalive();
    EXPECT_EQ(result.status, 0) << result;
    EXPECT_THAT(Without_Late_Rounds(result.err), ::testing::IsEmpty());
    EXPECT_THAT(Show(), ContainsRegex("REG_WDT +0x02"));
}

TEST_F(Keepalive_Sim_Test, ALateRoundIsReportedWithHowLateAndItGoesOn)
{
    ASSERT_NO_FATAL_FAILURE(Start_Keepalive());
    // Stopped (as by a machine under load) past half an interval.
    kill(keepalive_.pid, SIGSTOP);
    std::this_thread::sleep_for(2s);
    kill(keepalive_.pid, SIGCONT);
    std::this_thread::sleep_for(ROUND + LATE);
    ASSERT_FALSE(Exited(keepalive_.pid));
    kill(keepalive_.pid, SIGTERM);
    Time_To_Exit(5s);
    const Run_Result result = Finish_Keepalive();
    EXPECT_EQ(result.status, 0) << result;
    EXPECT_THAT(result.err, ::testing::MatchesRegex("qdx5100-io: the watchdog's count was restarted [0-9]+m?s late, "
                                                    "[0-9]+m?s after the last restart\n"));
    EXPECT_THAT(Show(), ContainsRegex("REG_WDT +0x02"));
}
