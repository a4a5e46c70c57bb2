// Watchdog: enable and time-out live in REG_WDT alone; any read of the
// register restarts the board's count.
#include "QDX5100_IO.h"
#include "port_access.h"

using namespace qdx;

unsigned char WDT_Switch(int enable)
{
    return Update_Register_Field(REG_WDT, WDT_ENABLE, enable, Is_Switch_Value(enable));
}

unsigned char WDT_Time_Setting(int code)
{
    return Update_Register_Field(REG_WDT, WDT_TIME_CODE, code, Is_Code(code, WDT_TIME_CODE_MAX));
}

unsigned char WDT_Clear_Timer(void)
{
    Byte byte = 0;
    Port_Read(REG_WDT, byte);
    return byte;
}
