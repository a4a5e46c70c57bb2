// Programs sharing one simulated board through the library at the same
// time, each owning a field of a shared register or CMOS byte: the board
// lock keeps every export's sequence whole.
#ifndef _WIN32
#include <signal.h>
#include <unistd.h>
#endif

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "QDX5100_IO.h"
#include "child_process.h"
#include "port_driver.h"
#include "sim_fixture.h"

using namespace qdx;
using namespace qdx::sim;

namespace {

using Argv = std::vector<std::string>;

// Runs the owners at once; every one must exit 0.
void Run_Owners(const std::vector<Argv> &owners)
{
    std::vector<Child> children;
    for (const Argv &owner : owners)
        children.push_back(Start_Child(owner));
    for (size_t i = 0; i < children.size(); ++i)
        EXPECT_EQ(Wait_Child(children[i]), 0) << owners[i][1] << " " << owners[i][2];
}

// The accesses of a trace file to one port, as "W 0x0EE9 0x00AA" lines.
std::vector<std::string> Lines_Of_Port(const std::string &trace, Port port)
{
    char wanted[16];
    std::snprintf(wanted, sizeof wanted, " 0x%04X ", port);
    std::vector<std::string> lines;
    std::istringstream text(trace);
    for (std::string line; std::getline(text, line);)
        if (line.find(wanted) != std::string::npos)
            lines.push_back(line);
    return lines;
}

} // namespace

class SimSharingTest : public SimBoardTest {
protected:
    void SetUp() override
    {
        SimBoardTest::SetUp();
        trace_ = folder_ + "/accesses.trace";
        Library_Release();
    }
    void TearDown() override
    {
        Library_Release();
        unsetenv("QDX5100_SIM_TRACE");
        SimBoardTest::TearDown();
    }

    std::string Trace() const
    {
        std::ifstream file(trace_, std::ios::binary);
        std::ostringstream text;
        text << file.rdbuf();
        return text.str();
    }

    // Waits until the trace holds `line`; false after 20 s.
    bool Wait_For_Trace(const std::string &line) const
    {
        for (int i = 0; i < 20000; ++i) {
            if (Trace().find(line) != std::string::npos)
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return false;
    }

    std::string trace_;
};

TEST_F(SimSharingTest, OwnersOfOneRegisterEachLoseNothing)
{
    for (const char *command : {"toggle-gpo", "toggle-dir"}) {
        SCOPED_TRACE(command);
        Run_Owners({{SIM_CLIENT, command, "1", "300"},
                    {SIM_CLIENT, command, "2", "300"},
                    {SIM_CLIENT, command, "3", "300"},
                    {SIM_CLIENT, command, "4", "300"}});
    }
    EXPECT_EQ(Stored_Board().reg(REG_GPO), 0x0F);
    EXPECT_EQ(Stored_Board().reg(REG_GPIO_DIR), 0x0F);
}

TEST_F(SimSharingTest, CMOSSettersBesideAModeReaderLoseNothingAndTouchNoOtherByte)
{
    // The mode reader selects a CMOS byte of its own between the others'
    // selects and writes: without the lock their writes land in its byte.
    Change_Board([](Board &board) { Set_Voltage_Mode(board, 2); });
    const Board before = Stored_Board();
    Run_Owners({{SIM_CLIENT, "threshold", "302"},
                {SIM_CLIENT, "delay-on", "3"},
                {SIM_CLIENT, "delay-off", "3"},
                {SIM_CLIENT, "mode", "2", "400"}});
    Board expected = before;
    expected.cmos[CMOS_VOLTAGE] = static_cast<Byte>(VOLTAGE_MODE.put(0, 2) | VOLTAGE_THRESHOLD.put(0, 301 % 4));
    // Each delay's last round: disabled, code 2.
    expected.cmos[CMOS_DELAY] = static_cast<Byte>(DELAY_ON_CODE.put(0, 2) | DELAY_OFF_CODE.put(0, 2));
    const Board after = Stored_Board();
    for (int index = 0; index < CMOS_SIZE; ++index)
        EXPECT_EQ(after.cmos[index], expected.cmos[index]) << "CMOS byte " << index;
    EXPECT_EQ(after.reg(REG_DELAY), expected.cmos[CMOS_DELAY]);
    EXPECT_TRUE(after.committed);
}

TEST_F(SimSharingTest, TwoMeasurersAcrossAByteBoundaryReadOnlyRealValues)
{
    // 25.5 V is 0x00FF tenths, 25.6 V 0x0100: one measurement's low byte
    // with another's high byte would read 51.1 V or 0 V.
    setenv("QDX5100_SIM_TRACE", trace_.c_str(), 1);
    std::atomic<bool> measuring{true};
    std::thread world([&] {
        for (int decivolts = 255; measuring; decivolts = 511 - decivolts) {
            Change_Board([&](Board &board) { Set_Input_Voltage(board, decivolts); });
            std::this_thread::sleep_for(std::chrono::milliseconds(3));
        }
    });
    Run_Owners({{SIM_CLIENT, "measure", "25"}, {SIM_CLIENT, "measure", "25"}});
    measuring = false;
    world.join();

    // Such a mix is rare; two measurements in one wait are not: each start
    // must be followed by its own two reads.
    std::vector<std::string> kinds;
    std::istringstream trace(Trace());
    for (std::string line; std::getline(trace, line);)
        for (const char *port : {"0x0ED5", "0x0EDA", "0x0EDB"})
            if (line.find(port) != std::string::npos)
                kinds.push_back(line.substr(0, 8));
    ASSERT_EQ(kinds.size(), 50u * 4);
    for (size_t i = 0; i < kinds.size(); i += 4) {
        EXPECT_EQ(kinds[i] + kinds[i + 1] + kinds[i + 2] + kinds[i + 3],
                  "R 0x0ED5W 0x0ED5R 0x0EDAR 0x0EDB")
            << "measurement " << i / 4;
    }
}

TEST_F(SimSharingTest, TwoCommittersHandshakeOneAfterTheOther)
{
    setenv("QDX5100_SIM_TRACE", trace_.c_str(), 1);
    Run_Owners({{SIM_CLIENT, "wake-wwan", "3"}, {SIM_CLIENT, "delay-on", "3"}});
    const std::vector<std::string> commits = Lines_Of_Port(Trace(), REG_COMMIT);
    ASSERT_EQ(commits.size(), 12u);
    for (size_t i = 0; i < commits.size(); ++i)
        EXPECT_EQ(commits[i], i % 2 == 0 ? "W 0x0EE9 0x00AA" : "W 0x0EE9 0x0055") << i;
    EXPECT_TRUE(Stored_Board().committed);
}

TEST_F(SimSharingTest, WatchdogClearIsNotHeldUpByACommit)
{
    // The clear is a single read: it is made inside another program's
    // handshake wait, between its two bytes.
    setenv("QDX5100_SIM_TRACE", trace_.c_str(), 1);
    const Child committer = Start_Child({SIM_CLIENT, "wake-wwan", "1"});
    ASSERT_TRUE(Wait_For_Trace("W 0x0EE9 0x00AA"));
    WDT_Clear_Timer();
    EXPECT_EQ(Wait_Child(committer), 0);
    const std::string trace = Trace();
    const size_t first = trace.find("W 0x0EE9 0x00AA");
    const size_t clear = trace.find("R 0x0EE5 ");
    const size_t second = trace.find("W 0x0EE9 0x0055");
    ASSERT_NE(clear, std::string::npos);
    ASSERT_NE(second, std::string::npos);
    EXPECT_LT(first, clear);
    EXPECT_LT(clear, second);
}

#ifndef _WIN32 // stopped and killed with signals
TEST_F(SimSharingTest, StoppedCommitterMakesOthersBusyAndItsDeathFreesTheBoard)
{
    setenv("QDX5100_SIM_TRACE", trace_.c_str(), 1);
    const pid_t holder = Start_Child({SIM_CLIENT, "wake-wwan", "1"});
    ASSERT_TRUE(Wait_For_Trace("W 0x0EE9 0x00AA"));
    kill(holder, SIGSTOP);

    // Another commit gives up after the documented wait and says why.
    const auto start = std::chrono::steady_clock::now();
    const Child_Result waiter = Run_Child({SIM_CLIENT, "wake-wwan", "1"});
    const auto waited = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(waiter.status, 1);
    EXPECT_NE(waiter.err.find(std::string(PORT_LOCK_BUSY) + ": process " + std::to_string(holder) +
                              " (sim_client) holds its lock"),
              std::string::npos)
        << waiter.err;
    EXPECT_GE(waited, std::chrono::milliseconds(PORT_LOCK_WAIT_MS));
    EXPECT_LT(waited, std::chrono::milliseconds(PORT_LOCK_WAIT_MS + 10000));

#ifdef QDX_IO_PROGRAM
    const Child_Result tool = Run_Child({QDX_IO_PROGRAM, "wake", "wwan", "on"});
    EXPECT_EQ(tool.status, 1);
    EXPECT_EQ(Line_Of(tool.err, PORT_LOCK_BUSY).rfind("qdx5100-io: the board is busy: process " +
                                                          std::to_string(holder) + " (sim_client) holds its lock",
                                                      0),
              0u)
        << tool.err;
#endif

    // Single steps go on: the stopped commit holds only the handshake lock.
    EXPECT_EQ(Run_Child({SIM_CLIENT, "set-gpo", "1", "1"}).status, 0);

    kill(holder, SIGKILL);
    EXPECT_EQ(Wait_Child(holder), 128 + SIGKILL);
    const Child_Result after = Run_Child({SIM_CLIENT, "wake-wwan", "1"});
    EXPECT_EQ(after.status, 0) << after.err;
    EXPECT_TRUE(Stored_Board().committed);
}
#endif
