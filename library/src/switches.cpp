// Single-bit output switches: a read-modify-write of one bit, no CMOS copy,
// no commit. Only exactly 0 and 1 are acted on.
#include "QDX5100_IO.h"
#include "port_access.h"

using namespace qdx;

// Export, register, bit.
#define QDX_SWITCHES(X)                                                                            \
    X(GPIO_SetGPO_1, REG_GPO, line_bit(1))                                                         \
    X(GPIO_SetGPO_2, REG_GPO, line_bit(2))                                                         \
    X(GPIO_SetGPO_3, REG_GPO, line_bit(3))                                                         \
    X(GPIO_SetGPO_4, REG_GPO, line_bit(4))                                                         \
    X(GPIO_SetGPO_5, REG_GPO, line_bit(5))                                                         \
    X(GPIO_SetGPO_6, REG_GPO, line_bit(6))                                                         \
    X(GPIO_SetGPO_7, REG_GPO, line_bit(7))                                                         \
    X(GPIO_SetGPO_8, REG_GPO, line_bit(8))                                                         \
    X(GPIO_SetGPIO_Status_1, REG_GPIO_DIR, line_bit(1))                                            \
    X(GPIO_SetGPIO_Status_2, REG_GPIO_DIR, line_bit(2))                                            \
    X(GPIO_SetGPIO_Status_3, REG_GPIO_DIR, line_bit(3))                                            \
    X(GPIO_SetGPIO_Status_4, REG_GPIO_DIR, line_bit(4))                                            \
    X(GPIO_SetGPIO_Status_5, REG_GPIO_DIR, line_bit(5))                                            \
    X(GPIO_SetGPIO_Status_6, REG_GPIO_DIR, line_bit(6))                                            \
    X(GPIO_SetGPIO_Status_7, REG_GPIO_DIR, line_bit(7))                                            \
    X(GPIO_SetGPIO_Status_8, REG_GPIO_DIR, line_bit(8))                                            \
    X(MCU_GPIO_SetGPO_Status_1, REG_MCU_GPIO, MCU_GPO_1)                                           \
    X(MCU_GPIO_SetGPO_Status_2, REG_MCU_GPIO, MCU_GPO_2)                                           \
    X(Module_Wireless_LAN_Switch, REG_POWER_CTRL, POWER_WLAN)                                      \
    X(EXTERNAL_12V_Power, REG_POWER_CTRL, POWER_EXTERNAL_12V)                                      \
    X(Bypass_Car_Battery_Power, REG_POWER_CTRL, POWER_BYPASS_CAR_BATTERY)                          \
    X(SIM_CARD_Switch_Internal_or_External, REG_POWER_CTRL, POWER_SIM_EXTERNAL)                    \
    X(SIM_CARD_Switch, REG_POWER_CTRL, POWER_SIM_SLOT)                                             \
    X(Module_Wireless_LAN_DIS3_L_Switch, REG_MODULE_POWER, MODULE_WLAN_DIS3_L)                     \
    X(Module_USB_RCon_Power_Switch, REG_MODULE_POWER, MODULE_USB_RCON_POWER)                       \
    X(Module_USB_FCon_Power_Switch, REG_MODULE_POWER, MODULE_USB_FCON_POWER)                       \
    X(Module_GPS_Power_Switch, REG_MODULE_POWER, MODULE_GPS_POWER)                                 \
    X(CANbus_Reset, REG_CAN, CAN_RESET)                                                            \
    X(CANbus_Power_Reset, REG_CAN, CAN_POWER_RESET)

#define QDX_DEFINE_SWITCH(name, reg, field)                                                        \
    unsigned char name(int value)                                                                  \
    {                                                                                              \
        return Update_Register_Field(reg, field, value, Is_Switch_Value(value));                   \
    }
QDX_SWITCHES(QDX_DEFINE_SWITCH)
