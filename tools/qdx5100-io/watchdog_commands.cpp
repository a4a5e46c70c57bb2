#include "board.h"
#include "commands.h"
#include "values.h"

namespace qdx::tool {
namespace {

int Timeout_Code(const Invocation &invocation)
{
    return Duration_Code(WATCHDOG_TIMEOUTS,
                         Parse_Duration_Ms(invocation.Required(Option::Timeout), "the watchdog time-out"));
}

} // namespace

Action Prepare_Wdt_Set(const Invocation &invocation)
{
    const int code = Timeout_Code(invocation);
    return [code](Report &) { Checked_Set(WDT_Time_Setting(code), "the watchdog time-out"); };
}

Action Prepare_Wdt_Start(const Invocation &invocation)
{
    const bool with_timeout = invocation.Has(Option::Timeout);
    const int code = with_timeout ? Timeout_Code(invocation) : 0;
    return [with_timeout, code](Report &) {
        // The new time-out is in place before the count starts.
        if (with_timeout)
            Checked_Set(WDT_Time_Setting(code), "the watchdog time-out");
        Checked_Set(WDT_Switch(1), "the watchdog");
    };
}

Action Prepare_Wdt_Stop(const Invocation &)
{
    return [](Report &) { Checked_Set(WDT_Switch(0), "the watchdog"); };
}

Action Prepare_Wdt_Clear(const Invocation &)
{
    // The read of the register is what restarts the count; the byte read
    // tells nothing more.
    return [](Report &) { WDT_Clear_Timer(); };
}

} // namespace qdx::tool
