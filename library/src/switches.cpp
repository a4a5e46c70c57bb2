// Single-bit output switches: a read-modify-write of one bit, no CMOS copy,
// no commit. Only exactly 0 and 1 are acted on.
#include "QDX5100_IO.h"
#include "numbered_lines.h"
#include "port_access.h"

using namespace qdx;

// Each use defines one export that returns what Update_Register_Field returns. The value goes in
// unchanged beside its validity, so name(2) still reads the register but writes nothing and
// returns 0.
#define QDX_DEFINE_SWITCH(name, reg, field)                                                        \
    unsigned char name(int value)                                                                  \
    {                                                                                              \
        return Update_Register_Field(reg, field, value, Is_Switch_Value(value));                   \
    }
// The line lists pass n and field first, then the arguments given to the list, so this parameter
// order must stay. The number is pasted onto the name: GPIO_SetGPO_ with 3 becomes GPIO_SetGPO_3.
#define QDX_DEFINE_NUMBERED_SWITCH(n, field, name, reg) QDX_DEFINE_SWITCH(name##n, reg, field)

// The lists supply number and field, and only name prefix and register are given here. The readers
// of the same lines expand the same list, which keeps setter and reader on one field.
QDX_GPIO_LINES(QDX_DEFINE_NUMBERED_SWITCH, GPIO_SetGPO_, REG_GPO)
QDX_GPIO_LINES(QDX_DEFINE_NUMBERED_SWITCH, GPIO_SetGPIO_Status_, REG_GPIO_DIR)
QDX_MCU_GPO_LINES(QDX_DEFINE_NUMBERED_SWITCH, MCU_GPIO_SetGPO_Status_, REG_MCU_GPIO)

QDX_DEFINE_SWITCH(Module_Wireless_LAN_Switch, REG_POWER_CTRL, POWER_WLAN)
QDX_DEFINE_SWITCH(EXTERNAL_12V_Power, REG_POWER_CTRL, POWER_EXTERNAL_12V)
QDX_DEFINE_SWITCH(Bypass_Car_Battery_Power, REG_POWER_CTRL, POWER_BYPASS_CAR_BATTERY)
QDX_DEFINE_SWITCH(SIM_CARD_Switch_Internal_or_External, REG_POWER_CTRL, POWER_SIM_EXTERNAL)
QDX_DEFINE_SWITCH(SIM_CARD_Switch, REG_POWER_CTRL, POWER_SIM_SLOT)
QDX_DEFINE_SWITCH(Module_Wireless_LAN_DIS3_L_Switch, REG_MODULE_POWER, MODULE_WLAN_DIS3_L)
QDX_DEFINE_SWITCH(Module_USB_RCon_Power_Switch, REG_MODULE_POWER, MODULE_USB_RCON_POWER)
QDX_DEFINE_SWITCH(Module_USB_FCon_Power_Switch, REG_MODULE_POWER, MODULE_USB_FCON_POWER)
QDX_DEFINE_SWITCH(Module_GPS_Power_Switch, REG_MODULE_POWER, MODULE_GPS_POWER)
QDX_DEFINE_SWITCH(CANbus_Reset, REG_CAN, CAN_RESET)
QDX_DEFINE_SWITCH(CANbus_Power_Reset, REG_CAN, CAN_POWER_RESET)
