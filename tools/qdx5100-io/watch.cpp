// watch: the board's inputs as events, one line per change, for scripts
// that react to the event button, the ignition or an input.
//
// The board has no interrupt the library could wait on, so watch reads the
// inputs at every interval and compares them with the previous read. A
// change that comes and goes between two reads is not seen; the latches
// (PANIC) hold until they are cleared.
#include <sys/time.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <ctime>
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

// Local time with its offset from UTC and milliseconds:
// 2026-12-16T07:05:42.120+01:00.
std::string Timestamp()
{
    timeval now{};
    gettimeofday(&now, nullptr);
    tm local{};
    localtime_r(&now.tv_sec, &local);
    char date[32];
    char offset[8];
    std::strftime(date, sizeof date, "%Y-%m-%dT%H:%M:%S", &local);
    std::strftime(offset, sizeof offset, "%z", &local); // +0100
    char stamp[64];
    std::snprintf(stamp, sizeof stamp, "%s.%03ld%.3s:%.2s", date, static_cast<long>(now.tv_usec / 1000), offset,
                  offset + 3);
    return stamp;
}

void Print_Event(const Watch &watch, const std::string &time, const Report::Entry &entry)
{
    if (watch.json) {
        Report event;
        event.Add("time", time);
        event.Add(entry.group, entry.key, entry.text);
        event.Print_Json(stdout);
    } else {
        std::string input = entry.group.empty() ? entry.key : entry.group + " " + entry.key;
        for (char &c : input) {
            if (c == '_')
                c = ' ';
        }
        std::printf("%s %s %s\n", time.c_str(), input.c_str(), entry.text.c_str());
    }
    Flush_Line();
}

void Run(const Watch &watch)
{
    const Stop_Signals stop;
    Report previous = Read_Inputs();
    if (watch.initial) {
        const std::string time = Timestamp();
        for (const Report::Entry &entry : previous.Entries())
            Print_Event(watch, time, entry);
    }

    long long changes = 0;
    auto next = Clock::now() + watch.interval;
    while (!stop.Wait_Until(next)) {
        Report current = Read_Inputs();
        std::string time; // taken at the first change, once per poll
        const auto &was = previous.Entries();
        const auto &now = current.Entries();
        for (size_t i = 0; i < now.size(); ++i) {
            if (now[i].text == was[i].text)
                continue;
            if (time.empty())
                time = Timestamp();
            Print_Event(watch, time, now[i]);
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
    if (invocation.Has(Option::Count)) {
        const std::string &count = invocation.Required(Option::Count);
        char *end = nullptr;
        watch.count = std::strtoll(count.c_str(), &end, 10);
        if (count.empty() || !std::isdigit(static_cast<unsigned char>(count[0])) || *end != '\0' || watch.count < 1)
            throw Usage_Error("'" + count + "' is not a count of changes: give a whole number from 1");
    }
    return [watch](Report &) { Run(watch); };
}

} // namespace qdx::tool
