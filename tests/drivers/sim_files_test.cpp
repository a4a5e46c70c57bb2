// What the simulated board does with state paths that are not a plain board
// in a plain folder: links, FIFOs, devices, other text, write-protected
// files, read-only or full folders, another user's lock, a group's folder.
// Each case runs the tools as users do and checks what they say and what is
// left on disk.
#include <grp.h>
#include <pwd.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>

#include "child_process.h"
#include "sim_fixture.h"
#include "state_text.h"

using namespace qdx;
using namespace qdx::sim;
namespace fs = std::filesystem;

namespace {

bool Is_Root() { return geteuid() == 0; }

// Every entry of a folder with its kind, mode and contents: what a test
// compares before and after.
std::map<std::string, std::string> Snapshot(const std::string &folder, const std::string &prefix)
{
    std::map<std::string, std::string> entries;
    for (const fs::directory_entry &entry : fs::directory_iterator(folder)) {
        if (entry.path().filename().string().rfind(prefix, 0) != 0)
            continue;
        struct stat about {};
        lstat(entry.path().c_str(), &about);
        std::string what = std::to_string(about.st_mode) + " " + std::to_string(about.st_uid) + " ";
        if (S_ISLNK(about.st_mode)) {
            what += "-> " + fs::read_symlink(entry.path()).string();
        } else if (S_ISREG(about.st_mode)) {
            std::ifstream file(entry.path(), std::ios::binary);
            std::ostringstream text;
            text << file.rdbuf();
            what += text.str();
        }
        entries[entry.path().filename().string()] = what;
    }
    return entries;
}

// `setpriv` arguments that run a command as the user nobody.
std::vector<std::string> As_Nobody()
{
    return {"setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups", "--"};
}

Child_Result Run_As(const std::vector<std::string> &as, std::vector<std::string> command)
{
    command.insert(command.begin(), as.begin(), as.end());
    if (!as.empty())
        command[0] = "/usr/bin/" + command[0];
    return Run_Child(command);
}

// Whether another user may run the tools from where they were built (not
// from a private home folder, say).
bool Nobody_Can_Run_The_Tools()
{
    return Is_Root() && Run_As(As_Nobody(), {SIM_TOOL, "--version"}).status == 0;
}

class SimFilesTest : public SimBoardTest {
public:
    void TearDown() override
    {
        if (!mounted_.empty())
            umount2(mounted_.c_str(), MNT_DETACH);
        SimBoardTest::TearDown();
    }

    // A small tmpfs at `folder`; false when this process may not mount.
    bool Mount_Tmpfs(const std::string &folder, const char *options)
    {
        fs::create_directory(folder);
        if (!Is_Root() || mount("tmpfs", folder.c_str(), "tmpfs", 0, options) != 0)
            return false;
        mounted_ = folder;
        return true;
    }

    void Use_State(const std::string &path)
    {
        state_ = path;
        setenv("QDX5100_SIM_STATE", state_.c_str(), 1);
    }

    void Write_Board(const std::string &path) const
    {
        std::ofstream(path, std::ios::binary) << Format_State(Fresh_Board());
    }

    std::string mounted_;
};

// The state path of a case, and the entries to compare: those of `folder`
// whose names start with `prefix`.
struct Made {
    std::string state; // empty when the case cannot be made here
    std::string folder;
    std::string prefix;
};

struct Path_Case {
    const char *name;
    std::function<Made(SimFilesTest &, const std::string &folder)> make;
    std::string cause;   // in every refusal, "FOLDER" standing for the test's folder
    bool readable;       // 'show' still works: only changes are refused
    bool as_nobody = false;
};

void PrintTo(const Path_Case &c, std::ostream *out) { *out << c.name; }

void Replace_All(std::string &text, const std::string &from, const std::string &to)
{
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
}

} // namespace

class SimPathTest : public SimFilesTest, public ::testing::WithParamInterface<Path_Case> {};

// Every command refuses with the cause and leaves every file as it was; only
// reading a board that exists may still work.
TEST_P(SimPathTest, RefusesWithTheCauseAndLeavesEveryFile)
{
    const Path_Case &c = GetParam();
    if (c.as_nobody && !Nobody_Can_Run_The_Tools())
        GTEST_SKIP() << "runs the tools as another user: needs root, and a build folder others may enter";
    const Made made = c.make(*this, folder_);
    if (made.state.empty())
        GTEST_SKIP() << "needs root, allowed to mount a tmpfs";
    Use_State(made.state);
    std::string cause = c.cause;
    Replace_All(cause, "FOLDER", folder_);
    const auto before = Snapshot(made.folder, made.prefix);
    const std::vector<std::string> as = c.as_nobody ? As_Nobody() : std::vector<std::string>{};

    struct Command {
        std::vector<std::string> args;
        bool changes;
    };
    const Command commands[] = {
        {{SIM_TOOL, "show"}, false},
        {{SIM_TOOL, "gpi", "1", "high"}, true},
        {{SIM_TOOL, "reset"}, true},
        {{SIM_TOOL, "reset", "--force"}, true},
#ifdef QDX_IO_PROGRAM
        {{QDX_IO_PROGRAM, "gpo", "set", "3", "high"}, true},
        {{QDX_IO_PROGRAM, "status"}, true}, // the driver opens only where a change could be stored
#endif
        {{SIM_CLIENT, "set-gpo", "3", "1"}, true},
    };
    for (const Command &command : commands) {
        SCOPED_TRACE(testing::PrintToString(command.args));
        const Child_Result result = Run_As(as, command.args);
        if (c.readable && !command.changes) {
            EXPECT_EQ(result.status, 0) << result.err;
            continue;
        }
        EXPECT_EQ(result.status, 1);
        EXPECT_NE(result.err.find(cause), std::string::npos) << result.err;
        EXPECT_EQ(result.err.find("reset"), std::string::npos) << "reset would not help:\n" << result.err;
        EXPECT_EQ(result.err.find("CAP_SYS_RAWIO"), std::string::npos) << result.err;
    }
    EXPECT_EQ(Snapshot(made.folder, made.prefix), before);
}

INSTANTIATE_TEST_SUITE_P(
    Paths, SimPathTest,
    ::testing::Values(
        Path_Case{"TextFile",
                  [](SimFilesTest &, const std::string &folder) {
                      std::ofstream(folder + "/notes.txt") << "milk\neggs\n";
                      return Made{folder + "/notes.txt", folder, ""};
                  },
                  "FOLDER/notes.txt: not a board state file ('format' is missing); it is left alone", false},
        Path_Case{"Fifo",
                  [](SimFilesTest &, const std::string &folder) {
                      mkfifo((folder + "/board.state").c_str(), 0644);
                      return Made{folder + "/board.state", folder, ""};
                  },
                  "FOLDER/board.state is a FIFO, not a board state file", false},
        Path_Case{"Folder",
                  [](SimFilesTest &, const std::string &folder) {
                      fs::create_directory(folder + "/board.state");
                      return Made{folder + "/board.state", folder, ""};
                  },
                  "FOLDER/board.state is a folder, not a board state file", false},
        Path_Case{"Device",
                  [](SimFilesTest &, const std::string &) { return Made{"/dev/null", "/dev", "null"}; },
                  "/dev/null is a character device, not a board state file", false},
        Path_Case{"NewFileInDev",
                  [](SimFilesTest &, const std::string &) {
                      return Made{"/dev/qdx5100-sim-test.state", "/dev", "qdx5100"};
                  },
                  "/dev/qdx5100-sim-test.state is in /dev, where no board state is kept", false},
        Path_Case{"LinkedLock",
                  [](SimFilesTest &test, const std::string &folder) {
                      test.Write_Board(folder + "/board.state");
                      fs::create_directory(folder + "/victim");
                      fs::create_symlink(folder + "/victim/created", folder + "/board.state.lock");
                      return Made{folder + "/board.state", folder, ""};
                  },
                  "FOLDER/board.state.lock is a symbolic link, not a lock file", false},
        Path_Case{"WriteProtectedState",
                  [](SimFilesTest &test, const std::string &folder) {
                      test.Write_Board(folder + "/board.state");
                      std::ofstream(folder + "/board.state.lock");
                      chmod((folder + "/board.state").c_str(), 0444);
                      return Made{folder + "/board.state", folder, ""};
                  },
                  "FOLDER/board.state is write-protected (owner ", true},
        Path_Case{"ReadOnlyFolder",
                  [](SimFilesTest &test, const std::string &folder) {
                      const std::string mount = folder + "/ro";
                      if (!test.Mount_Tmpfs(mount, "size=64k"))
                          return Made{};
                      test.Write_Board(mount + "/board.state");
                      std::ofstream(mount + "/board.state.lock");
                      if (::mount(nullptr, mount.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) != 0)
                          return Made{};
                      return Made{mount + "/board.state", mount, ""};
                  },
                  "cannot write the board to FOLDER/ro: Read-only file system", true},
        Path_Case{"FullDisk",
                  [](SimFilesTest &test, const std::string &folder) {
                      const std::string mount = folder + "/full";
                      if (!test.Mount_Tmpfs(mount, "size=64k"))
                          return Made{};
                      test.Write_Board(mount + "/board.state");
                      std::ofstream(mount + "/board.state.lock");
                      std::ofstream fill(mount + "/fill", std::ios::binary);
                      const std::string block(4096, 'x');
                      for (int i = 0; i < 64 && fill.write(block.data(), block.size()).flush(); ++i) {
                      }
                      return Made{mount + "/board.state", mount, ""};
                  },
                  "cannot write the board to FOLDER/full: No space left on device", true},
        Path_Case{"LockOfAnotherUser",
                  [](SimFilesTest &test, const std::string &folder) {
                      chmod(folder.c_str(), 0755);
                      test.Write_Board(folder + "/board.state");
                      std::ofstream(folder + "/board.state.lock");
                      chmod((folder + "/board.state.lock").c_str(), 0600);
                      return Made{folder + "/board.state", folder, ""};
                  },
                  "cannot open the lock file FOLDER/board.state.lock: Permission denied (owner root, mode 0600)",
                  false, true}),
    [](const auto &info) { return std::string(info.param.name); });

// A link to the state is the same board as its target, with one lock beside
// the target; the link stays a link.
TEST_F(SimFilesTest, LinkedStateIsTheBoardItPointsTo)
{
    const std::string target = folder_ + "/boards/bench.state";
    fs::create_directory(folder_ + "/boards");
    fs::create_symlink("boards/bench.state", folder_ + "/board.state");
    const Child_Result set = Run_Child({SIM_TOOL, "gpi", "2", "high"}); // through the link, creating the target
    ASSERT_EQ(set.status, 0) << set.err;
    const Child_Result client = Run_Child({SIM_CLIENT, "set-gpo", "4", "1"});
    ASSERT_EQ(client.status, 0) << client.err;

    EXPECT_TRUE(fs::is_symlink(folder_ + "/board.state"));
    EXPECT_FALSE(fs::exists(folder_ + "/board.state.lock"));
    EXPECT_TRUE(fs::is_regular_file(target + ".lock"));
    Use_State(target);
    EXPECT_EQ(Stored_Board().reg(REG_GPI), 0x02);
    EXPECT_EQ(Stored_Board().reg(REG_GPO), 0x08);
}

// The old fixed name of the temporary file, planted as a link, is neither
// followed nor replaced.
TEST_F(SimFilesTest, PlantedTemporaryAndTraceLinksAreNotFollowed)
{
    fs::create_directory(folder_ + "/victim");
    fs::create_symlink(folder_ + "/victim/tmp", state_ + ".tmp");
    fs::create_symlink(folder_ + "/victim/trace", folder_ + "/trace");
    setenv("QDX5100_SIM_TRACE", (folder_ + "/trace").c_str(), 1);
    const Child_Result client = Run_Child({SIM_CLIENT, "set-gpo", "1", "1"});
    unsetenv("QDX5100_SIM_TRACE");
    EXPECT_EQ(client.status, 0);
    EXPECT_EQ(client.err, "qdx5100 simulated board: no trace: " + folder_ + "/trace is a symbolic link\n");
    EXPECT_TRUE(fs::is_empty(folder_ + "/victim"));
    EXPECT_TRUE(fs::is_symlink(state_ + ".tmp"));
    EXPECT_EQ(Stored_Board().reg(REG_GPO), 0x01);
}

// With umask 002 in a setgid group folder, every file of the board is the
// group's to change: another member changes the board made by the first.
TEST_F(SimFilesTest, GroupSharesABoardInASetgidFolder)
{
    if (!Nobody_Can_Run_The_Tools())
        GTEST_SKIP() << "runs the tools as another user: needs root, and a build folder others may enter";
    const group *nogroup = getgrnam("nogroup");
    ASSERT_NE(nogroup, nullptr);
    chmod(folder_.c_str(), 0755);
    const std::string team = folder_ + "/team";
    fs::create_directory(team);
    ASSERT_EQ(chown(team.c_str(), 0, nogroup->gr_gid), 0);
    ASSERT_EQ(chmod(team.c_str(), 02775), 0);
    Use_State(team + "/board.state");

    const mode_t before = umask(002);
    const Child_Result first = Run_Child({SIM_TOOL, "gpi", "1", "high"});
    const Child_Result second = Run_As(As_Nobody(), {SIM_TOOL, "gpi", "2", "high"});
    umask(before);
    EXPECT_EQ(first.status, 0) << first.err;
    EXPECT_EQ(second.status, 0) << second.err;
    for (const char *name : {"/board.state", "/board.state.lock"}) {
        struct stat about {};
        ASSERT_EQ(stat((team + name).c_str(), &about), 0) << name;
        EXPECT_EQ(about.st_mode & 07777, 0664u) << name;
        EXPECT_EQ(about.st_gid, nogroup->gr_gid) << name;
    }
    EXPECT_EQ(Stored_Board().reg(REG_GPI), 0x03);
}
