// watch: the board's inputs as events, one line per change, for scripts
// that react to the event button, the ignition or an input.
//
// The board has no interrupt the library could wait on, so watch reads the
// inputs at every interval and compares them with the previous read. A
// change that comes and goes between two reads is not seen; the latches
// (PANIC) hold until they are cleared.
#include <string>

#include "board.h"
#include "commands.h"
#include "errors.h"
#include "polling.h"
#include "readings.h"
#include "values.h"

namespace qdx::tool {
namespace {

struct Watch {
    std::chrono::milliseconds interval;
    long long count; // 0: no end
    bool initial;
    bool json;
};

// The inputs, in the order of `status`.
Report Read_Inputs()
{
    Report inputs;
    for (Line_Family family : {Line_Family::Gpi, Line_Family::Mcu_Gpi}) {
        for (int line = 1; line <= Info(family).count; ++line)
            Add_Line(inputs, family, line);
    }
    for (Status_Bit bit : {Status_Bit::Panic, Status_Bit::Ignition, Status_Bit::Battery, Status_Bit::Can_Link})
        Add_Status_Bit(inputs, bit);
    Check_Driver_Fault("reading the inputs");
    return inputs;
}

void Run(const Watch &watch)
{
    const Stop_Signals stop;
    Report previous = Read_Inputs();
    if (watch.initial) {
        const Event_Time time = Now();
        for (const Report::Entry &entry : previous.Entries())
            Print_Event(watch.json, time, entry);
    }

    long long changes = 0;
    auto next = Clock::now() + watch.interval;
    while (!stop.Wait_Until(next)) {
        Report current = Read_Inputs();
        Event_Time time; // taken at the first change, once per poll
        const auto &was = previous.Entries();
        const auto &now = current.Entries();
        for (size_t i = 0; i < now.size(); ++i) {
            if (now[i].text == was[i].text)
                continue;
            if (time.wall.empty())
                time = Now();
            Print_Event(watch.json, time, now[i]);
            if (++changes == watch.count)
                return;
        }
        previous = std::move(current);
        next = Next_Poll(next, watch.interval);
    }
}

} // namespace

Action Prepare_Watch(const Invocation &invocation)
{
    Watch watch{Poll_Interval(invocation, std::chrono::milliseconds(100)), 0, invocation.Has(Option::Initial),
                invocation.Has(Option::Json)};
    if (invocation.Has(Option::Count))
        watch.count = Parse_Count(invocation.Required(Option::Count), "changes");
    return [watch](Report &) { Run(watch); };
}

} // namespace qdx::tool
