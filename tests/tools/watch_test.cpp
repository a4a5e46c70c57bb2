// qdx5100-io watch on the simulated board: what qdx5100-sim changes comes
// out as one line per change, in order, until a signal, a count or a lost
// board ends it.
#include <gmock/gmock.h>

#include <signal.h>

#include <fstream>
#include <regex>

#include "sim_board.h"

using ::testing::ContainsRegex;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;
using ::testing::MatchesRegex;

namespace {

// A local time with milliseconds but no UTC offset, which each test appends to suit its zone.
const char STAMP[] = "[0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9]{2}:[0-9]{2}:[0-9]{2}\\.[0-9]{3}";

struct Change {
    std::vector<std::string> sim; // qdx5100-sim arguments
    const char *text;             // the line after the time
    const char *json;             // the object after "time"
};

// Applied in order to a reset board, each entry changes something and so yields one line. GPI 3
// goes high first and low last, so the same input is reported in both directions. The JSON texts
// are parts of a regular expression, hence the escaped braces.
const std::vector<Change> CHANGES = {
    {{"gpi", "3", "high"}, "gpi 3 high", R"("gpi":\{"3":"high"\})"},
    {{"mcu-gpi", "1", "high"}, "mcu gpi 1 high", R"("mcu_gpi":\{"1":"high"\})"},
    {{"press"}, "panic recorded", R"("panic":"recorded")"},
    {{"ignition", "off"}, "ignition off", R"("ignition":"off")"},
    {{"battery", "low"}, "battery low", R"("battery":"low")"},
    {{"can-link", "on"}, "can link up", R"("can_link":"up")"},
    {{"gpi", "3", "low"}, "gpi 3 low", R"("gpi":\{"3":"low"\})"},
};

// Reads of one poll of the inputs: GPI 1-8, MCU GPI 1-2 and four status bits.
constexpr size_t READS_PER_POLL = 14;

} // namespace

class Watch_Test : public Sim_Board {
protected:
    // Starts watch and waits for its first read, the state it compares with.
    Child Start_Watch(std::vector<std::string> args)
    {
        args.insert(args.begin(), "watch");
        const Child child = Start(args);
        // A change made before the first poll is complete could be taken as the starting state and
        // never be reported. The count covers the whole trace file, so it only works when the file
        // is empty or absent beforehand.
        EXPECT_TRUE(Wait_For([&] { return Trace().size() >= READS_PER_POLL; }));
        return child;
    }
};

TEST_F(Watch_Test, EachChangeIsOneLineInOrderUntilAStopSignal)
{
    const struct {
        bool json;
        int signal;
        const char *zone; // TZ
        const char *offset;
    } cases[] = {
        {false, SIGTERM, "XYZ-05:30", "\\+05:30"},
        {true, SIGINT, "UTC0", "\\+00:00"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.json ? "json" : "text");
        // The first case leaves the ignition off and the battery low; without a reset, setting
        // them again would be no change and give no line.
        Sim({"reset"});
        // The old trace would satisfy the wait in Start_Watch() at once, before the new watch has
        // read anything.
        std::filesystem::remove(trace_file_);
        environment_["TZ"] = c.zone;
        const Child watch = Start_Watch(c.json ? std::vector<std::string>{"--json", "-i", "20ms"}
                                               : std::vector<std::string>{"-i", "20ms"});
        std::vector<::testing::Matcher<std::string>> expected;
        for (const Change &change : CHANGES) {
            Sim(change.sim);
            // Waiting for each line before the next change keeps two changes out of one 20 ms
            // poll, where their order would not show. `expected` does not hold this change yet,
            // hence the + 1.
            ASSERT_TRUE(Wait_For_Lines(watch, expected.size() + 1)) << "no line for " << change.text;
            const std::string stamp = std::string(STAMP) + c.offset;
            expected.push_back(MatchesRegex(c.json ? "\\{\"time\":\"" + stamp + "\",\"mono\":[0-9]+\\.[0-9]{3}," +
                                                         change.json + "\\}"
                                                   : stamp + " " + change.text));
        }
        kill(watch.pid, c.signal);
        const Run_Result result = Finish(watch);
        EXPECT_EQ(result.status, 0) << result;
        EXPECT_THAT(result.err, IsEmpty());
        // The output file outlives the child, so it can be read again here. The match is exact: an
        // extra line fails as well as a missing one.
        EXPECT_THAT(Lines(watch), ElementsAreArray(expected)) << result;
    }
}

TEST_F(Watch_Test, InitialStateFirstAndTheCountEndsIt)
{
    // Both are set before the start, so they must appear among the initial lines and not as
    // changes.
    Sim({"gpi", "2", "high"});
    Sim({"can-link", "on"});
    // The count covers changes only: 14 initial lines and 2 changes make the 16 lines expected
    // below.
    const Child watch = Start_Watch({"--initial", "--count", "2", "--interval", "20ms"});
    ASSERT_TRUE(Wait_For_Lines(watch, READS_PER_POLL));
    Sim({"ignition", "off"});
    ASSERT_TRUE(Wait_For_Lines(watch, READS_PER_POLL + 1));
    Sim({"gpi", "8", "high"});
    // No signal is sent, so the second change alone has to end the watch.
    const Run_Result result = Finish_By_Itself(watch);
    EXPECT_EQ(result.status, 0) << result;

    std::vector<::testing::Matcher<std::string>> expected;
    for (const char *line : {"gpi 1 low", "gpi 2 high", "gpi 3 low", "gpi 4 low", "gpi 5 low", "gpi 6 low",
                             "gpi 7 low", "gpi 8 low", "mcu gpi 1 low", "mcu gpi 2 low", "panic clear",
                             "ignition on", "battery ok", "can link up", "ignition off", "gpi 8 high"})
        expected.push_back(MatchesRegex(std::string(STAMP) + "[+-][0-9]{2}:[0-9]{2} " + line));
    EXPECT_THAT(Lines(watch), ElementsAreArray(expected)) << result;
}

TEST_F(Watch_Test, RefusesIntervalsAndCountsItCannotKeep)
{
    // The intervals include one too short, 5ms, and one too long, 2h. "3x" checks that a number
    // with something after it is refused, and "yes" that --initial takes no value.
    for (const std::vector<std::string> &args :
         {std::vector<std::string>{"-i", "0"}, {"-i", "5ms"}, {"-i", "2h"}, {"-i", "fast"}, {"-c", "0"},
          {"-c", "-1"}, {"-c", "two"}, {"-c", "3x"}, {"--initial", "yes"}}) {
        std::vector<std::string> command = {"watch"};
        command.insert(command.end(), args.begin(), args.end());
        const Run_Result result = Run(command);
        EXPECT_EQ(result.status, 2) << ::testing::PrintToString(args) << result;
    }
    // Nothing was traced, so the arguments are judged before the board is touched.
    EXPECT_THAT(Trace(), IsEmpty());
}

TEST_F(Watch_Test, AWallClockStepBackLeavesTheMonotonicTimeRunningOn)
{
#ifndef QDX_FAKETIME_LIBRARY
    GTEST_SKIP() << "needs libfaketime";
#else
    const std::filesystem::path offset = folder_ / "clock-offset";
    std::ofstream(offset) << "+0\n";
    environment_["LD_PRELOAD"] = QDX_FAKETIME_LIBRARY;
    environment_["FAKETIME_TIMESTAMP_FILE"] = offset.string();
    // libfaketime otherwise caches the offset for a while; without the cache, the running watch
    // sees the file change at once.
    environment_["FAKETIME_NO_CACHE"] = "1";
    // Only the wall clock is to step back; with the monotonic clock faked too, the last comparison
    // would prove nothing.
    environment_["FAKETIME_DONT_FAKE_MONOTONIC"] = "1";
    // AddressSanitizer refuses to start when another library is loaded ahead of its runtime, as
    // LD_PRELOAD does here.
    environment_["ASAN_OPTIONS"] = "verify_asan_link_order=0";
    environment_["TZ"] = "UTC0";
    const Child watch = Start_Watch({"--json", "-i", "20ms"});
    Sim({"gpi", "1", "high"});
    // The first line must be stamped before the offset changes, or both would carry the
    // stepped-back time.
    ASSERT_TRUE(Wait_For_Lines(watch, 1));
    std::ofstream(offset) << "-3600\n"; // an hour back
    Sim({"gpi", "1", "low"});
    ASSERT_TRUE(Wait_For_Lines(watch, 2));
    kill(watch.pid, SIGTERM);
    const Run_Result result = Finish(watch);
    EXPECT_EQ(result.status, 0) << result;

    const std::regex times(R"re(\{"time":"([^"]+)","mono":([0-9.]+),)re");
    std::smatch first;
    std::smatch second;
    const auto lines = Lines(watch);
    ASSERT_TRUE(std::regex_search(lines.at(0), first, times)) << result;
    ASSERT_TRUE(std::regex_search(lines.at(1), second, times)) << result;
    // With the zone fixed to UTC, the stamps have the same width and run from year to millisecond,
    // so comparing them as text compares the times.
    EXPECT_GT(first[1].str(), second[1].str()) << "the wall clock did not step back";
    EXPECT_LT(std::stod(first[2].str()), std::stod(second[2].str()));
#endif
}

TEST_F(Watch_Test, ABoardThatStopsAnsweringEndsItWithTheCause)
{
    // Start_Watch() returns after a full poll, so the damage hits a watch that is already running,
    // not its start.
    const Child watch = Start_Watch({"-i", "20ms"});
    Damage_Board();
    const Run_Result result = Finish_By_Itself(watch);
    EXPECT_EQ(result.status, 1) << result;
    // The failed read is the library's error value, and the driver's fault
    // says why.
    EXPECT_THAT(result.err, ContainsRegex("qdx5100-io: lost the port driver while reading .+: lost a read of port .+: .+"));
    // A failed read must not be printed as a change of an input.
    EXPECT_THAT(result.out, IsEmpty());
}
