// wdt keepalive: runs the watchdog for as long as this process lives.
//
// It sets the time-out, starts the watchdog and restarts its count at every
// interval. SIGTERM, SIGINT or SIGHUP end it cleanly: the watchdog is
// stopped, unless --leave-enabled hands it on running (to a successor, or to
// let the board reset if nothing takes over). Any other end of the process
// leaves the watchdog running, which is the point of it.
//
// Every restart also reads back the watchdog's state. When another process
// has stopped the watchdog or changed its time-out, this one is no longer
// keeping the board alive as asked: it says so and exits 1, leaving the
// watchdog as the other process left it, so that whoever runs it (the
// service's restart) can start it afresh.
//
// The interval is at most half the time-out, so that a round may come late
// by as much again before the board resets. A round that came later than
// half an interval (the machine under load, the process stopped) is noted
// on stderr with how late, and the keep-alive goes on.
#include <chrono>
#include <cstdio>
#include <string>

#include "board.h"
#include "commands.h"
#include "errors.h"
#include "polling.h"
#include "register_map.h"
#include "values.h"

namespace qdx::tool {
namespace {

struct Keepalive {
    int timeout_code;
    std::chrono::milliseconds interval;
    bool leave_enabled;
};

// Board_Error unless `watchdog`, the byte a restart of the count read, shows
// the watchdog still running with the time-out this keep-alive set.
void Check_Still_Ours(unsigned char watchdog, const Keepalive &keepalive)
{
    if (WDT_ENABLE.get(watchdog) == 0)
        throw Board_Error("another process stopped the watchdog");
    const int code = WDT_TIME_CODE.get(watchdog);
    if (code == keepalive.timeout_code)
        return;
    const auto &seconds = WATCHDOG_TIMEOUTS.seconds;
    if (code >= static_cast<int>(seconds.size())) {
        char byte[8];
        std::snprintf(byte, sizeof byte, "0x%02X", watchdog);
        throw Board_Error(std::string("the watchdog register reads ") + byte +
                          ", which holds no time-out: the board no longer answers as it should");
    }
    const std::string now = Format_Duration(seconds[code] * 1000LL);
    throw Board_Error("another process changed the watchdog time-out to " + now + " (the keep-alive set " +
                      Format_Duration(seconds[keepalive.timeout_code] * 1000LL) + ")");
}

void Note_Late_Round(Clock::duration gap, const Keepalive &keepalive)
{
    using std::chrono::milliseconds;
    const long long gap_ms = std::chrono::duration_cast<milliseconds>(gap).count();
    const long long interval_ms = keepalive.interval.count();
    if (gap_ms <= interval_ms + interval_ms / 2)
        return;
    const long long timeout_ms = WATCHDOG_TIMEOUTS.seconds[keepalive.timeout_code] * 1000LL;
    std::string note = "qdx5100-io: the watchdog's count was restarted " + Format_Duration(gap_ms - interval_ms) +
                       " late, " + Format_Duration(gap_ms) + " after the last restart";
    if (gap_ms >= timeout_ms)
        note += " (longer than the time-out " + Format_Duration(timeout_ms) + ": the board may have reset)";
    std::fprintf(stderr, "%s\n", note.c_str());
}

void Run(const Keepalive &keepalive)
{
    // Held pending from here on, so a stop signal at any moment below is
    // taken by the wait instead of killing the process mid-way.
    const Stop_Signals stop;

    Checked_Set(WDT_Time_Setting(keepalive.timeout_code), "the watchdog time-out");
    Checked_Set(WDT_Switch(1), "the watchdog");
    const unsigned char watchdog = WDT_Clear_Timer();
    Check_Driver_Fault("starting the watchdog");
    Check_Still_Ours(watchdog, keepalive);

    auto last = Clock::now();
    auto next = last + keepalive.interval;
    while (!stop.Wait_Until(next)) {
        const unsigned char watchdog = WDT_Clear_Timer();
        const auto now = Clock::now();
        Check_Driver_Fault("the watchdog's restart");
        Check_Still_Ours(watchdog, keepalive);
        Note_Late_Round(now - last, keepalive);
        last = now;
        next = Next_Poll(next, keepalive.interval);
    }

    if (!keepalive.leave_enabled)
        Checked_Set(WDT_Switch(0), "the watchdog");
}

} // namespace

Action Prepare_Wdt_Keepalive(const Invocation &invocation)
{
    const long long timeout_ms =
        Parse_Duration_Ms(invocation.Required(Option::Timeout), "the watchdog time-out");
    const int code = Duration_Code(WATCHDOG_TIMEOUTS, timeout_ms);
    const long long interval_ms = invocation.Has(Option::Interval)
                                      ? Parse_Duration_Ms(invocation.Required(Option::Interval), "the interval")
                                      : timeout_ms / 2;
    // Ten restarts a second are more than the shortest time-out needs.
    if (interval_ms < 100)
        throw Usage_Error("the interval " + Format_Duration(interval_ms) + " is too short: give 100ms or longer");
    if (interval_ms * 2 > timeout_ms) {
        throw Usage_Error("the interval " + Format_Duration(interval_ms) + " is more than half the time-out " +
                          Format_Duration(timeout_ms) + ": a restart that comes a little late would let the board " +
                          "reset; give --interval " + Format_Duration(timeout_ms / 2) + " or less");
    }
    const Keepalive keepalive{code, std::chrono::milliseconds(interval_ms), invocation.Has(Option::Leave_Enabled)};
    return [keepalive](Report &) { Run(keepalive); };
}

} // namespace qdx::tool
