// The state file: its text, its location, and how damaged or unreadable
// files are met.
#ifdef _WIN32
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#else
#include <sys/stat.h>
#endif

#include <cstdint>
#include <filesystem>

#include "sim_fixture.h"
#include "state_text.h"

using namespace qdx;
using namespace qdx::sim;

namespace {

// Checks that a board survives the trip to text and back, that damaged text is refused with a
// message naming the fault, and that the state file is created, replaced and located by the right
// rules. The text tests call Format_State and Parse_State in memory. The BoardFileTest cases go
// through Board_File, then look at the raw file or parse it again. Those cases work on the
// fixture's state_ path, so the order of writes and checks within each one matters.
Board Busy_Board()
{
    Board board = Fresh_Board();
    // Multiplying the port number gives neighbouring registers different bytes, so a swapped pair
    // shows: port 0xED2 would get the low byte of 0x67BE, which is 0xBE.
    for (Port port : REGISTER_PORTS)
        board.reg(port) = static_cast<Byte>(port * 7);
    for (size_t i = 0; i < board.cmos.size(); ++i)
        board.cmos[i] = static_cast<Byte>(255 - i);
    board.cmos_index = 0x4F;
    board.input_decivolts = 137;
    board.commit_armed = true;
    board.committed = false;
    board.watchdog_restart = 1'700'000'000'123;
    board.watchdog_expired = 1'700'000'000'456;
    return board;
}

// Swaps the first occurrence of from. When it is absent the test is marked failed and the text
// comes back unchanged, so a change in the wording of Format_State shows here and not as a
// puzzling parse result.
std::string Replaced(std::string text, const std::string &from, const std::string &to)
{
    const size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    return at == std::string::npos ? text : text.replace(at, from.size(), to);
}

// Puts an environment variable back as it was when the test ends.
class Saved_Variable {
public:
    // Keeps the pointer itself, so the name must outlive the object; the callers pass string
    // literals.
    explicit Saved_Variable(const char *name) : name_(name)
    {
        const char *value = std::getenv(name);
        if (value)
            value_ = value;
        set_ = value != nullptr;
    }
    // Unsets what was not set before, since a variable that is set but empty is a different state.
    ~Saved_Variable() { set_ ? setenv(name_, value_.c_str(), 1) : unsetenv(name_); }

private:
    const char *name_;
    std::string value_;
    bool set_;
};

// Which file the path names now: a file put in its place has another.
std::uint64_t File_Identity(const std::string &path)
{
#ifdef _WIN32
    const HANDLE file = CreateFileA(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                    nullptr, OPEN_EXISTING, 0, nullptr);
    BY_HANDLE_FILE_INFORMATION about{};
    EXPECT_TRUE(file != INVALID_HANDLE_VALUE && GetFileInformationByHandle(file, &about)) << path;
    CloseHandle(file);
    return std::uint64_t{about.nFileIndexHigh} << 32 | about.nFileIndexLow;
#else
    struct stat about {};
    EXPECT_EQ(stat(path.c_str(), &about), 0) << path;
    // An inode number is unique within one file system at a time. Writing into the same file keeps
    // it, while renaming another file over the path changes it.
    return about.st_ino;
#endif
}

} // namespace

TEST(StateText, HoldsEveryPartOfTheBoard)
{
    const Board board = Busy_Board();
    Board parsed;
    std::string error;
    ASSERT_TRUE(Parse_State(Format_State(board), parsed, error)) << error;
    EXPECT_EQ(parsed, board);
}

TEST(StateText, RejectsDamageNamingTheLine)
{
    const std::string good = Format_State(Fresh_Board());
    struct Damage {
        std::string text;
        std::string message;
    };
    // The edited entries start from a good text, so the one edit is what the parser must object
    // to. 60.1 V is one step over the 60.0 limit, 0x100 is one over the largest byte, and twenty
    // nines do not fit in 64 bits.
    const Damage damages[] = {
        {"", "'format' is missing"},
        {"\x7f" "ELF\x02\x01\x01", "'format' is missing"},
        {Replaced(good, "format 1", "format 2"), "format 2 is not supported"},
        {Replaced(good, "reg.0xED2 0x00", "reg.0xED2 0x100"), "line 5: bad value '0x100' for 'reg.0xED2'"},
        {Replaced(good, "reg.0xED2 0x00", "reg.0xED2 high"), "bad value 'high'"},
        {Replaced(good, "reg.0xED2 0x00\n", ""), "'reg.0xED2' is missing"},
        {Replaced(good, "committed 1", "committed 1\ncommitted 0"), "'committed' appears twice"},
        {Replaced(good, "committed 1", "committed 2"), "bad value '2' for 'committed'"},
        {good + "colour blue\n", "unknown key 'colour'"},
        {Replaced(good, "cmos.0x70 00", "cmos.0x70"), "for 'cmos.0x70'"},
        {Replaced(good, "cmos.index 0x00", "cmos.index 0x80"), "for 'cmos.index'"},
        {Replaced(good, "input-voltage 12.0", "input-voltage 60.1"), "for 'input-voltage'"},
        {Replaced(good, "watchdog.restart-ms 0", "watchdog.restart-ms -5"), "for 'watchdog.restart-ms'"},
        // Times whose sums would overflow, up to the largest the file can hold.
        {Replaced(good, "watchdog.restart-ms 0", "watchdog.restart-ms 9223372036854775807"),
         "for 'watchdog.restart-ms'"},
        {Replaced(good, "watchdog.restart-ms 0", "watchdog.restart-ms 253402300800000"), "for 'watchdog.restart-ms'"},
        {Replaced(good, "watchdog.expired-ms 0", "watchdog.expired-ms 9223372036854775807"),
         "for 'watchdog.expired-ms'"},
        {Replaced(good, "watchdog.restart-ms 0", "watchdog.restart-ms 99999999999999999999"),
         "for 'watchdog.restart-ms'"},
        {good.substr(0, good.size() / 2), ""},
    };
    for (const Damage &damage : damages) {
        Board board;
        std::string error;
        EXPECT_FALSE(Parse_State(damage.text, board, error)) << damage.message;
        EXPECT_NE(error.find(damage.message), std::string::npos) << error;
    }
}

// The simulator reads back whatever it writes, even at the ends of its
// clock, and its arithmetic on such a board stays in range (UBSan checks).
TEST(StateText, BoardsAtTheEndsOfTheClockReadBack)
{
    for (Millis now : {Millis{0}, LATEST_TIME}) {
        SCOPED_TRACE(now);
        Board board = Fresh_Board();
        Write_Port(board, REG_WDT, 0x1F, now); // enabled, the longest time-out
        Read_Port(board, REG_WDT, now);
        Write_Port(board, REG_WDT, 0x10, LATEST_TIME); // the shortest
        // Changing the time-out of a running watchdog leaves its start alone. Started at 0 it has
        // 0 + 1000 - LATEST_TIME ms left, far below zero; started at LATEST_TIME it has 1000 ms
        // left.
        EXPECT_EQ(Watchdog(board, LATEST_TIME).left, now == 0 ? -LATEST_TIME + 1000 : 1000);
        Board parsed;
        std::string error;
        ASSERT_TRUE(Parse_State(Format_State(board), parsed, error)) << error;
        EXPECT_EQ(parsed, board);
    }
}

TEST(StateText, VoltsTakeAtMostOneDecimal)
{
    const std::pair<const char *, int> good[] = {{"13.5", 135}, {"12", 120}, {"0", 0}, {"0.5", 5}, {"60.0", 600}};
    for (const auto &[text, decivolts] : good) {
        int parsed = -1;
        EXPECT_TRUE(Parse_Decivolts(text, parsed)) << text;
        EXPECT_EQ(parsed, decivolts) << text;
        EXPECT_EQ(Format_Decivolts(decivolts), decivolts == 120 ? "12.0" : decivolts == 0 ? "0.0" : text);
    }
    // A second decimal is refused, not rounded, and so are a sign, an exponent, a leading space, a
    // comma and a dot without digits on both sides.
    for (const char *bad : {"", ".", "13.", ".5", "13.55", "-1", "+1", "1e2", "abc", " 13", "12345", "1,5"}) {
        int parsed = 0;
        EXPECT_FALSE(Parse_Decivolts(bad, parsed)) << bad;
    }
}

using BoardFileTest = SimBoardTest;

TEST_F(BoardFileTest, MissingFileIsCreatedWithAFreshBoard)
{
    Board seen;
    std::string error;
    ASSERT_TRUE(Board_File(state_).Access([&](Board &board) { seen = board; }, error)) << error;
    EXPECT_EQ(seen, Fresh_Board());
    Board stored;
    ASSERT_TRUE(Parse_State(Read_State(), stored, error)) << error;
    EXPECT_EQ(stored, Fresh_Board());
}

TEST_F(BoardFileTest, IsRewrittenOnlyWhenTheBoardChanges)
{
    // Does nothing but create the file, so that there is an identity to compare with.
    Change_Board([](Board &) {});
    const std::uint64_t created = File_Identity(state_);
    Change_Board([](Board &board) { Read_Port(board, REG_GPI, 0); });
    EXPECT_EQ(File_Identity(state_), created);
    Change_Board([](Board &board) { Write_Port(board, REG_GPO, 0x04, 0); });
    // A changed board arrives as a new file put in place of the old, not as a write into it.
    EXPECT_NE(File_Identity(state_), created);
    EXPECT_EQ(Stored_Board().reg(REG_GPO), 0x04);
}

TEST_F(BoardFileTest, DamagedFileIsReportedAndLeftAsItWas)
{
    const std::string damaged = "format 1\nreg.0xED1 0x00\n";
    Write_State(damaged);
    bool ran = false;
    std::string error;
    // Parsing fails before the callback is reached, so no code works on a half-read board and
    // nothing is written back.
    EXPECT_FALSE(Board_File(state_).Access([&](Board &) { ran = true; }, error));
    EXPECT_FALSE(ran);
    EXPECT_EQ(error, state_ + ": damaged board state: 'reg.0xED2' is missing; "
                              "'qdx5100-sim reset --force' replaces it with a fresh board");
    EXPECT_EQ(Read_State(), damaged);
}

TEST_F(BoardFileTest, UnreadableFileIsReported)
{
    std::filesystem::create_directory(state_);
    std::string error;
    EXPECT_FALSE(Board_File(state_).Access([](Board &) {}, error));
    EXPECT_NE(error.find(state_ + " is a folder, not a board state file"), std::string::npos) << error;

    std::string elsewhere_error;
    // Missing folders on a path given outright are an error, unlike those of the default location,
    // which are made on first use.
    const std::string elsewhere = folder_ + "/no/such/folder/board.state";
    EXPECT_FALSE(Board_File(elsewhere).Access([](Board &) {}, elsewhere_error));
    EXPECT_NE(elsewhere_error.find(folder_ + "/no/such/folder"), std::string::npos) << elsewhere_error;
}

TEST_F(BoardFileTest, ResetReplacesOnlyABoardStateAndWhenForcedADamagedOne)
{
    struct Case {
        std::string text;
        bool plain; // replaced by a plain reset
        bool forced;
    };
    // A plain reset needs text that parses as a whole. Force also takes damaged text that still
    // opens with the format line, but a foreign file is refused even then.
    const Case cases[] = {
        {Format_State(Busy_Board()), true, true},
        {"format 1\nreg.0xED1 0x00\n", false, true},
        {"", false, true}, // cut short
        {"not a board\n", false, false},
        {"\x7f" "ELF\x02\x01\x01", false, false},
    };
    for (const Case &c : cases) {
        for (bool force : {false, true}) {
            SCOPED_TRACE(testing::Message() << c.text << " force " << force);
            // Written anew for each round, since a reset that worked leaves a fresh board behind.
            Write_State(c.text);
            std::string error;
            const bool replaced = force ? c.forced : c.plain;
            EXPECT_EQ(Board_File(state_).Reset(force, error), replaced) << error;
            if (replaced)
                EXPECT_EQ(Stored_Board(), Fresh_Board());
            else
                EXPECT_EQ(Read_State(), c.text);
        }
    }
}

#ifndef _WIN32
TEST_F(BoardFileTest, LocationFollowsTheEnvironment)
{
    const Saved_Variable home_before("HOME"), state_home_before("XDG_STATE_HOME");
    // Lies inside the test's own folder, so the default location made below does not touch the
    // user's files.
    const std::string home = folder_ + "/home";
    setenv("HOME", home.c_str(), 1);
    struct Case {
        const char *state;
        const char *state_home;
        std::string path;
    };
    // QDX5100_SIM_STATE wins over XDG_STATE_HOME, which wins over HOME. A relative XDG_STATE_HOME
    // is passed over; nullptr means the variable is unset. The last entry must keep both unset, as
    // the check after the loop relies on the default location it leaves.
    const Case cases[] = {
        {"/run/board.state", "/xdg", "/run/board.state"},
        {"", "/xdg", "/xdg/qdx5100-sim/board.state"},
        {nullptr, "/xdg", "/xdg/qdx5100-sim/board.state"},
        {nullptr, "relative", home + "/.local/state/qdx5100-sim/board.state"},
        {nullptr, nullptr, home + "/.local/state/qdx5100-sim/board.state"},
    };
    for (const Case &c : cases) {
        c.state ? setenv("QDX5100_SIM_STATE", c.state, 1) : unsetenv("QDX5100_SIM_STATE");
        c.state_home ? setenv("XDG_STATE_HOME", c.state_home, 1) : unsetenv("XDG_STATE_HOME");
        EXPECT_EQ(Board_File::From_Environment().path(), c.path);
    }

    // The default folder is made on first use.
    std::string error;
    // Nothing has made the home folder yet, so Access has to make each level down to qdx5100-sim.
    EXPECT_TRUE(Board_File::From_Environment().Access([](Board &) {}, error)) << error;
    EXPECT_TRUE(std::filesystem::is_regular_file(home + "/.local/state/qdx5100-sim/board.state"));
}
#else
TEST_F(BoardFileTest, LocationFollowsTheEnvironment)
{
    const Saved_Variable local_before("LOCALAPPDATA");
    const std::string local = folder_ + "\\Local";
    setenv("LOCALAPPDATA", local.c_str(), 1);
    struct Case {
        const char *state;
        std::string path;
    };
    // Here LOCALAPPDATA is the one fallback, and the last entry again leaves the default location
    // in force for the check after the loop.
    const Case cases[] = {
        {"D:\\boards\\board.state", "D:\\boards\\board.state"},
        {"", local + "\\qdx5100-sim\\board.state"},
        {nullptr, local + "\\qdx5100-sim\\board.state"},
    };
    for (const Case &c : cases) {
        c.state ? setenv("QDX5100_SIM_STATE", c.state, 1) : unsetenv("QDX5100_SIM_STATE");
        EXPECT_EQ(Board_File::From_Environment().path(), c.path);
    }

    // The default folder is made on first use.
    std::string error;
    EXPECT_TRUE(Board_File::From_Environment().Access([](Board &) {}, error)) << error;
    EXPECT_TRUE(std::filesystem::is_regular_file(local + "\\qdx5100-sim\\board.state"));
}
#endif
