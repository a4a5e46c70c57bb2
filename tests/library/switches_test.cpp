// Single-bit switches: read, change one bit, write back.
#include "board_fixture.h"

#include <climits>

using namespace qdx;

namespace {

// set returns 1 on success and 0 on failure; bit counts from 0.
struct Switch {
    const char *name;
    unsigned char (*set)(int);
    Port port;
    int bit;
};

// The expected register and bit of each switch. Several switches share a register, which is why
// the tests also check that the neighbouring bits survive.
const Switch switches[] = {
    {"GPIO_SetGPO_1", GPIO_SetGPO_1, REG_GPO, 0},
    {"GPIO_SetGPO_2", GPIO_SetGPO_2, REG_GPO, 1},
    {"GPIO_SetGPO_3", GPIO_SetGPO_3, REG_GPO, 2},
    {"GPIO_SetGPO_4", GPIO_SetGPO_4, REG_GPO, 3},
    {"GPIO_SetGPO_5", GPIO_SetGPO_5, REG_GPO, 4},
    {"GPIO_SetGPO_6", GPIO_SetGPO_6, REG_GPO, 5},
    {"GPIO_SetGPO_7", GPIO_SetGPO_7, REG_GPO, 6},
    {"GPIO_SetGPO_8", GPIO_SetGPO_8, REG_GPO, 7},
    {"GPIO_SetGPIO_Status_1", GPIO_SetGPIO_Status_1, REG_GPIO_DIR, 0},
    {"GPIO_SetGPIO_Status_2", GPIO_SetGPIO_Status_2, REG_GPIO_DIR, 1},
    {"GPIO_SetGPIO_Status_3", GPIO_SetGPIO_Status_3, REG_GPIO_DIR, 2},
    {"GPIO_SetGPIO_Status_4", GPIO_SetGPIO_Status_4, REG_GPIO_DIR, 3},
    {"GPIO_SetGPIO_Status_5", GPIO_SetGPIO_Status_5, REG_GPIO_DIR, 4},
    {"GPIO_SetGPIO_Status_6", GPIO_SetGPIO_Status_6, REG_GPIO_DIR, 5},
    {"GPIO_SetGPIO_Status_7", GPIO_SetGPIO_Status_7, REG_GPIO_DIR, 6},
    {"GPIO_SetGPIO_Status_8", GPIO_SetGPIO_Status_8, REG_GPIO_DIR, 7},
    {"MCU_GPIO_SetGPO_Status_1", MCU_GPIO_SetGPO_Status_1, REG_MCU_GPIO, 0},
    {"MCU_GPIO_SetGPO_Status_2", MCU_GPIO_SetGPO_Status_2, REG_MCU_GPIO, 1},
    {"Module_Wireless_LAN_Switch", Module_Wireless_LAN_Switch, REG_POWER_CTRL, 1},
    {"EXTERNAL_12V_Power", EXTERNAL_12V_Power, REG_POWER_CTRL, 2},
    {"Bypass_Car_Battery_Power", Bypass_Car_Battery_Power, REG_POWER_CTRL, 3},
    {"SIM_CARD_Switch_Internal_or_External", SIM_CARD_Switch_Internal_or_External, REG_POWER_CTRL, 6},
    {"SIM_CARD_Switch", SIM_CARD_Switch, REG_POWER_CTRL, 7},
    {"Module_Wireless_LAN_DIS3_L_Switch", Module_Wireless_LAN_DIS3_L_Switch, REG_MODULE_POWER, 4},
    {"Module_USB_RCon_Power_Switch", Module_USB_RCon_Power_Switch, REG_MODULE_POWER, 5},
    {"Module_USB_FCon_Power_Switch", Module_USB_FCon_Power_Switch, REG_MODULE_POWER, 6},
    {"Module_GPS_Power_Switch", Module_GPS_Power_Switch, REG_MODULE_POWER, 7},
    {"CANbus_Reset", CANbus_Reset, REG_CAN, 1},
    {"CANbus_Power_Reset", CANbus_Power_Reset, REG_CAN, 3},
};

class BitSwitch : public BoardTest, public ::testing::WithParamInterface<Switch> {};

} // namespace

// Runs both settings over four starting bytes. For bit 3 and 0x5A, setting 0 writes 0x52, while
// setting 1 writes 0x5A again because the bit was already set. The write is expected in both
// cases.
TEST_P(BitSwitch, ChangesOnlyItsBitAndWritesEvenWhenUnchanged)
{
    const Switch &s = GetParam();
    const unsigned mask = 1u << s.bit;
    // 0x5A and 0xA5 are complements, so each bit is seen both set and clear among mixed
    // neighbours.
    for (unsigned before : {0x5Au, 0xA5u, 0x00u, 0xFFu}) {
        for (int value : {0, 1}) {
            SCOPED_TRACE(testing::Message() << "before 0x" << std::hex << before << " value " << value);
            Recording_Reset();
            Recording_Set_Port(s.port, static_cast<unsigned char>(before));
            // This must follow the reset, which clears the noise. The expected write has no upper
            // bits, so the switch has to strip them from what it read.
            Recording_Set_Read_Noise(0xAB00);
            const unsigned after = value ? (before | mask) : (before & ~mask);
            EXPECT_EQ(s.set(value), 1);
            EXPECT_EQ(Trace(), (std::vector<Access>{R(s.port, before), W(s.port, after)}));
        }
    }
}

// The register is read before the value is refused, so one read and no write is the expected
// trace.
TEST_P(BitSwitch, RejectsAnyOtherValueAfterReadingAndReportsIt)
{
    const Switch &s = GetParam();
    // 256 and INT_MIN have a low byte of 0 and would pass as "off" if the argument were narrowed
    // before the check.
    for (int value : {2, -1, 256, INT_MIN, INT_MAX}) {
        Recording_Reset();
        Recording_Set_Port(s.port, 0x5A);
        EXPECT_EQ(s.set(value), 0) << value;
        EXPECT_EQ(Trace(), (std::vector<Access>{R(s.port, 0x5A)})) << value;
    }
}

// The value 1 is a valid one, so the 0 returned can only come from the closed driver.
TEST_P(BitSwitch, DoesNothingWhenTheDriverIsClosed)
{
    Recording_Set_Driver_Open(0);
    EXPECT_EQ(GetParam().set(1), 0);
    EXPECT_TRUE(Trace().empty());
}

INSTANTIATE_TEST_SUITE_P(AllSwitches, BitSwitch, ::testing::ValuesIn(switches),
                         [](const auto &info) { return std::string(info.param.name); });

class SwitchCombinations : public BoardTest {};

// Bits 6 and 7 together give 0x40 + 0x80 = 0xC0. The library accepts the combination, so a caller
// that must avoid it has to check for itself.
TEST_F(SwitchCombinations, ExternalSimWithSimTwoIsTheCallersToRefuse)
{
    EXPECT_EQ(SIM_CARD_Switch_Internal_or_External(1), 1);
    EXPECT_EQ(SIM_CARD_Switch(1), 1);
    EXPECT_EQ(Recording_Get_Port(REG_POWER_CTRL), 0xC0);
}

// Bit 7 has to be written back as 1, since writing it as 0 is how the event is cleared. The
// outputs add bits 0 and 1: 0x80 becomes 0x83.
TEST_F(SwitchCombinations, McuOutputsKeepARecordedPanicEvent)
{
    Recording_Set_Port(REG_MCU_GPIO, 0x80);
    EXPECT_EQ(MCU_GPIO_SetGPO_Status_1(1), 1);
    EXPECT_EQ(MCU_GPIO_SetGPO_Status_2(1), 1);
    EXPECT_EQ(Recording_Get_Port(REG_MCU_GPIO), 0x83);
}

// Bits 1 and 3 give 0x0A. Neither call takes its bit back, so a reset pulse needs a second call
// with 0, which here leaves 0x08.
TEST_F(SwitchCombinations, CanResetBitsStayUntilTheCallerClearsThem)
{
    EXPECT_EQ(CANbus_Reset(1), 1);
    EXPECT_EQ(CANbus_Power_Reset(1), 1);
    EXPECT_EQ(Recording_Get_Port(REG_CAN), 0x0A);
    EXPECT_EQ(CANbus_Reset(0), 1);
    EXPECT_EQ(Recording_Get_Port(REG_CAN), 0x08);
}
