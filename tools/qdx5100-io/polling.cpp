/*
 * Gives a polling loop its timing, its stop handling and its event output. A loop creates
 * Stop_Signals before its first poll, then alternates its work with Next_Poll and Wait_Until,
 * which is the one place here that takes a blocked signal. Deadlines run on the steady clock, so
 * setting the wall clock neither shortens nor stretches a wait.
 */
#include "polling.h"

#include <sys/time.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>

#include "errors.h"
#include "values.h"

namespace qdx::tool {

Stop_Signals::Stop_Signals()
{
    sigemptyset(&set_);
    sigaddset(&set_, SIGTERM);
    sigaddset(&set_, SIGINT);
    sigaddset(&set_, SIGHUP); // a closed terminal or SSH session
    // The old mask is not kept and there is no destructor, so the signals stay blocked after the
    // object is gone.
    sigprocmask(SIG_BLOCK, &set_, nullptr);
}

bool Stop_Signals::Wait_Until(Clock::time_point deadline) const
{
    for (;;) {
        // Worked out again on each round, so that a wait cut short by EINTR goes on for the rest
        // of the time only.
        const auto left = std::chrono::duration_cast<std::chrono::nanoseconds>(deadline - Clock::now());
        timespec wait{0, 0};
        // A timespec needs 0 to 999999999 nanoseconds: 1500000000 ns becomes 1 s and 500000000 ns.
        // A deadline already past keeps the zero wait, because a negative one would fail with
        // EINVAL and this loop would retry it forever.
        if (left.count() > 0)
            wait = {static_cast<time_t>(left.count() / 1000000000), static_cast<long>(left.count() % 1000000000)};
        // A zero wait still takes a signal that is already pending.
        if (sigtimedwait(&set_, nullptr, &wait) > 0)
            return true;
        if (errno == EAGAIN)
            return false;
        // EINTR: another signal's handler ran; keep waiting.
    }
}

std::chrono::milliseconds Poll_Interval(const Invocation &invocation, std::chrono::milliseconds default_interval)
{
    if (!invocation.Has(Option::Poll))
        return default_interval;
    const long long ms = Parse_Duration_Ms(invocation.Required(Option::Poll), "the interval");
    // Shorter only spins the processor; inputs change at human pace.
    if (ms < 10 || ms > 3600 * 1000)
        throw Usage_Error("the interval " + Format_Duration(ms) + " is out of range: 10ms to 1h");
    return std::chrono::milliseconds(ms);
}

// Counts from the previous deadline, not from the end of the work, so the time a poll takes does
// not add up as drift. With a 100 ms interval and a previous deadline at 1000, a call at 1030
// gives 1100, while one at 1250 gives 1350.
Clock::time_point Next_Poll(Clock::time_point previous, std::chrono::milliseconds interval)
{
    const auto now = Clock::now();
    const auto next = previous + interval;
    return next < now ? now + interval : next;
}

Event_Time Now()
{
    timeval now{};
    gettimeofday(&now, nullptr);
    tm local{};
    localtime_r(&now.tv_sec, &local);
    char date[32];
    char offset[8];
    std::strftime(date, sizeof date, "%Y-%m-%dT%H:%M:%S", &local);
    std::strftime(offset, sizeof offset, "%z", &local); // +0100
    char wall[64];
    // Splits the offset to put in its colon: "+0100" gives "+01" and, from its fourth character,
    // "00". Milliseconds are cut, not rounded: 120999 us prints as .120.
    std::snprintf(wall, sizeof wall, "%s.%03ld%.3s:%.2s", date, static_cast<long>(now.tv_usec / 1000), offset,
                  offset + 3);
    timespec steady{};
    clock_gettime(CLOCK_MONOTONIC, &steady);
    char mono[32];
    std::snprintf(mono, sizeof mono, "%lld.%03ld", static_cast<long long>(steady.tv_sec), steady.tv_nsec / 1000000);
    return {wall, mono};
}

void Print_Event(bool json, const Event_Time &time, const Report::Entry &entry)
{
    if (json) {
        Report event;
        event.Add("time", time.wall);
        event.Add_Number("mono", time.mono, time.mono);
        // Only group, key and text of the entry are used; Add builds the JSON form anew. A group
        // nests the value, as in "gpi":{"3":"high"}.
        event.Add(entry.group, entry.key, entry.text);
        event.Print_Json(stdout);
    } else {
        std::string input = entry.group.empty() ? entry.key : entry.group + " " + entry.key;
        for (char &c : input) {
            if (c == '_')
                c = ' ';
        }
        std::printf("%s %s %s\n", time.wall.c_str(), input.c_str(), entry.text.c_str());
    }
    Flush_Line();
}

void Flush_Line()
{
    if (std::fflush(stdout) != 0)
        throw Output_Error(std::string("cannot write the output: ") + std::strerror(errno));
}

} // namespace qdx::tool
