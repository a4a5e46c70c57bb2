// wdt keepalive as a service runs it: started, left alone, stopped by signal.
#include <gmock/gmock.h>

#include <signal.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "tool_runner.h"

using namespace std::chrono_literals;

namespace {

const std::string WDT_READ = "R 0x0EE5 ";

long Reads(const std::vector<std::string> &trace)
{
    return std::count_if(trace.begin(), trace.end(),
                         [](const std::string &line) { return line.rfind(WDT_READ, 0) == 0; });
}

// Reads of the watchdog register that restart the count at an interval:
// all but those of setting the time-out, starting, the restart right after
// the start, and stopping.
long Interval_Restarts(const std::vector<std::string> &trace, bool stopped)
{
    return std::max(0L, Reads(trace) - 3 - (stopped ? 1 : 0));
}

} // namespace

class Keepalive_Test : public Recording_Test {
protected:
    // Starts the keep-alive and waits until it has restarted the count
    // `restarts` times at its interval; gives the time that took.
    std::chrono::milliseconds Start_And_Wait(const std::vector<std::string> &args, long restarts)
    {
        const auto started = std::chrono::steady_clock::now();
        child_ = Start(args);
        while (Interval_Restarts(Trace(), false) < restarts && std::chrono::steady_clock::now() - started < 10s)
            std::this_thread::sleep_for(10ms);
        return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started);
    }

    Run_Result Stop(int signal)
    {
        kill(child_.pid, signal);
        return Finish(child_);
    }

    Child child_;
};

TEST_F(Keepalive_Test, RestartsTheCountAtTheIntervalAndStopsTheWatchdogOnSigterm)
{
    const auto waited = Start_And_Wait({"wdt", "keepalive", "--timeout", "2s", "--interval", "100ms"}, 4);
    const Run_Result result = Stop(SIGTERM);
    EXPECT_EQ(result.status, 0) << result;
    EXPECT_THAT(Without_Late_Rounds(result.err), ::testing::IsEmpty());

    const std::vector<std::string> trace = Trace();
    // Time-out code 1 (2 s) first, then the start, then the restarts, then the stop.
    const std::vector<std::string> writes = Trace_Writes();
    ASSERT_EQ(writes.size(), 3u) << ::testing::PrintToString(trace);
    EXPECT_EQ(writes[0], "W 0x0EE5 0x0001");
    EXPECT_EQ(writes[1], "W 0x0EE5 0x0011");
    EXPECT_EQ(writes[2], "W 0x0EE5 0x0001");
    EXPECT_EQ(trace.back(), "W 0x0EE5 0x0001");

    // At the interval: the ones waited for, and not a busy loop.
    const long restarts = Interval_Restarts(trace, true);
    EXPECT_GE(restarts, 4);
    EXPECT_LE(restarts, waited / 100ms + 3);
}

TEST_F(Keepalive_Test, LeavesTheWatchdogRunningOnSigintWhenAsked)
{
    Start_And_Wait({"wdt", "keepalive", "-t", "1s", "-i", "100ms", "--leave-enabled"}, 3);
    const Run_Result result = Stop(SIGINT);
    EXPECT_EQ(result.status, 0) << result;
    EXPECT_EQ(Trace_Writes(), (std::vector<std::string>{"W 0x0EE5 0x0000", "W 0x0EE5 0x0010"}));
    EXPECT_EQ(Trace().back().rfind(WDT_READ, 0), 0u);
}

TEST_F(Keepalive_Test, DefaultIntervalIsHalfTheTimeout)
{
    const auto waited = Start_And_Wait({"wdt", "keepalive", "--timeout", "1s"}, 2);
    const Run_Result result = Stop(SIGTERM);
    EXPECT_EQ(result.status, 0) << result;
    EXPECT_GE(waited, 950ms);
}
