// Any sequence of calls with any arguments stays inside the board's map.
#include "board_fixture.h"

#include <algorithm>
#include <climits>
#include <functional>
#include <random>

using namespace qdx;

namespace {

using Rng = std::mt19937;

// One draw in four is a raw 32-bit value. The others come from the edge list, so small settings
// and the values just past them turn up far more often than a uniform draw would give.
int Any_Argument(Rng &rng)
{
    static const int edges[] = {0, 1, 2, 3, 7, 8, 9, 15, 16, -1, 255, 256, INT_MIN, INT_MAX};
    if (rng() % 4 == 0)
        return static_cast<int>(rng());
    return edges[rng() % std::size(edges)];
}

// run takes the generator so that arguments are drawn when the call is made, not when the table is
// built.
struct Call {
    std::function<void(Rng &)> run;
    int weight; // the calls that wait are drawn rarely
};

// Wraps exports of different signatures in one callable form. Return values are dropped because
// the test judges only the trace and the final CMOS byte. The weights add up to 1376, so in 1500
// draws a call of weight 20 comes up about 22 times and one of weight 1 about once.
std::vector<Call> All_Exports()
{
    using Reader = int (*)(void);
    using Switch = unsigned char (*)(int);
    std::vector<Call> calls;
    for (Reader r : {GPIO_ReadGPI_1, GPIO_ReadGPI_2, GPIO_ReadGPI_3, GPIO_ReadGPI_4, GPIO_ReadGPI_5,
                     GPIO_ReadGPI_6, GPIO_ReadGPI_7, GPIO_ReadGPI_8, GPIO_ReadGPO_1, GPIO_ReadGPO_2,
                     GPIO_ReadGPO_3, GPIO_ReadGPO_4, GPIO_ReadGPO_5, GPIO_ReadGPO_6, GPIO_ReadGPO_7,
                     GPIO_ReadGPO_8, GPIO_ReadGPIO_Status_1, GPIO_ReadGPIO_Status_2,
                     GPIO_ReadGPIO_Status_3, GPIO_ReadGPIO_Status_4, GPIO_ReadGPIO_Status_5,
                     GPIO_ReadGPIO_Status_6, GPIO_ReadGPIO_Status_7, GPIO_ReadGPIO_Status_8,
                     MCU_GPIO_ReadGPO_Status_1, MCU_GPIO_ReadGPO_Status_2, MCU_GPIO_ReadGPI_Status_1,
                     MCU_GPIO_ReadGPI_Status_2, MCU_GPIO_ReadPANIC_Status, LED_Control_GetIgnition,
                     Car_Battery_GetStatus, CANbus_Read_Data_link_detect, Voltage_Get, Library_Initial})
        calls.push_back({[r](Rng &) { r(); }, 20});
    for (Switch s : {GPIO_SetGPO_1, GPIO_SetGPO_2, GPIO_SetGPO_3, GPIO_SetGPO_4, GPIO_SetGPO_5,
                     GPIO_SetGPO_6, GPIO_SetGPO_7, GPIO_SetGPO_8, GPIO_SetGPIO_Status_1,
                     GPIO_SetGPIO_Status_2, GPIO_SetGPIO_Status_3, GPIO_SetGPIO_Status_4,
                     GPIO_SetGPIO_Status_5, GPIO_SetGPIO_Status_6, GPIO_SetGPIO_Status_7,
                     GPIO_SetGPIO_Status_8, MCU_GPIO_SetGPO_Status_1, MCU_GPIO_SetGPO_Status_2,
                     Module_Wireless_LAN_Switch, EXTERNAL_12V_Power, Bypass_Car_Battery_Power,
                     SIM_CARD_Switch_Internal_or_External, SIM_CARD_Switch,
                     Module_Wireless_LAN_DIS3_L_Switch, Module_USB_RCon_Power_Switch,
                     Module_USB_FCon_Power_Switch, Module_GPS_Power_Switch, CANbus_Reset,
                     CANbus_Power_Reset, WDT_Switch, WDT_Time_Setting, Voltage_Select_Setting})
        calls.push_back({[s](Rng &rng) { s(Any_Argument(rng)); }, 20});
    calls.push_back({[](Rng &) { MCU_GPIO_PANIC_Status_Clear(); }, 20});
    calls.push_back({[](Rng &) { WDT_Clear_Timer(); }, 20});
    // Release can fall anywhere in the sequence, so later calls also have to behave after it.
    calls.push_back({[](Rng &) { Library_Release(); }, 5});
    calls.push_back({[](Rng &) {
                         int major, minor;
                         Get_DLL_Version(&major, &minor);
                     },
                     5});
    calls.push_back({[](Rng &) { Voltage_Get_Value(); }, 2});
    // The compiler chooses which of the two arguments is drawn first, so the same seed may give
    // other calls on another toolchain.
    calls.push_back({[](Rng &rng) { Power_On_Delay_Setting(Any_Argument(rng), Any_Argument(rng)); }, 1});
    calls.push_back({[](Rng &rng) { Power_Off_Delay_Setting(Any_Argument(rng), Any_Argument(rng)); }, 1});
    // The last two arguments are cut to a byte and cover 0 to 255.
    calls.push_back({[](Rng &rng) {
                         Wake_On_RTC_Switch_Setting(Any_Argument(rng), static_cast<unsigned char>(rng()),
                                                    static_cast<unsigned char>(rng()));
                     },
                     1});
    calls.push_back({[](Rng &rng) { Wake_On_Wireless_WAN_Switch(Any_Argument(rng)); }, 1});
    return calls;
}

bool Is_Register(Port port)
{
    return std::find(REGISTER_PORTS.begin(), REGISTER_PORTS.end(), port) != REGISTER_PORTS.end();
}

// Reading these ports stays allowed; the test uses this only to forbid writes.
bool Is_Read_Only(Port port)
{
    return port == REG_GPI || port == REG_ADC_LOW || port == REG_ADC_HIGH || port == REG_STATUS;
}

} // namespace

class RandomCalls : public BoardTest {};

TEST_F(RandomCalls, StayInsideTheRegisterMapAndKeepTheInputVoltageMode)
{
    // The fixed seed gives the same starting contents in each run, so a failure can be repeated.
    Rng rng(20261216);
    for (Port port : REGISTER_PORTS)
        Recording_Set_Port(port, static_cast<unsigned char>(rng()));
    for (Byte index = 0; index < 128; ++index)
        Recording_Set_Cmos(index, static_cast<unsigned char>(rng()));
    // Reads now carry 0xC3 in the upper byte, for example 0xC35A for a stored 0x5A. A value
    // written back unmasked would fail the 0xFF limit below.
    Recording_Set_Read_Noise(0xC300);
    // Taken before the calls start. The low two bits are left out because calls may change them;
    // the upper six must survive.
    const Byte mode_bits = Recording_Get_Cmos(CMOS_VOLTAGE) & 0xFC;

    const auto calls = All_Exports();
    std::vector<int> weights;
    for (const Call &call : calls)
        weights.push_back(call.weight);
    // Weights are in the order of calls, so a drawn number is directly an index into calls.
    std::discrete_distribution<size_t> pick(weights.begin(), weights.end());

    for (int i = 0; i < 1500; ++i)
        calls[pick(rng)].run(rng);

    // Follows the CMOS index through the trace, so that a data write can be matched to its byte.
    // 0xFF lies outside the 128 indexes and means none chosen yet.
    Byte selected = 0xFF;
    for (const Access &a : Trace()) {
        SCOPED_TRACE(testing::Message() << a);
        ASSERT_TRUE(Is_Register(a.port) || a.port == CMOS_INDEX_PORT || a.port == CMOS_DATA_PORT);
        if (a.kind != 'W')
            continue;
        ASSERT_LE(a.value, 0xFF) << "upper bits reached the port";
        ASSERT_FALSE(Is_Read_Only(a.port));
        // An index write is checked even if only a read follows it.
        if (a.port == CMOS_INDEX_PORT) {
            ASSERT_NE(std::find(CMOS_BYTES.begin(), CMOS_BYTES.end(), a.value), CMOS_BYTES.end());
            selected = static_cast<Byte>(a.value);
        }
        // Checks each write as it happened; a mode bit lost and later restored would escape the
        // final comparison.
        if (a.port == CMOS_DATA_PORT && selected == CMOS_VOLTAGE) {
            ASSERT_EQ(a.value & 0xFC, mode_bits);
        }
    }
    EXPECT_EQ(Recording_Get_Cmos(CMOS_VOLTAGE) & 0xFC, mode_bits);
}
