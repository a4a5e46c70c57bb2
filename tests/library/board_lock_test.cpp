// The library against a driver that has the board lock and checked
// accesses: which exports hold which lock across which accesses, what a
// busy board and a failed access give, and threads sharing one register.
#include <functional>
#include <string>
#include <thread>

#include "board_fixture.h"

using namespace qdx;

namespace {

// The recorder reports the locks held as a bit mask with lock number n at bit n, so these masks
// can be tested directly against the locks field of an access.
constexpr unsigned ACCESSES = 1u << PORT_LOCK_ACCESSES;
constexpr unsigned HANDSHAKE = 1u << PORT_LOCK_HANDSHAKE;

// One table row for a library call. The same rows drive the lock checks and the busy-board check,
// so a wrong handshake or error value fails only the test that reads it.
struct Export {
    const char *name;
    std::function<int()> call;
    int error;      // what it returns when it cannot reach the board
    bool handshake; // a commit or a measurement: its wait is its own
};

// Every export of more than one access.
const Export SEQUENCES[] = {
    {"GPIO_SetGPO_3", [] { return GPIO_SetGPO_3(1); }, 0, false},
    {"GPIO_SetGPIO_Status_8", [] { return GPIO_SetGPIO_Status_8(1); }, 0, false},
    {"MCU_GPIO_SetGPO_Status_2", [] { return MCU_GPIO_SetGPO_Status_2(1); }, 0, false},
    {"MCU_GPIO_PANIC_Status_Clear", [] { return MCU_GPIO_PANIC_Status_Clear(); }, 0, false},
    {"Module_GPS_Power_Switch", [] { return Module_GPS_Power_Switch(1); }, 0, false},
    {"SIM_CARD_Switch", [] { return SIM_CARD_Switch(1); }, 0, false},
    {"CANbus_Reset", [] { return CANbus_Reset(1); }, 0, false},
    {"WDT_Switch", [] { return WDT_Switch(1); }, 0, false},
    {"WDT_Time_Setting", [] { return WDT_Time_Setting(3); }, 0, false},
    {"Voltage_Get", [] { return Voltage_Get(); }, -1, false},
    {"Voltage_Select_Setting", [] { return Voltage_Select_Setting(2); }, 0, false},
    {"Voltage_Get_Value", [] { return Voltage_Get_Value(); }, -1, true},
    {"Power_On_Delay_Setting", [] { return Power_On_Delay_Setting(1, 2); }, 0, true},
    {"Power_Off_Delay_Setting", [] { return Power_Off_Delay_Setting(1, 5); }, 0, true},
    {"Wake_On_RTC_Switch_Setting", [] { return Wake_On_RTC_Switch_Setting(1, 6, 30); }, 0, true},
    {"Wake_On_Wireless_WAN_Switch", [] { return Wake_On_Wireless_WAN_Switch(1); }, 0, true},
};

// Single accesses: never held up by another program's sequence.
const Export SINGLE_ACCESSES[] = {
    {"GPIO_ReadGPI_1", [] { return GPIO_ReadGPI_1(); }, -1, false},
    {"MCU_GPIO_ReadGPI_Status_1", [] { return MCU_GPIO_ReadGPI_Status_1(); }, -1, false},
    {"LED_Control_GetIgnition", [] { return LED_Control_GetIgnition(); }, -1, false},
    {"CANbus_Read_Data_link_detect", [] { return CANbus_Read_Data_link_detect(); }, -1, false},
    {"WDT_Clear_Timer", [] { return WDT_Clear_Timer(); }, 0, false},
};

// Copies the full records, because Trace() reduces each entry to kind, port and value and so drops
// the lock mask these tests look at.
std::vector<Recorded_Access> Recorded()
{
    std::vector<Recorded_Access> trace;
    for (size_t i = 0; i < Recording_Trace_Size(); ++i)
        trace.push_back(Recording_Trace_At(i));
    return trace;
}

// Entries of kind 'L' and 'U' mark a lock being taken and released. They sit in the same trace as
// the port accesses and carry the lock number in value, so they must be left out when accesses are
// counted.
bool Is_Access(const Recorded_Access &a) { return a.kind == 'R' || a.kind == 'W'; }

} // namespace

class BoardLockTest : public BoardTest {};

TEST_F(BoardLockTest, EverySequenceIsMadeUnderTheAccessesLock)
{
    for (const Export &e : SEQUENCES) {
        SCOPED_TRACE(e.name);
        Bind();
        e.call();
        const auto trace = Recorded();
        int accesses = 0;
        // Replays the lock entries: 'L' sets the bit of its lock, 'U' clears it. Anything left at
        // the end is a lock the call took and did not give back. It is a mask and not a count, so
        // nested takes of one lock are not told apart.
        unsigned held = 0;
        for (const Recorded_Access &a : trace) {
            if (a.kind == 'L')
                held |= 1u << a.value;
            if (a.kind == 'U')
                held &= ~(1u << a.value);
            if (!Is_Access(a))
                continue;
            ++accesses;
            EXPECT_TRUE(a.locks & ACCESSES) << a.kind << " 0x" << std::hex << a.port;
            // Compared for equality, so it checks both directions: a commit or measurement must
            // hold the handshake lock from its first access to its last, and a plain sequence must
            // not hold it at any.
            EXPECT_EQ((a.locks & HANDSHAKE) != 0, e.handshake) << a.kind << " 0x" << std::hex << a.port;
        }
        // Without this a call that gave up before reaching the board would pass, since the checks
        // in the loop would have nothing to look at.
        EXPECT_GT(accesses, 1);
        EXPECT_EQ(held, 0u) << "a lock is still held";
    }
}

TEST_F(BoardLockTest, HandshakeWaitsDoNotHoldTheAccessesLock)
{
    // Between the two commit bytes and between the start of a measurement
    // and its result, other programs' single steps must get through.
    struct Case {
        const char *name;
        std::function<int()> call;
        // The write directly before the wait. The entry that follows it in the trace has to be the
        // release of the accesses lock.
        Access before_wait;
    } cases[] = {
        {"commit", [] { return Wake_On_Wireless_WAN_Switch(1); }, W(REG_COMMIT, COMMIT_FIRST)},
        {"measurement", [] { return Voltage_Get_Value(); }, W(REG_ADC_CTRL, 0x01)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Bind();
        c.call();
        const auto trace = Recorded();
        size_t wait = 0;
        // Finds the first entry equal in kind, port and value; if there is none, wait ends up as
        // the trace size.
        while (wait < trace.size() && !(Access{trace[wait].kind, trace[wait].port, trace[wait].value} == c.before_wait))
            ++wait;
        // Also catches a write that was not found, as size + 2 is not below size. Otherwise it
        // guarantees the entry read below exists and that the call went on after the release.
        ASSERT_LT(wait + 2, trace.size());
        EXPECT_EQ(trace[wait + 1].kind, 'U');
        EXPECT_EQ(trace[wait + 1].value, PORT_LOCK_ACCESSES);
        // Only the short lock is given up here. The handshake lock stays held through the wait,
        // which keeps a second commit or measurement from starting in between.
        EXPECT_TRUE(trace[wait + 1].locks & HANDSHAKE);
    }
}

TEST_F(BoardLockTest, SingleAccessesTakeNoLock)
{
    Recording_Set_Lock_Free(0);
    for (const Export &e : SINGLE_ACCESSES) {
        SCOPED_TRACE(e.name);
        Bind();
        e.call();
        const auto trace = Recorded();
        // Exactly one entry means no 'L' or 'U' was recorded either. The assertion must stop the
        // test on an empty trace, before trace[0] is read.
        ASSERT_EQ(trace.size(), 1u); // made, though no lock could be had
        EXPECT_EQ(trace[0].locks, 0u);
    }
}

TEST_F(BoardLockTest, BusyBoardGivesTheErrorValueWithoutAWrite)
{
    Recording_Set_Lock_Free(0);
    for (const Export &e : SEQUENCES) {
        SCOPED_TRACE(e.name);
        Bind();
        EXPECT_EQ(e.call(), e.error);
        // Reads are not ruled out, only writes. That includes writes to the CMOS index port, so a
        // CMOS sequence may not even select its byte.
        for (const Recorded_Access &a : Recorded())
            EXPECT_NE(a.kind, 'W') << "0x" << std::hex << a.port;
    }
}

TEST_F(BoardLockTest, FailedAccessIsAFailureNotAValueFromItsByte)
{
    // Each row breaks one port and so one stage of a call: a CMOS call fails at its index write or
    // at its data access, and the measurement fails at the high byte, after the low one has been
    // read. Readers must give -1, because 0 or 1 would pass for a real bit.
    struct Case {
        const char *name;
        Port failing;
        std::function<int()> call;
        int error;
    } cases[] = {
        {"bit read", REG_MCU_GPIO, [] { return MCU_GPIO_ReadGPI_Status_1(); }, -1},
        {"setter", REG_GPO, [] { return GPIO_SetGPO_1(1); }, 0},
        {"CMOS read", CMOS_DATA_PORT, [] { return Voltage_Get(); }, -1},
        {"CMOS select", CMOS_INDEX_PORT, [] { return Voltage_Select_Setting(1); }, 0},
        {"measurement", REG_ADC_HIGH, [] { return Voltage_Get_Value(); }, -1},
        {"commit", REG_COMMIT, [] { return Wake_On_Wireless_WAN_Switch(1); }, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Recording_Reset();
        Recording_Set_Failing_Port(c.failing);
        Bind();
        EXPECT_EQ(c.call(), c.error);
    }
}

TEST_F(BoardLockTest, ThreadsSettingBitsOfOneRegisterLoseNothing)
{
    // Binds before the threads start, so they compete only for the register and not for the first
    // binding.
    Bind();
    constexpr int ROUNDS = 2000;
    // Each thread owns one bit and alternates it 0, 1, 0, 1. Setting a bit is a read and a write
    // of the whole register, so if the two threads interleaved, one could write back an old copy
    // of the other's bit and the read-back would differ from i % 2. The loop stops at the first
    // such loss.
    auto toggle = [](unsigned char (*set)(int), int (*read)(), bool &lost) {
        for (int i = 0; i < ROUNDS && !lost; ++i)
            lost = set(i % 2) != 1 || read() != i % 2;
    };
    // One flag per thread, read only after both joins, so plain bools are enough.
    bool lost_1 = false;
    bool lost_2 = false;
    // std::thread copies its arguments; std::ref is needed for the lambda to set the flag out
    // here.
    std::thread first(toggle, GPIO_SetGPO_1, GPIO_ReadGPO_1, std::ref(lost_1));
    std::thread second(toggle, GPIO_SetGPO_2, GPIO_ReadGPO_2, std::ref(lost_2));
    first.join();
    second.join();
    EXPECT_FALSE(lost_1);
    EXPECT_FALSE(lost_2);
}
