// panic wait: every press of the event button, once, for scripts that alert
// someone.
//
// The board latches a press until the latch is cleared. Waiting for a change
// of the latch (as watch does) loses every press that comes while it is
// still recorded, and a script that clears it itself races the next poll.
// So this command owns the latch: whenever it reads "recorded" it clears the
// latch at once, then prints the press, then reads again without waiting, so
// that a press between the clear and the next poll is not left for later.
// A press already latched when it starts is reported first.
#include "board.h"
#include "commands.h"
#include "errors.h"
#include "polling.h"
#include "values.h"

namespace qdx::tool {
namespace {

struct Panic_Wait {
    std::chrono::milliseconds interval;
    long long count; // 0: no end
    bool json;
};

bool Recorded()
{
    const int latch = Checked(MCU_GPIO_ReadPANIC_Status(), "the PANIC latch");
    Check_Driver_Fault("reading the PANIC latch");
    return latch == 1;
}

void Run(const Panic_Wait &wait)
{
    const Stop_Signals stop;
    long long presses = 0;
    auto next = Clock::now();
    do {
        // A press is read again at once after its clear; a latch that is
        // recorded again right away waits for the next poll, not a spin.
        for (int read = 0; read < 2 && Recorded(); ++read) {
            const Event_Time time = Now();
            Checked_Set(MCU_GPIO_PANIC_Status_Clear(), "the PANIC latch");
            Check_Driver_Fault("clearing the PANIC latch");
            Print_Event(wait.json, time, {"", "panic", "recorded", "\"recorded\"", "1"});
            if (++presses == wait.count)
                return;
        }
        next = Next_Poll(next, wait.interval);
    } while (!stop.Wait_Until(next));
}

} // namespace

Action Prepare_Panic_Wait(const Invocation &invocation)
{
    Panic_Wait wait{Poll_Interval(invocation, std::chrono::milliseconds(100)), 0, invocation.Has(Option::Json)};
    if (invocation.Has(Option::Count))
        wait.count = Parse_Count(invocation.Required(Option::Count), "presses");
    return [wait](Report &) { Run(wait); };
}

} // namespace qdx::tool
