// Watchdog: time-out code, enable, restart of the count.
#include "board_fixture.h"

#include <climits>

using namespace qdx;

namespace {

// WDT_Time_Setting and WDT_Switch have the same signature, so one table serves both. written is an
// int to leave room for -1 beside the byte values.
struct WatchdogCase {
    const char *what;
    unsigned char (*call)(int);
    int argument;
    unsigned char before;
    int written; // -1: nothing written
};

// The time-out code is the low four bits and enable is bit 4: time 8 turns 0xB5 into 0xB8, and
// stop turns it into 0xA5. Code 15 would fit the field but is refused like 9.
const WatchdogCase cases[] = {
    {"time 8 keeps enable and upper bits", WDT_Time_Setting, 8, 0xB5, 0xB8},
    {"time 0", WDT_Time_Setting, 0, 0xB5, 0xB0},
    {"time 4 while stopped", WDT_Time_Setting, 4, 0x00, 0x04},
    {"time 9 rejected", WDT_Time_Setting, 9, 0xB5, -1},
    {"time 15 rejected", WDT_Time_Setting, 15, 0xB5, -1},
    {"time -1 rejected", WDT_Time_Setting, -1, 0xB5, -1},
    {"stop", WDT_Switch, 0, 0xB5, 0xA5},
    {"start", WDT_Switch, 1, 0xA5, 0xB5},
    {"start while running still writes", WDT_Switch, 1, 0xB5, 0xB5},
    {"switch 2 rejected", WDT_Switch, 2, 0xB5, -1},
    {"switch -1 rejected", WDT_Switch, -1, 0xB5, -1},
    {"switch INT_MIN rejected", WDT_Switch, INT_MIN, 0xA5, -1},
};

// Lets GoogleTest print the description of a failing case instead of its raw bytes.
std::ostream &operator<<(std::ostream &out, const WatchdogCase &c) { return out << c.what; }

class Watchdog : public BoardTest, public ::testing::WithParamInterface<WatchdogCase> {};

} // namespace

TEST_P(Watchdog, WritesItsFieldOrNothing)
{
    const WatchdogCase &c = GetParam();
    Recording_Set_Port(REG_WDT, c.before);
    // The read is expected in rejected cases too; only the write depends on the argument.
    std::vector<Access> expected{R(REG_WDT, c.before)};
    if (c.written >= 0)
        expected.push_back(W(REG_WDT, static_cast<unsigned short>(c.written)));

    EXPECT_EQ(c.call(c.argument), c.written >= 0 ? 1 : 0);
    EXPECT_EQ(Trace(), expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, Watchdog, ::testing::ValuesIn(cases));

class WatchdogTimer : public BoardTest {};

// The read alone restarts the count, so no write may follow. The noise makes the driver return
// 0x5517, of which only 0x17 may come back.
TEST_F(WatchdogTimer, ClearIsOneReadAndReturnsTheByteRead)
{
    Recording_Set_Port(REG_WDT, 0x17);
    Recording_Set_Read_Noise(0x5500);
    EXPECT_EQ(WDT_Clear_Timer(), 0x17);
    EXPECT_EQ(Trace(), (std::vector<Access>{R(REG_WDT, 0x17)}));
}

TEST_F(WatchdogTimer, EveryCallFailsWithoutAccessWhenTheDriverIsClosed)
{
    Recording_Set_Driver_Open(0);
    // A nonzero byte makes a forbidden read show up in the result of WDT_Clear_Timer as well.
    Recording_Set_Port(REG_WDT, 0x17);
    EXPECT_EQ(WDT_Clear_Timer(), 0);
    EXPECT_EQ(WDT_Switch(1), 0);
    EXPECT_EQ(WDT_Time_Setting(3), 0);
    EXPECT_TRUE(Trace().empty());
}
