// QDX5100_IO on the simulated board: every family of exports, through the
// real library loading the simulated driver from LD_LIBRARY_PATH (on
// Windows from the program's folder).
#include <algorithm>

#include "QDX5100_IO.h"
#include "child_process.h"
#include "sim_fixture.h"
#include "wall_clock.h"

using namespace qdx;
using namespace qdx::sim;

namespace {

// The library runs inside this test program and stays bound between calls, so the fixture drops
// that binding on both sides of each test. Tests then call the exports directly and use the base
// fixture's helpers to look at, or change, the board file behind the library's back.
class SimLibraryTest : public SimBoardTest {
protected:
    void SetUp() override
    {
        // The base fixture goes first because it names the new board file in the environment; a
        // library bound before that could not find this test's board.
        SimBoardTest::SetUp();
        Library_Release(); // every test binds anew, to its own board
    }
    void TearDown() override
    {
        // Release comes before the base teardown, which unsets the variable and deletes the
        // folder, so the library is not left bound to a board file that is gone.
        Library_Release();
        SimBoardTest::TearDown();
    }
};

// One on/off export together with the place on the board where its bit must appear. The port and
// field let a test check the setter without relying on the library's own reader.
struct Switch {
    const char *name;
    unsigned char (*set)(int);
    int (*read)(); // none for switches the library cannot read back
    Port port;
    Field field;
};

// Line numbers count from 1 and bits from 0, so line_bit(3) is mask 0x04, the value the trace test
// sees written by GPIO_SetGPO_3(1). A new switch needs only a row here; give nullptr as the reader
// if there is none.
const Switch switches[] = {
    {"GPIO_SetGPO_1", GPIO_SetGPO_1, GPIO_ReadGPO_1, REG_GPO, line_bit(1)},
    {"GPIO_SetGPO_2", GPIO_SetGPO_2, GPIO_ReadGPO_2, REG_GPO, line_bit(2)},
    {"GPIO_SetGPO_3", GPIO_SetGPO_3, GPIO_ReadGPO_3, REG_GPO, line_bit(3)},
    {"GPIO_SetGPO_4", GPIO_SetGPO_4, GPIO_ReadGPO_4, REG_GPO, line_bit(4)},
    {"GPIO_SetGPO_5", GPIO_SetGPO_5, GPIO_ReadGPO_5, REG_GPO, line_bit(5)},
    {"GPIO_SetGPO_6", GPIO_SetGPO_6, GPIO_ReadGPO_6, REG_GPO, line_bit(6)},
    {"GPIO_SetGPO_7", GPIO_SetGPO_7, GPIO_ReadGPO_7, REG_GPO, line_bit(7)},
    {"GPIO_SetGPO_8", GPIO_SetGPO_8, GPIO_ReadGPO_8, REG_GPO, line_bit(8)},
    {"GPIO_SetGPIO_Status_1", GPIO_SetGPIO_Status_1, GPIO_ReadGPIO_Status_1, REG_GPIO_DIR, line_bit(1)},
    {"GPIO_SetGPIO_Status_2", GPIO_SetGPIO_Status_2, GPIO_ReadGPIO_Status_2, REG_GPIO_DIR, line_bit(2)},
    {"GPIO_SetGPIO_Status_3", GPIO_SetGPIO_Status_3, GPIO_ReadGPIO_Status_3, REG_GPIO_DIR, line_bit(3)},
    {"GPIO_SetGPIO_Status_4", GPIO_SetGPIO_Status_4, GPIO_ReadGPIO_Status_4, REG_GPIO_DIR, line_bit(4)},
    {"GPIO_SetGPIO_Status_5", GPIO_SetGPIO_Status_5, GPIO_ReadGPIO_Status_5, REG_GPIO_DIR, line_bit(5)},
    {"GPIO_SetGPIO_Status_6", GPIO_SetGPIO_Status_6, GPIO_ReadGPIO_Status_6, REG_GPIO_DIR, line_bit(6)},
    {"GPIO_SetGPIO_Status_7", GPIO_SetGPIO_Status_7, GPIO_ReadGPIO_Status_7, REG_GPIO_DIR, line_bit(7)},
    {"GPIO_SetGPIO_Status_8", GPIO_SetGPIO_Status_8, GPIO_ReadGPIO_Status_8, REG_GPIO_DIR, line_bit(8)},
    {"MCU_GPIO_SetGPO_Status_1", MCU_GPIO_SetGPO_Status_1, MCU_GPIO_ReadGPO_Status_1, REG_MCU_GPIO, MCU_GPO_1},
    {"MCU_GPIO_SetGPO_Status_2", MCU_GPIO_SetGPO_Status_2, MCU_GPIO_ReadGPO_Status_2, REG_MCU_GPIO, MCU_GPO_2},
    {"Module_Wireless_LAN_Switch", Module_Wireless_LAN_Switch, nullptr, REG_POWER_CTRL, POWER_WLAN},
    {"EXTERNAL_12V_Power", EXTERNAL_12V_Power, nullptr, REG_POWER_CTRL, POWER_EXTERNAL_12V},
    {"Bypass_Car_Battery_Power", Bypass_Car_Battery_Power, nullptr, REG_POWER_CTRL, POWER_BYPASS_CAR_BATTERY},
    {"SIM_CARD_Switch_Internal_or_External", SIM_CARD_Switch_Internal_or_External, nullptr, REG_POWER_CTRL,
     POWER_SIM_EXTERNAL},
    {"SIM_CARD_Switch", SIM_CARD_Switch, nullptr, REG_POWER_CTRL, POWER_SIM_SLOT},
    {"Module_Wireless_LAN_DIS3_L_Switch", Module_Wireless_LAN_DIS3_L_Switch, nullptr, REG_MODULE_POWER,
     MODULE_WLAN_DIS3_L},
    {"Module_USB_RCon_Power_Switch", Module_USB_RCon_Power_Switch, nullptr, REG_MODULE_POWER,
     MODULE_USB_RCON_POWER},
    {"Module_USB_FCon_Power_Switch", Module_USB_FCon_Power_Switch, nullptr, REG_MODULE_POWER,
     MODULE_USB_FCON_POWER},
    {"Module_GPS_Power_Switch", Module_GPS_Power_Switch, nullptr, REG_MODULE_POWER, MODULE_GPS_POWER},
    {"CANbus_Reset", CANbus_Reset, nullptr, REG_CAN, CAN_RESET},
    {"CANbus_Power_Reset", CANbus_Power_Reset, nullptr, REG_CAN, CAN_POWER_RESET},
};

struct Input {
    const char *name;
    int (*read)();
    // A plain function pointer, so the lambdas in the table must not capture anything; setters
    // that already take a board and a bool are listed by name.
    void (*set)(Board &, bool);
};

const Input inputs[] = {
    {"GPIO_ReadGPI_1", GPIO_ReadGPI_1, [](Board &b, bool v) { Set_GPI(b, 1, v); }},
    {"GPIO_ReadGPI_2", GPIO_ReadGPI_2, [](Board &b, bool v) { Set_GPI(b, 2, v); }},
    {"GPIO_ReadGPI_3", GPIO_ReadGPI_3, [](Board &b, bool v) { Set_GPI(b, 3, v); }},
    {"GPIO_ReadGPI_4", GPIO_ReadGPI_4, [](Board &b, bool v) { Set_GPI(b, 4, v); }},
    {"GPIO_ReadGPI_5", GPIO_ReadGPI_5, [](Board &b, bool v) { Set_GPI(b, 5, v); }},
    {"GPIO_ReadGPI_6", GPIO_ReadGPI_6, [](Board &b, bool v) { Set_GPI(b, 6, v); }},
    {"GPIO_ReadGPI_7", GPIO_ReadGPI_7, [](Board &b, bool v) { Set_GPI(b, 7, v); }},
    {"GPIO_ReadGPI_8", GPIO_ReadGPI_8, [](Board &b, bool v) { Set_GPI(b, 8, v); }},
    {"MCU_GPIO_ReadGPI_Status_1", MCU_GPIO_ReadGPI_Status_1, [](Board &b, bool v) { Set_MCU_GPI(b, 1, v); }},
    {"MCU_GPIO_ReadGPI_Status_2", MCU_GPIO_ReadGPI_Status_2, [](Board &b, bool v) { Set_MCU_GPI(b, 2, v); }},
    {"LED_Control_GetIgnition", LED_Control_GetIgnition, Set_Ignition},
    {"Car_Battery_GetStatus", Car_Battery_GetStatus, Set_Car_Battery_OK},
    {"CANbus_Read_Data_link_detect", CANbus_Read_Data_link_detect, Set_CAN_Data_Link},
};

} // namespace

TEST_F(SimLibraryTest, SwitchesAreHeldByTheBoard)
{
    for (const Switch &s : switches) {
        // On comes before off, so the final 0 has to be written by the setter and cannot be left
        // over from a fresh board. It also leaves the bit clear for the next row.
        for (int value : {1, 0}) {
            SCOPED_TRACE(testing::Message() << s.name << "(" << value << ")");
            EXPECT_EQ(s.set(value), 1);
            if (s.read) {
                EXPECT_EQ(s.read(), value);
            }
            // Reads the bit from the file itself. This is the only proof for rows without a
            // reader, and for the others it catches a setter and reader that agree on the wrong
            // bit.
            EXPECT_EQ(s.field.get(Stored_Board().reg(s.port)), value);
        }
    }
}

TEST_F(SimLibraryTest, InputsFollowTheWorldAndIgnoreOutputs)
{
    for (const Input &input : inputs) {
        for (bool level : {true, false}) {
            SCOPED_TRACE(testing::Message() << input.name << " " << level);
            // The level changes in the file without the library taking part, so a reader that
            // returned a remembered value would fail here.
            Change_Board([&](Board &board) { input.set(board, level); });
            EXPECT_EQ(input.read(), level ? 1 : 0);
        }
    }
    // Outputs written with every bit set leave the inputs of their registers.
    GPIO_SetGPO_1(1);
    MCU_GPIO_SetGPO_Status_1(1);
    CANbus_Reset(1);
    // The loop ended each input on low, so a 1 here would mean that an output write had changed an
    // input.
    EXPECT_EQ(GPIO_ReadGPI_1(), 0);
    EXPECT_EQ(MCU_GPIO_ReadGPI_Status_1(), 0);
    EXPECT_EQ(CANbus_Read_Data_link_detect(), 0);
}

TEST_F(SimLibraryTest, PanicLatchIsSetByThePressAndClearedByTheLibrary)
{
    EXPECT_EQ(MCU_GPIO_ReadPANIC_Status(), 0);
    Change_Board(Press_Event_Button);
    EXPECT_EQ(MCU_GPIO_ReadPANIC_Status(), 1);

    EXPECT_EQ(MCU_GPIO_SetGPO_Status_2(1), 1); // writes the latch back as read
    EXPECT_EQ(MCU_GPIO_ReadPANIC_Status(), 1);

    EXPECT_EQ(MCU_GPIO_PANIC_Status_Clear(), 1);
    EXPECT_EQ(MCU_GPIO_ReadPANIC_Status(), 0);
    // Clearing the latch must not disturb the output set above, which a clear that wrote zero to
    // the whole register would switch off.
    EXPECT_EQ(MCU_GPIO_ReadGPO_Status_2(), 1);
}

TEST_F(SimLibraryTest, MeasurementGivesTheSimulatedVoltage)
{
    // The board holds tenths of a volt and the library returns thousandths: 135 becomes 13500,
    // which is 13.5 V. 600 is 0x0258 and so needs the high byte as well as the low one, while 0
    // must come back as a real reading, distinct from the error value -1.
    for (int decivolts : {135, 0, 600}) {
        Change_Board([&](Board &board) { Set_Input_Voltage(board, decivolts); });
        EXPECT_EQ(Voltage_Get_Value(), decivolts * 100);
    }
}

TEST_F(SimLibraryTest, VoltageModeIsTheWorldsAndThresholdsAreTheLibrarys)
{
    Change_Board([](Board &board) { Set_Voltage_Mode(board, 2); });
    EXPECT_EQ(Voltage_Get(), 2);
    EXPECT_EQ(Voltage_Select_Setting(3), 1);
    // Mode and threshold share one CMOS byte, so the threshold setter must keep the mode bits:
    // after storing 3 the mode still reads 2.
    EXPECT_EQ(Voltage_Get(), 2);
    EXPECT_EQ(VOLTAGE_THRESHOLD.get(Stored_Board().cmos[CMOS_VOLTAGE]), 3);
}

TEST_F(SimLibraryTest, WatchdogRunsFromItsEnableAndRestartsOnClear)
{
    EXPECT_EQ(WDT_Time_Setting(4), 1);
    EXPECT_EQ(WDT_Switch(1), 1);
    EXPECT_EQ(WDT_Clear_Timer(), 0x14);

    const Watchdog_State state = Watchdog(Stored_Board(), Now());
    EXPECT_TRUE(state.enabled);
    EXPECT_EQ(state.timeout, 16000);
    // The time left depends on how long the test took since the clear, so only its range is
    // checked: not yet expired, and no more than the full 16000.
    EXPECT_GT(state.left, 0);
    EXPECT_LE(state.left, 16000);
}

#ifdef SIM_TOOL // built on Linux only
TEST_F(SimLibraryTest, PersistentSettingsOutliveTheProcessAndAreCommitted)
{
    EXPECT_EQ(Power_On_Delay_Setting(1, 3), 1);
    EXPECT_EQ(Wake_On_RTC_Switch_Setting(1, 7, 30), 1);

    const Board board = Stored_Board();
    // The setting is kept twice, in the live register and in CMOS, with the same bit layout, so
    // one pair of fields decodes both copies.
    for (Byte delay : {board.reg(REG_DELAY), board.cmos[CMOS_DELAY]}) {
        EXPECT_EQ(DELAY_ON_ENABLE.get(delay), 1);
        EXPECT_EQ(DELAY_ON_CODE.get(delay), 3);
    }
    EXPECT_EQ(POWER_WAKE_RTC.get(board.reg(REG_POWER_CTRL)), 1);
    EXPECT_EQ(POWER_WAKE_RTC.get(board.cmos[CMOS_WAKE]), 1);

    // Another process, the control tool, finds them in the registers and in
    // CMOS, committed.
    const Child_Result show = Run_Child({SIM_TOOL, "show"});
    ASSERT_EQ(show.status, 0) << show.err;
    // Names end in a space so that a longer name starting the same way does not match. In 0x98 the
    // enable is bit 7 and delay code 3 sits from bit 3 up: 0x80 + (3 << 3) = 0x98. The 0x20 is the
    // RTC wake bit alone.
    const std::pair<const char *, const char *> expected[] = {
        {"REG_DELAY ", "0x98  power-on delay on (5 min)"},
        {"CMOS_DELAY ", "0x98  power-on delay on (5 min)"},
        {"REG_POWER_CTRL ", "0x20"},
        {"CMOS_WAKE ", "0x20  wake on wireless WAN off, wake on RTC on"},
        {"REG_RTC_HOUR ", "wake-up time 07:30"},
        {"CMOS_RTC_HOUR ", "wake-up time 07:30"},
        {"settings ", "settings         committed ("},
    };
    // A name missing from the output gives an empty line, in which the text is not found, so that
    // fails too.
    for (const auto &[name, text] : expected)
        EXPECT_NE(Line_Of(show.out, name).find(text), std::string::npos) << text << "\n" << show.out;
}
#endif

#ifdef SIM_TOOL
// The library cannot see a write that the board did not store; the driver
// says so, and takes no more accesses of that process, even once the file
// could be written again and the library is bound anew.
TEST_F(SimLibraryTest, LostWriteClosesTheDriverForTheProcessAndSaysWhy)
{
    // Run in a child because a lost write closes the driver for the whole process; made here, it
    // would break the tests that follow.
    const Child_Result client = Run_Child({SIM_CLIENT, "lose-write", "1", state_});
    EXPECT_EQ(client.status, 0);
    // Told once on stderr, at the next call: this program asks only later.
    EXPECT_EQ(client.err.rfind("qdx5100 simulated board: lost a write to port 0x0ED2: ", 0), 0u) << client.err;
    EXPECT_EQ(std::count(client.err.begin(), client.err.end(), '\n'), 1) << client.err;
    EXPECT_EQ(client.out.substr(0, 2), "0\n") << client.out;
    // Position 2 is directly after the "0\n" checked above, so the reason must follow it with
    // nothing between.
    EXPECT_EQ(client.out.find("lost a write to port 0x0ED2: cannot change the board: " + state_ +
                              " is write-protected (owner "),
              2u)
        << client.out;
    EXPECT_EQ(Stored_Board().reg(REG_GPO), 0x01);
}
#endif

TEST_F(SimLibraryTest, SettingsMadeByAnotherProcessAreFoundCommitted)
{
    const Child_Result client = Run_Child({SIM_CLIENT, "wake-rtc", "7", "30"});
    ASSERT_EQ(client.status, 0) << client.err;

    const Board board = Stored_Board();
    EXPECT_EQ(POWER_WAKE_RTC.get(board.reg(REG_POWER_CTRL)), 1);
    EXPECT_EQ(POWER_WAKE_RTC.get(board.cmos[CMOS_WAKE]), 1);
    for (Byte hour : {board.reg(REG_RTC_HOUR), board.cmos[CMOS_RTC_HOUR]})
        EXPECT_EQ(hour, 7);
    // Times are stored as plain binary numbers: 30 is 0x1E, where a BCD byte would be 0x30, or 48,
    // and fail.
    for (Byte minute : {board.reg(REG_RTC_MINUTE), board.cmos[CMOS_RTC_MINUTE]})
        EXPECT_EQ(minute, 30);
    EXPECT_TRUE(board.committed);
}

TEST_F(SimLibraryTest, TraceListsEveryAccess)
{
    const std::string trace = folder_ + "/trace";
    setenv("QDX5100_SIM_TRACE", trace.c_str(), 1);
    EXPECT_EQ(GPIO_SetGPO_3(1), 1);
    EXPECT_EQ(Voltage_Get(), 0);
    // Tracing stops before the file is read, so the text compared below is complete.
    unsetenv("QDX5100_SIM_TRACE");
    std::ifstream file(trace);
    std::ostringstream text;
    text << file.rdbuf();
    // The whole text is compared, so an extra, missing or reordered access fails. Setting output 3
    // reads the register and writes it back with 0x04 added; reading the mode selects a CMOS byte
    // through port 0x70, then reads it from 0x71.
    EXPECT_EQ(text.str(), "R 0x0ED2 0x0000\n"
                          "W 0x0ED2 0x0004\n"
                          "W 0x0070 0x0048\n"
                          "R 0x0071 0x0000\n");
}

TEST_F(SimLibraryTest, UnusableStateFileGivesTheLibrarysErrorValues)
{
    const std::string damaged = "format 1\ncommitted maybe\n";
    Write_State(damaged);
    // Setters and the initial call report failure as 0, but readers use -1, because 0 is a valid
    // level or voltage.
    EXPECT_EQ(Library_Initial(), 0);
    EXPECT_EQ(GPIO_ReadGPI_1(), -1);
    EXPECT_EQ(GPIO_SetGPO_1(1), 0);
    EXPECT_EQ(Voltage_Get_Value(), -1);
    // The failed calls must leave the damaged file exactly as it was, not quietly replace it with
    // a fresh board.
    EXPECT_EQ(Read_State(), damaged);

    // A fresh board makes the library usable again.
    std::string error;
    ASSERT_TRUE(Board_File(state_).Reset(true, error)) << error;
    // No Library_Release is needed in between: a failed start can be retried in the same process,
    // unlike a lost write.
    EXPECT_EQ(Library_Initial(), 1);
    EXPECT_EQ(GPIO_ReadGPI_1(), 0);
}
