// qdx5100-io panic wait on the simulated board: every press of the event
// button comes out once, including one made before it started, and the
// README's alert script built on it reports them all.
#include <gmock/gmock.h>

#include <signal.h>
#include <sys/stat.h>

#include <fstream>
#include <regex>
#include <sstream>
#include <thread>

#include "sim_board.h"

using namespace std::chrono_literals;
using ::testing::ContainsRegex;
using ::testing::Each;
using ::testing::IsEmpty;
using ::testing::MatchesRegex;
using ::testing::SizeIs;

namespace {

// Local time to the millisecond with a numeric UTC offset; a "Z" would not match. It has no
// anchors, so it can be put into longer patterns.
const char STAMP[] = "[0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9]{2}:[0-9]{2}:[0-9]{2}\\.[0-9]{3}[+-][0-9]{2}:[0-9]{2}";

std::string Read_File(const std::filesystem::path &path)
{
    // A file that does not exist yet gives "", which lets the alerts be polled before the first
    // one is written.
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

void Write_Program(const std::filesystem::path &path, const std::string &text)
{
    std::ofstream(path) << text;
    std::filesystem::permissions(path, std::filesystem::perms::owner_all);
}

// The README's shell block that contains `marker`.
std::string Readme_Script(const std::string &marker)
{
    const std::string readme = Read_File(QDX_README);
    // The group holds the block without its fences. It stops at any backtick, so a script that
    // uses one would not be found.
    const std::regex block("```sh\n([^`]*)```");
    for (auto match = std::sregex_iterator(readme.begin(), readme.end(), block); match != std::sregex_iterator();
         ++match) {
        if ((*match)[1].str().find(marker) != std::string::npos)
            return (*match)[1].str();
    }
    return "";
}

} // namespace

class Panic_Wait_Test : public Sim_Board {
protected:
    // Presses the button `count` times, `apart` from each other.
    void Press(int count, std::chrono::milliseconds apart)
    {
        for (int i = 0; i < count; ++i) {
            // The pause comes before each press, so the first one also keeps its distance from
            // what the caller did last.
            std::this_thread::sleep_for(apart);
            Sim({"press"});
        }
    }
};

TEST_F(Panic_Wait_Test, TheReadmeAlertReportsEveryPressAndOneMadeBeforeItStarted)
{
    const std::string script = Readme_Script("panic-alert");
    ASSERT_THAT(script, ::testing::HasSubstr("qdx5100-io panic wait"));
    // The script as written, with qdx5100-io from this build and a curl that
    // only records what it would send.
    const std::filesystem::path bin = folder_ / "bin";
    std::filesystem::create_directory(bin);
    std::filesystem::create_symlink(QDX_IO_PROGRAM, bin / "qdx5100-io");
    const std::filesystem::path alerts = folder_ / "alerts";
    Write_Program(bin / "curl", "#!/bin/sh\necho \"$*\" >> '" + alerts.string() + "'\n");
    Write_Program(folder_ / "panic-alert", script);
    // The test's folder comes first, so the script finds this build and the recording curl before
    // any installed ones; the system folders still supply the other commands.
    environment_["PATH"] = bin.string() + ":/usr/bin:/bin";

    Sim({"press"});
    const Child alert = Start_Program("/bin/sh", {(folder_ / "panic-alert").string()});
    // Waits until the early press has been taken and cleared. The board shows a recorded state and
    // not a number of presses, so another press before that could merge with the first.
    ASSERT_TRUE(Wait_For([&] { return Show().find("PANIC recorded") == std::string::npos; }))
        << "the press before the start was not taken";
    Press(20, 300ms);
    const auto reported = [&] {
        std::vector<std::string> lines;
        std::istringstream in(Read_File(alerts));
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        return lines;
    };
    EXPECT_TRUE(Wait_For([&] { return reported().size() >= 21; }));
    std::this_thread::sleep_for(300ms); // nothing more comes
    // The negative pid signals the process group, to reach what the shell has started. The second
    // call reaches the shell itself even if it leads no group.
    kill(-alert.pid, SIGTERM);
    kill(alert.pid, SIGTERM);
    Finish(alert);
    // One press before the start and 20 after it. Fewer means a press was lost, more that one was
    // reported twice.
    EXPECT_THAT(reported(), SizeIs(21));
    EXPECT_THAT(reported(), Each(ContainsRegex(std::string("time=") + STAMP + " https://")));
}

TEST_F(Panic_Wait_Test, EachPressOnceAndTheCountEndsIt)
{
    const struct {
        std::vector<std::string> args;
        const char *line;
    } cases[] = {
        {{"--count", "4", "-i", "20ms"}, "panic recorded"},
        {{"--json", "--count", "4", "-i", "20ms"}, R"(\{"time":"TIME","mono":[0-9]+\.[0-9]{3},"panic":"recorded"\})"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.args));
        Sim({"reset"});
        Sim({"press"}); // before the start
        std::vector<std::string> args = {"panic", "wait"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const Child wait = Start(args);
        // The first line shows that the early press was taken, so the three that follow are
        // separate and make up the count of 4 at which the command ends by itself, without a
        // signal.
        ASSERT_TRUE(Wait_For_Lines(wait, 1));
        Press(3, 100ms);
        const Run_Result result = Finish_By_Itself(wait);
        EXPECT_EQ(result.status, 0) << result;
        // The JSON pattern has the stamp inside it, at the placeholder TIME; the text line starts
        // with it.
        std::string line = c.line;
        if (line.find("TIME") != std::string::npos)
            line.replace(line.find("TIME"), 4, STAMP);
        else
            line = std::string(STAMP) + " " + line;
        EXPECT_THAT(Lines(wait), ::testing::ElementsAre(MatchesRegex(line), MatchesRegex(line), MatchesRegex(line),
                                                        MatchesRegex(line)))
            << result;
        // The press that completes the count is cleared too, so a later run would not report it
        // again.
        EXPECT_THAT(Show(), ::testing::HasSubstr("PANIC clear"));
    }
}
