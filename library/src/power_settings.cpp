// Persistent power settings: power-on and power-off delays, wake-up by RTC
// alarm and by the wireless WAN module. Each is written to its live register
// and to its CMOS copy, then committed to the board. Each export holds the
// handshake lock throughout, so that its commit is its own.
#include "QDX5100_IO.h"
#include "cmos.h"
#include "port_access.h"

using namespace qdx;

namespace {

unsigned char Delay_Setting(Field enable_field, Field code_field, int enable, int code)
{
    const Board_Lock handshake(PORT_LOCK_HANDSHAKE);
    bool done = Mirrored_Field_Update(REG_DELAY, CMOS_DELAY, enable_field, enable,
                                      Is_Switch_Value(enable));
    done &= Mirrored_Field_Update(REG_DELAY, CMOS_DELAY, code_field, code,
                                  Is_Code(code, code_field.max()));
    done &= Commit_Handshake() == 1;
    return done ? 1 : 0;
}

} // namespace

unsigned char Power_On_Delay_Setting(int enable, int code)
{
    return Delay_Setting(DELAY_ON_ENABLE, DELAY_ON_CODE, enable, code);
}

unsigned char Power_Off_Delay_Setting(int enable, int code)
{
    return Delay_Setting(DELAY_OFF_ENABLE, DELAY_OFF_CODE, enable, code);
}

unsigned char Wake_On_RTC_Switch_Setting(int enable, unsigned char hour, unsigned char minute)
{
    const Board_Lock handshake(PORT_LOCK_HANDSHAKE);
    bool done = false;
    {
        const Board_Lock accesses(PORT_LOCK_ACCESSES);
        done = Mirrored_Field_Update(REG_POWER_CTRL, CMOS_WAKE, POWER_WAKE_RTC, enable,
                                     Is_Switch_Value(enable));
        // The wake time is written whatever the enable argument is.
        done &= Port_Write_Checked(REG_RTC_HOUR, hour) && Port_Write_Checked(REG_RTC_MINUTE, minute);
        done &= CMOS_Write_Byte(CMOS_RTC_HOUR, hour) && CMOS_Write_Byte(CMOS_RTC_MINUTE, minute);
    }
    done &= Commit_Handshake() == 1;
    return done ? 1 : 0;
}

unsigned char Wake_On_Wireless_WAN_Switch(int enable)
{
    const Board_Lock handshake(PORT_LOCK_HANDSHAKE);
    bool done = Mirrored_Field_Update(REG_POWER_CTRL, CMOS_WAKE, POWER_WAKE_WWAN, enable,
                                      Is_Switch_Value(enable));
    done &= Commit_Handshake() == 1;
    return done ? 1 : 0;
}
