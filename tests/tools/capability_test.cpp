// A program started with the capability for the ports binds the driver and
// then holds no capability at all: qdx5100-io's keep-alive while it runs, and
// the utility once its window is up. Each is started the two ways a board
// system starts it: by root, and as an unprivileged user given CAP_SYS_RAWIO
// alone (as a service's AmbientCapabilities= does; setpriv here, so that
// LD_LIBRARY_PATH still picks the test's driver).
//
// Needs root, to start the programs with capabilities; skipped otherwise.
// The programs run from copies in a folder the unprivileged user can reach.
#include <gmock/gmock.h>

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <map>
#include <sstream>
#include <thread>

#include "tool_runner.h"

using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

const std::string NOBODY = "65534";
const std::string NONE = "0000000000000000";
const std::string SYS_RAWIO = "0000000000020000";

std::string Read(const fs::path &path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// CapInh, CapPrm, CapEff, CapBnd and CapAmb of `status`, the text of
// /proc/PID/status.
std::map<std::string, std::string> Capabilities(const std::string &status)
{
    std::map<std::string, std::string> sets;
    std::istringstream lines(status);
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("Cap", 0) == 0 && line.find(':') != std::string::npos)
            sets[line.substr(0, line.find(':'))] = line.substr(line.find_first_not_of(":\t ", line.find(':')));
    }
    return sets;
}

struct Launch {
    const char *name;
    std::vector<std::string> setpriv; // its arguments; none: started directly
    bool bounding_emptied;            // only with CAP_SETPCAP, as root has it
};

const Launch LAUNCHES[] = {
    {"by root", {}, true},
    {"as nobody with ambient CAP_SYS_RAWIO",
     {"--reuid=" + NOBODY, "--regid=" + NOBODY, "--clear-groups", "--inh-caps=+sys_rawio",
      "--ambient-caps=+sys_rawio", "--"},
     false},
};

} // namespace

class Capability_Test : public Tool_Test {
protected:
    void SetUp() override
    {
        if (geteuid() != 0)
            GTEST_SKIP() << "needs root to start programs with capabilities";
        Tool_Test::SetUp();
        // Copies of what the programs load, readable by everyone; the board
        // and its trace in a folder everyone may write.
        fs::permissions(folder_, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                     fs::perms::others_read | fs::perms::others_exec);
        Copy(QDX_IO_PROGRAM, "bin/qdx5100-io");
#ifdef QDX_UTILITY_PROGRAM
        Copy(QDX_UTILITY_PROGRAM, "bin/QDX5100_IO_Utility");
#endif
        Copy(QDX_LIBRARY_FILE, "lib/libQDX5100_IO.so.1");
        Copy(QDX_SIM_DRIVER_FILE, "sim/libinpoutx64.so");
        Copy(QDX_RECORDING_DRIVER_FILE, "recording/libinpoutx64.so");
        environment_["QT_QPA_PLATFORM"] = "offscreen";
    }

    void Copy(const fs::path &from, const std::string &to)
    {
        fs::create_directories((folder_ / to).parent_path());
        fs::copy_file(from, folder_ / to);
    }

    // The driver in `driver`, and a fresh board in a folder that everyone
    // may write.
    void Use_Driver(const std::string &driver)
    {
        environment_["LD_LIBRARY_PATH"] = (folder_ / driver).string() + ":" + (folder_ / "lib").string();
        const fs::path board = folder_ / ("board-" + std::to_string(++boards_));
        fs::create_directory(board);
        fs::permissions(board, fs::perms::all);
        trace_file_ = board / "trace";
        environment_["QDX5100_SIM_STATE"] = (board / "board.state").string();
        environment_["QDX5100_SIM_TRACE"] = trace_file_.string();
        environment_["QDX_RECORDING_TRACE"] = trace_file_.string();
    }

    Child Start_As(const Launch &launch, const std::string &program, const std::vector<std::string> &args)
    {
        if (launch.setpriv.empty())
            return Start_Program(program, args);
        std::vector<std::string> command = launch.setpriv;
        command.push_back(program);
        command.insert(command.end(), args.begin(), args.end());
        return Start_Program("/usr/bin/setpriv", command);
    }

    // Waits until `up` holds for the running child; false after 20 s.
    template <typename Condition> bool Wait_Until(const Child &child, Condition up)
    {
        const auto deadline = std::chrono::steady_clock::now() + 20s;
        while (std::chrono::steady_clock::now() < deadline) {
            if (up(child))
                return true;
            std::this_thread::sleep_for(20ms);
        }
        return false;
    }

    bool Traced(const std::string &line) const
    {
        for (const std::string &traced : Trace()) {
            if (traced.rfind(line, 0) == 0)
                return true;
        }
        return false;
    }

    // Starts `args` in each way, waits until `up`, and checks what the
    // process holds then.
    template <typename Condition>
    void Expect_No_Capability_Once_Up(const std::string &program, const std::vector<std::string> &args, Condition up)
    {
        for (const char *driver : {"sim", "recording"}) {
            for (const Launch &launch : LAUNCHES) {
                SCOPED_TRACE(std::string(driver) + ", started " + launch.name);
                Use_Driver(driver);
                const Child child = Start_As(launch, program, args);
                const bool came_up = Wait_Until(child, up);
                const std::string proc = "/proc/" + std::to_string(child.pid);
                const std::string status = Read(proc + "/status");
                // The kernel gives a non-dumpable process's /proc files to
                // root: no debugger of the user's can take over its grant.
                struct stat proc_owner {};
                stat((proc + "/status").c_str(), &proc_owner);
                kill(child.pid, SIGTERM);
                const Run_Result result = Finish(child);
                ASSERT_TRUE(came_up) << result << ::testing::PrintToString(Trace());

                const auto sets = Capabilities(status);
                EXPECT_EQ(sets.at("CapEff"), NONE);
                EXPECT_EQ(sets.at("CapPrm"), NONE);
                EXPECT_EQ(sets.at("CapInh"), NONE);
                EXPECT_EQ(sets.at("CapAmb"), NONE);
                EXPECT_EQ(proc_owner.st_uid, 0u);
                if (launch.bounding_emptied) {
                    EXPECT_EQ(sets.at("CapBnd"), NONE);
                }
            }
        }
    }

    int boards_ = 0;
};

// Without this, the other tests would prove nothing.
TEST_F(Capability_Test, EachLaunchGivesTheCapability)
{
    for (const Launch &launch : LAUNCHES) {
        SCOPED_TRACE(launch.name);
        const Run_Result result = Finish(Start_As(launch, "/bin/cat", {"/proc/self/status"}));
        ASSERT_EQ(result.status, 0) << result;
        const std::string effective = Capabilities(result.out).at("CapEff");
        EXPECT_NE(std::stoull(effective, nullptr, 16) & std::stoull(SYS_RAWIO, nullptr, 16), 0u) << effective;
    }
}

TEST_F(Capability_Test, KeepaliveHoldsNoneWhileItRuns)
{
    Expect_No_Capability_Once_Up((folder_ / "bin/qdx5100-io").string(),
                                 {"wdt", "keepalive", "--timeout", "32s", "--interval", "10s"},
                                 // The watchdog started with 32 s (code 5), and read back.
                                 [this](const Child &) { return Traced("R 0x0EE5 0x0015"); });
}

#ifdef QDX_UTILITY_PROGRAM
TEST_F(Capability_Test, UtilityHoldsNoneOnceItsWindowIsUp)
{
    Expect_No_Capability_Once_Up((folder_ / "bin/QDX5100_IO_Utility").string(), {}, [this](const Child &child) {
        // Qt's platform plugin is loaded, and the window has read the board.
        return Read("/proc/" + std::to_string(child.pid) + "/maps").find("libqoffscreen") != std::string::npos &&
               Traced("R ");
    });
}
#endif

TEST_F(Capability_Test, MetricsOfAnUnreachableBoardAreWrittenWithoutPrivilege)
{
    // No driver beside the library: the board cannot be reached. Root with
    // its capabilities could write into any folder; without them, not into
    // one that only its owner, another user, may write.
    environment_["LD_LIBRARY_PATH"] = (folder_ / "lib").string();
    const fs::path textfiles = folder_ / "textfile";
    fs::create_directory(textfiles);
    ASSERT_EQ(chown(textfiles.c_str(), 65534, 65534), 0);
    fs::permissions(textfiles, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                   fs::perms::others_read | fs::perms::others_exec);
    const Run_Result result = Run_Program((folder_ / "bin/qdx5100-io").string(),
                                          {"status", "--format", "openmetrics", "--output",
                                           (textfiles / "qdx5100.prom").string()});
    EXPECT_NE(result.status, 0) << result;
    EXPECT_THAT(result.err, ::testing::HasSubstr("Permission denied"));
    EXPECT_EQ(std::distance(fs::directory_iterator(textfiles), {}), 0);
}
