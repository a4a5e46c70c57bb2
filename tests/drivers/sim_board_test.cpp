// Rules of the simulated board, port side and world side, without a file.
#include <gtest/gtest.h>

#include "sim_board.h"

using namespace qdx;
using namespace qdx::sim;

namespace {

// Drives a simulated board the way a driver would, through Write_Port and Read_Port, while the
// outside world acts on it through calls such as Set_Input_Voltage. Results are checked by reading
// ports back, by looking into the board's fields, or by comparing whole boards. Time is an
// argument in milliseconds, so the watchdog tests move from T0 to later moments without sleeping.
// Each case starts from its own Fresh_Board, so no state passes from one to the next.
constexpr Millis T0 = 1'700'000'000'000;

// The index must go first: it selects the cell that the data port then reaches.
void Write_Cmos(Board &board, Byte index, Byte value)
{
    Write_Port(board, CMOS_INDEX_PORT, index, T0);
    Write_Port(board, CMOS_DATA_PORT, value, T0);
}

struct Register_Write {
    const char *what;
    Port port;
    Byte before;
    Byte written;
    Byte after;
};

// Bits that ignore writes keep their value from before. For REG_CAN, writing 0xEA over 0x10 takes
// bits 1 and 3, drops bits 5 to 7 and keeps bit 4 although it was written as 0, which gives 0x1A.
const Register_Write register_writes[] = {
    {"GPO holds every bit", REG_GPO, 0x00, 0xA5, 0xA5},
    {"GPIO direction holds every bit", REG_GPIO_DIR, 0xFF, 0x5A, 0x5A},
    {"module power holds every bit", REG_MODULE_POWER, 0x00, 0xF0, 0xF0},
    {"power control holds every bit", REG_POWER_CTRL, 0x00, 0xFE, 0xFE},
    {"delay holds every bit", REG_DELAY, 0x00, 0xC9, 0xC9},
    {"RTC hour holds any byte", REG_RTC_HOUR, 0x00, 99, 99},
    {"RTC minute holds any byte", REG_RTC_MINUTE, 0x00, 200, 200},
    {"GPI ignores writes of 1", REG_GPI, 0x3C, 0xFF, 0x3C},
    {"GPI ignores writes of 0", REG_GPI, 0x3C, 0x00, 0x3C},
    {"status lines ignore writes", REG_STATUS, 0x0C, 0x00, 0x0C},
    {"MCU GPO bits hold, MCU GPI bits ignore writes", REG_MCU_GPIO, 0x30, 0x0F, 0x33},
    {"MCU GPO bits clear, MCU GPI bits stay", REG_MCU_GPIO, 0x33, 0x00, 0x30},
    {"CAN resets hold, data link ignores writes", REG_CAN, 0x10, 0xEA, 0x1A},
    {"CAN resets clear, data link stays", REG_CAN, 0x1A, 0x00, 0x10},
    {"measurement readings ignore writes", REG_ADC_LOW, 0x78, 0x00, 0x78},
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// Register_Write.
void PrintTo(const Register_Write &c, std::ostream *out) { *out << c.what; }

class RegisterWrite : public ::testing::TestWithParam<Register_Write> {};

// Test names may hold only letters, digits and underscores, so the index names the case and
// SCOPED_TRACE supplies the readable text.
INSTANTIATE_TEST_SUITE_P(Board, RegisterWrite, ::testing::ValuesIn(register_writes),
                         [](const auto &info) { return "case" + std::to_string(info.index); });

} // namespace

TEST_P(RegisterWrite, KeepsWhatTheHardwareKeeps)
{
    const Register_Write &c = GetParam();
    SCOPED_TRACE(c.what);
    Board board = Fresh_Board();
    // Set directly, not through the port, because read-only bits such as those of REG_GPI could
    // not be given a starting value by a write.
    board.reg(c.port) = c.before;
    Write_Port(board, c.port, c.written, T0);
    EXPECT_EQ(Read_Port(board, c.port, T0), c.after);
}

TEST(Board, PortsOffTheMapReadFFAndIgnoreWrites)
{
    for (Port port : {0x80, 0x72, 0xED0, 0xED3, 0xED9, 0xEE1, 0xEEB, 0xEF0}) {
        Board board = Fresh_Board();
        Write_Port(board, port, 0x12, T0);
        // Comparing the whole board also catches a write that landed in some other register.
        EXPECT_EQ(board, Fresh_Board()) << std::hex << port;
        EXPECT_EQ(Read_Port(board, port, T0), 0xFF) << std::hex << port;
    }
}

TEST(Board, PanicLatchIsSetByThePressAndClearedOnlyByWriting0)
{
    Board board = Fresh_Board();
    // The press sets bit 7, which stays set after the call.
    Press_Event_Button(board);
    EXPECT_EQ(Read_Port(board, REG_MCU_GPIO, T0), 0x80);

    Write_Port(board, REG_MCU_GPIO, 0x81, T0); // writing 1 back keeps it
    EXPECT_EQ(Read_Port(board, REG_MCU_GPIO, T0), 0x81);

    // Bit 7 is written as 0 and clears, while bit 0 is written as 1 and holds.
    Write_Port(board, REG_MCU_GPIO, 0x01, T0);
    EXPECT_EQ(Read_Port(board, REG_MCU_GPIO, T0), 0x01);

    Write_Port(board, REG_MCU_GPIO, 0x81, T0); // a write never sets it
    EXPECT_EQ(Read_Port(board, REG_MCU_GPIO, T0), 0x01);
}

TEST(Board, MeasurementReadsTheInputVoltageInTenths)
{
    Board board = Fresh_Board();
    // 600 tenths are 60.0 V, or 0x258, so the low register must give 0x58 and the high one 0x02.
    Set_Input_Voltage(board, 600);
    Write_Port(board, REG_ADC_CTRL, 0x80, T0); // no start bit: no measurement
    EXPECT_EQ(Read_Port(board, REG_ADC_LOW, T0), 0x00);

    Write_Port(board, REG_ADC_CTRL, 0x81, T0);
    EXPECT_EQ(Read_Port(board, REG_ADC_LOW, T0), 600 & 0xFF);
    EXPECT_EQ(Read_Port(board, REG_ADC_HIGH, T0), 600 >> 8);
    // The start bit does not read back: the measurement is already complete when the write
    // returns.
    EXPECT_EQ(Read_Port(board, REG_ADC_CTRL, T0), 0x00);

    Set_Input_Voltage(board, 135); // a reading stays until the next start
    EXPECT_EQ(Read_Port(board, REG_ADC_LOW, T0), 600 & 0xFF);
}

TEST(Board, CmosIsReachedThroughIndexAndDataPorts)
{
    Board board = Fresh_Board();
    Write_Cmos(board, 0x4E | 0x80, 23); // bit 7 of the index selects nothing
    EXPECT_EQ(board.cmos[0x4E], 23);
    Write_Port(board, CMOS_INDEX_PORT, 0x4E, T0);
    EXPECT_EQ(Read_Port(board, CMOS_DATA_PORT, T0), 23);
}

TEST(Board, InputVoltageModeComesFromTheWorldOnly)
{
    Board board = Fresh_Board();
    // The mode occupies bits 2 and 3, so mode 3 is 0x0C. Writing 0xF1 gives 0xF1 | 0x0C = 0xFD,
    // and writing 0x00 leaves 0x0C.
    Set_Voltage_Mode(board, 3);
    Write_Cmos(board, CMOS_VOLTAGE, 0xF1);
    EXPECT_EQ(board.cmos[CMOS_VOLTAGE], 0xFD);
    Write_Cmos(board, CMOS_VOLTAGE, 0x00);
    EXPECT_EQ(board.cmos[CMOS_VOLTAGE], 0x0C);
}

TEST(Board, WatchdogCountsFromItsLastRestart)
{
    Board board = Fresh_Board();
    const Board stopped = board;
    Read_Port(board, REG_WDT, T0); // nothing to restart while stopped
    EXPECT_EQ(board, stopped);

    Write_Port(board, REG_WDT, 0x14, T0); // enabling starts it: 16 s
    Watchdog_State state = Watchdog(board, T0 + 6000);
    EXPECT_TRUE(state.enabled);
    EXPECT_EQ(state.timeout, 16000);
    EXPECT_EQ(state.left, 10000);
    EXPECT_EQ(state.expired, 0);

    // The value read is not needed, only its side effect: the 16 s now run from T0 + 10000 to T0 +
    // 26000. Hence 6000 ms are left at T0 + 20000, and a query at T0 + 30000 reports the moment it
    // ran out, not the time of the query.
    Read_Port(board, REG_WDT, T0 + 10000); // reading restarts it
    EXPECT_EQ(Watchdog(board, T0 + 20000).left, 6000);
    EXPECT_EQ(Watchdog(board, T0 + 30000).expired, T0 + 26000);
}

TEST(Board, WatchdogRemembersThatItRanOutUntilStartedAgain)
{
    Board board = Fresh_Board();
    Write_Port(board, REG_WDT, 0x10, T0); // 1 s
    // The first run ended at T0 + 1000. This read still starts a new one, up to T0 + 2500, which
    // leaves 900 ms at T0 + 1600, but the recorded expiry stays.
    Read_Port(board, REG_WDT, T0 + 1500);  // too late
    EXPECT_EQ(Watchdog(board, T0 + 1600).left, 900);
    EXPECT_EQ(Watchdog(board, T0 + 1600).expired, T0 + 1000);

    // Stopping keeps the record too; only enabling it again resets expired to 0.
    Write_Port(board, REG_WDT, 0x00, T0 + 1700);
    EXPECT_EQ(Watchdog(board, T0 + 9000).expired, T0 + 1000);
    Write_Port(board, REG_WDT, 0x10, T0 + 9000);
    EXPECT_EQ(Watchdog(board, T0 + 9500).expired, 0);
}

TEST(Board, PersistentSettingsAreUncommittedByTheirChangesOnly)
{
    struct Change {
        const char *what;
        // A plain function pointer is enough because the lambdas below capture nothing.
        void (*apply)(Board &);
        bool uncommits;
    };
    // REG_POWER_CTRL appears on both sides: bits 4 and 5 are persistent settings, bit 1 is not.
    // Writing a persistent register with the value it already has changes nothing, so the board
    // stays committed.
    const Change changes[] = {
        {"delay register", [](Board &b) { Write_Port(b, REG_DELAY, 0x80, T0); }, true},
        {"WWAN wake bit", [](Board &b) { Write_Port(b, REG_POWER_CTRL, 0x10, T0); }, true},
        {"RTC wake bit", [](Board &b) { Write_Port(b, REG_POWER_CTRL, 0x20, T0); }, true},
        {"wake hour", [](Board &b) { Write_Port(b, REG_RTC_HOUR, 7, T0); }, true},
        {"wake minute", [](Board &b) { Write_Port(b, REG_RTC_MINUTE, 30, T0); }, true},
        {"CMOS wake", [](Board &b) { Write_Cmos(b, CMOS_WAKE, 0x20); }, true},
        {"CMOS delay", [](Board &b) { Write_Cmos(b, CMOS_DELAY, 0x03); }, true},
        {"CMOS wake hour", [](Board &b) { Write_Cmos(b, CMOS_RTC_HOUR, 7); }, true},
        {"CMOS wake minute", [](Board &b) { Write_Cmos(b, CMOS_RTC_MINUTE, 30); }, true},
        {"delay written unchanged", [](Board &b) { Write_Port(b, REG_DELAY, 0x00, T0); }, false},
        {"a switch of the power register", [](Board &b) { Write_Port(b, REG_POWER_CTRL, 0x02, T0); }, false},
        {"GPO", [](Board &b) { Write_Port(b, REG_GPO, 0xFF, T0); }, false},
        {"voltage thresholds", [](Board &b) { Write_Cmos(b, CMOS_VOLTAGE, 0x03); }, false},
    };
    for (const Change &change : changes) {
        Board board = Fresh_Board();
        change.apply(board);
        EXPECT_EQ(board.committed, !change.uncommits) << change.what;
    }
}

TEST(Board, HandshakeCommitsOnlyAs0xAAThen0x55)
{
    struct Sequence {
        std::vector<Byte> bytes;
        bool commits;
    };
    // A stray byte before 0xAA does no harm, but one between 0xAA and 0x55 breaks the sequence.
    const Sequence sequences[] = {
        {{0xAA, 0x55}, true},
        {{0x12, 0xAA, 0x55}, true},
        {{0x55}, false},
        {{0xAA, 0x12, 0x55}, false},
        {{0x55, 0xAA}, false},
    };
    for (const Sequence &sequence : sequences) {
        Board board = Fresh_Board();
        // A fresh board counts as committed, so without this change the sequences that should
        // commit would pass without doing anything.
        Write_Port(board, REG_DELAY, 0x80, T0);
        for (Byte byte : sequence.bytes)
            Write_Port(board, REG_COMMIT, byte, T0);
        EXPECT_EQ(board.committed, sequence.commits) << testing::PrintToString(sequence.bytes);
    }
}

TEST(Board, ChangeBetweenTheHandshakeBytesIsCommittedBy0x55)
{
    Board board = Fresh_Board();
    Write_Port(board, REG_COMMIT, 0xAA, T0);
    // Only bytes sent to REG_COMMIT count towards the handshake, so a write to another port does
    // not interrupt it.
    Write_Port(board, REG_DELAY, 0x80, T0);
    EXPECT_FALSE(board.committed);
    Write_Port(board, REG_COMMIT, 0x55, T0);
    EXPECT_TRUE(board.committed);
}
