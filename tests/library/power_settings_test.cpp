// Persistent power settings: register first, CMOS copy second, then the
// commit handshake.
#include "board_fixture.h"

#include <chrono>

using namespace qdx;

namespace {

// The two bytes that end every setting call made with an open driver, in this order and with the
// wait between them.
const Access COMMIT_1 = W(REG_COMMIT, 0xAA);
const Access COMMIT_2 = W(REG_COMMIT, 0x55);

// The CMOS byte selected by the last index write before each data access.
std::vector<Access> Select(Byte index) { return {W(CMOS_INDEX_PORT, index)}; }

// The left side is taken by value and extended, so the caller's vector is unchanged and the same
// one can appear twice in a sum.
std::vector<Access> operator+(std::vector<Access> a, const std::vector<Access> &b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

} // namespace

class PowerSettings : public BoardTest {};

// Two fields of one byte are set in turn, the enable bit 7 and the code in bits 3 to 5, and each
// one goes through the register and then the CMOS copy. The second round must start from the
// result of the first, which is why it reads r2 and c2.
TEST_F(PowerSettings, PowerOnDelayMakesTheFifteenAccessesInOrder)
{
    // The two copies start out different, so taking one copy's bits for the other would show. With
    // code 3 shifted to 0x18 the register goes 0x41, 0xC1, 0xD9 and the CMOS byte 0x12, 0x92,
    // 0x9A.
    const Byte r = 0x41, c = 0x12;
    Recording_Set_Port(REG_DELAY, r);
    Recording_Set_Cmos(CMOS_DELAY, c);
    const Byte c2 = c | 0x80;
    const Byte r2 = r | 0x80;

    EXPECT_EQ(Power_On_Delay_Setting(1, 3), 1);

    EXPECT_EQ(Trace(), (std::vector<Access>{
                           R(REG_DELAY, r), W(REG_DELAY, r2),                     // 1-2
                           W(CMOS_INDEX_PORT, CMOS_DELAY), R(CMOS_DATA_PORT, c),  // 3-4
                           W(CMOS_INDEX_PORT, CMOS_DELAY), W(CMOS_DATA_PORT, c2), // 5-6
                           R(REG_DELAY, r2), W(REG_DELAY, (r2 & ~0x38) | 0x18),   // 7-8
                           W(CMOS_INDEX_PORT, CMOS_DELAY), R(CMOS_DATA_PORT, c2), // 9-10
                           W(CMOS_INDEX_PORT, CMOS_DELAY),
                           W(CMOS_DATA_PORT, (c2 & ~0x38) | 0x18), // 11-12
                           COMMIT_1, COMMIT_2,                     // 13, 15
                       }));
    // The wait is step 14 and leaves no entry, so the trace holds 14 accesses and the commit bytes
    // are at indexes 12 and 13.
    EXPECT_GE(Millis_Between(12, 13), 500.0);
}

TEST_F(PowerSettings, RtcWakeMakesTheFifteenAccessesInOrder)
{
    // Only bit 5 changes: 0x0C becomes 0x2C and 0x81 becomes 0xA1. Hour and minute fill whole
    // bytes, so they are written without a read first.
    const Byte p = 0x0C, w = 0x81;
    Recording_Set_Port(REG_POWER_CTRL, p);
    Recording_Set_Cmos(CMOS_WAKE, w);

    EXPECT_EQ(Wake_On_RTC_Switch_Setting(1, 7, 30), 1);

    EXPECT_EQ(Trace(), (std::vector<Access>{
                           R(REG_POWER_CTRL, p), W(REG_POWER_CTRL, p | 0x20),
                           W(CMOS_INDEX_PORT, CMOS_WAKE), R(CMOS_DATA_PORT, w),
                           W(CMOS_INDEX_PORT, CMOS_WAKE), W(CMOS_DATA_PORT, w | 0x20),
                           W(REG_RTC_HOUR, 7), W(REG_RTC_MINUTE, 30),
                           W(CMOS_INDEX_PORT, CMOS_RTC_HOUR), W(CMOS_DATA_PORT, 7),
                           W(CMOS_INDEX_PORT, CMOS_RTC_MINUTE), W(CMOS_DATA_PORT, 30),
                           COMMIT_1, COMMIT_2,
                       }));
    EXPECT_GE(Millis_Between(12, 13), 500.0);
}

namespace {

// Final contents of a register and its CMOS copy after one call.
struct MirrorCase {
    const char *what;
    unsigned char (*call)();
    Port reg;
    Byte cmos;
    Byte reg_before, cmos_before;
    Byte reg_after, cmos_after;
    unsigned char status;
};

// GoogleTest prints a parameter through this operator, so a failure names the case instead of
// dumping its bytes.
std::ostream &operator<<(std::ostream &out, const MirrorCase &c) { return out << c.what; }

// Fields are judged one by one, so a call can return 0 and still have changed something. Enable 1
// with code 8 sets bit 6, giving 0x40, and drops the code; enable -1 with code 7 leaves bit 6
// alone but stores the code, giving 0x07 and 0x87. For delay off with code 5, 0xFF loses bit 7 to
// become 0x7F, and 101 in bits 3 to 5 makes it 0x6F.
const MirrorCase mirror_cases[] = {
    {"WWAN off clears bit 4 in both", [] { return Wake_On_Wireless_WAN_Switch(0); },
     REG_POWER_CTRL, CMOS_WAKE, 0xFF, 0xFF, 0xEF, 0xEF, 1},
    {"WWAN on sets bit 4 in both", [] { return Wake_On_Wireless_WAN_Switch(1); },
     REG_POWER_CTRL, CMOS_WAKE, 0x00, 0x00, 0x10, 0x10, 1},
    {"each copy keeps its own other bits", [] { return Wake_On_Wireless_WAN_Switch(1); },
     REG_POWER_CTRL, CMOS_WAKE, 0xC3, 0x24, 0xD3, 0x34, 1},
    {"WWAN 2 changes nothing", [] { return Wake_On_Wireless_WAN_Switch(2); },
     REG_POWER_CTRL, CMOS_WAKE, 0x5A, 0xA5, 0x5A, 0xA5, 0},
    {"power-on delay off with code 5", [] { return Power_On_Delay_Setting(0, 5); },
     REG_DELAY, CMOS_DELAY, 0xFF, 0xFF, 0x6F, 0x6F, 1},
    {"power-off delay on with code 8 rejected", [] { return Power_Off_Delay_Setting(1, 8); },
     REG_DELAY, CMOS_DELAY, 0x00, 0x00, 0x40, 0x40, 0},
    {"power-off delay 2, 9 changes nothing", [] { return Power_Off_Delay_Setting(2, 9); },
     REG_DELAY, CMOS_DELAY, 0x3C, 0xC3, 0x3C, 0xC3, 0},
    {"power-off delay code 7 with enable -1 rejected", [] { return Power_Off_Delay_Setting(-1, 7); },
     REG_DELAY, CMOS_DELAY, 0x00, 0x80, 0x07, 0x87, 0},
    {"RTC off clears bit 5 in both", [] { return Wake_On_RTC_Switch_Setting(0, 23, 59); },
     REG_POWER_CTRL, CMOS_WAKE, 0xFF, 0xFF, 0xDF, 0xDF, 1},
    {"RTC 2 leaves bit 5 alone", [] { return Wake_On_RTC_Switch_Setting(2, 7, 30); },
     REG_POWER_CTRL, CMOS_WAKE, 0x20, 0x00, 0x20, 0x00, 0},
};

class MirroredSetting : public BoardTest, public ::testing::WithParamInterface<MirrorCase> {};

} // namespace

TEST_P(MirroredSetting, UpdatesBothCopiesAndAlwaysCommits)
{
    const MirrorCase &c = GetParam();
    Recording_Set_Port(c.reg, c.reg_before);
    Recording_Set_Cmos(c.cmos, c.cmos_before);

    EXPECT_EQ(c.call(), c.status);

    EXPECT_EQ(Recording_Get_Port(c.reg), c.reg_after);
    EXPECT_EQ(Recording_Get_Cmos(c.cmos), c.cmos_after);
    const auto trace = Trace();
    // The sizes are unsigned, so a shorter trace would make size() - 2 wrap around and index far
    // out of range.
    ASSERT_GE(trace.size(), 2u);
    EXPECT_EQ(trace[trace.size() - 2], COMMIT_1);
    EXPECT_EQ(trace.back(), COMMIT_2);
}

INSTANTIATE_TEST_SUITE_P(Cases, MirroredSetting, ::testing::ValuesIn(mirror_cases));

TEST_F(PowerSettings, ARejectedFieldIsReadInBothCopiesButWrittenInNeither)
{
    Recording_Set_Port(REG_POWER_CTRL, 0x5A);
    Recording_Set_Cmos(CMOS_WAKE, 0xA5);
    Wake_On_Wireless_WAN_Switch(2);
    // The write to the index port only selects the byte. What must be missing is a write to the
    // delay or power register or to the CMOS data port. The commit follows all the same.
    EXPECT_EQ(Trace(), (std::vector<Access>{R(REG_POWER_CTRL, 0x5A), W(CMOS_INDEX_PORT, CMOS_WAKE),
                                            R(CMOS_DATA_PORT, 0xA5), COMMIT_1, COMMIT_2}));

    Recording_Clear_Trace();
    Recording_Set_Port(REG_DELAY, 0x11);
    Recording_Set_Cmos(CMOS_DELAY, 0x22);
    Power_Off_Delay_Setting(2, 9);
    // Both arguments are out of range here, and each field reads both copies before it is dropped,
    // so the same three accesses come twice, followed by a single commit.
    const auto read_both = std::vector<Access>{R(REG_DELAY, 0x11)} + Select(CMOS_DELAY) +
                           std::vector<Access>{R(CMOS_DATA_PORT, 0x22)};
    EXPECT_EQ(Trace(), read_both + read_both + std::vector<Access>({COMMIT_1, COMMIT_2}));
}

// The switch argument is 0, so this also shows that the time is stored while the wake-up is off.
// Values such as 99 and 200 pass through unchanged, so a caller has to check the range itself.
TEST_F(PowerSettings, TheWakeTimeIsWrittenWholeAndUnchecked)
{
    for (auto [hour, minute] : {std::pair{23, 59}, {99, 200}, {0, 0}}) {
        Wake_On_RTC_Switch_Setting(0, static_cast<unsigned char>(hour),
                                   static_cast<unsigned char>(minute));
        EXPECT_EQ(Recording_Get_Port(REG_RTC_HOUR), hour);
        EXPECT_EQ(Recording_Get_Port(REG_RTC_MINUTE), minute);
        EXPECT_EQ(Recording_Get_Cmos(CMOS_RTC_HOUR), hour);
        EXPECT_EQ(Recording_Get_Cmos(CMOS_RTC_MINUTE), minute);
    }
}

TEST_F(PowerSettings, AClosedDriverMeansNoAccessNoWaitAndStatusZero)
{
    Recording_Set_Driver_Open(0);
    // The steady clock does not jump when the system time is set, so the measured span is real
    // waiting.
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(Power_On_Delay_Setting(1, 3), 0);
    EXPECT_EQ(Power_Off_Delay_Setting(1, 3), 0);
    EXPECT_EQ(Wake_On_RTC_Switch_Setting(1, 7, 30), 0);
    EXPECT_EQ(Wake_On_Wireless_WAN_Switch(1), 0);
    // Four handshakes would have waited two seconds.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1000));
    EXPECT_TRUE(Trace().empty());
    // Every step tried to bind on its own: two mirrored halves per field,
    // the RTC pairs, the handshake.
    EXPECT_EQ(Recording_Open_Queries(), 5 + 5 + 5 + 3);
}
