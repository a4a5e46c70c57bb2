// The settings the board keeps across power-off. The library writes each to
// its register and its CMOS copy and commits it, which takes half a second.
// It also writes every part of a setting in one call (a delay's switch with
// its time, the RTC wake-up with its time of day), so the tool asks for all
// parts: there is no way to read the stored ones back and keep them. A
// setting switched off needs no time: it stores the first one, and switching
// it on always asks for the time.
#include "board.h"
#include "commands.h"
#include "values.h"

namespace qdx::tool {
namespace {

using Delay_Setting = unsigned char (*)(int enable, int code);

Action Delay(const Invocation &invocation, const Duration_Codes &codes, Delay_Setting setting)
{
    const int enable = Parse_Switch(invocation.args.at(0), "a delay state");
    const bool timed = enable || invocation.Has(Option::Time);
    const int code =
        timed ? Duration_Code(codes, Parse_Duration_Ms(invocation.Required(Option::Time), codes.what)) : 0;
    return [&codes, setting, enable, code](Report &) { Checked_Set(setting(enable, code), codes.what); };
}

} // namespace

Action Prepare_Power_On_Delay(const Invocation &invocation)
{
    return Delay(invocation, POWER_ON_DELAYS, Power_On_Delay_Setting);
}

Action Prepare_Power_Off_Delay(const Invocation &invocation)
{
    return Delay(invocation, POWER_OFF_DELAYS, Power_Off_Delay_Setting);
}

Action Prepare_Wake_Rtc(const Invocation &invocation)
{
    const int enable = Parse_Switch(invocation.args.at(0), "a wake-up state");
    const bool timed = enable || invocation.Has(Option::At);
    const Clock_Time at = timed ? Parse_Clock_Time(invocation.Required(Option::At)) : Clock_Time{0, 0};
    return [enable, at](Report &) {
        Checked_Set(Wake_On_RTC_Switch_Setting(enable, static_cast<unsigned char>(at.hour),
                                               static_cast<unsigned char>(at.minute)),
                    "the wake-up by RTC alarm");
    };
}

Action Prepare_Wake_Wwan(const Invocation &invocation)
{
    const int enable = Parse_Switch(invocation.args.at(0), "a wake-up state");
    return [enable](Report &) { Checked_Set(Wake_On_Wireless_WAN_Switch(enable), "the wake-up by wireless WAN"); };
}

} // namespace qdx::tool
