// wdt keepalive: runs the watchdog for as long as this process lives.
//
// It sets the time-out, starts the watchdog and restarts its count at every
// interval. SIGTERM or SIGINT end it cleanly: the watchdog is stopped, unless
// --leave-enabled hands it on running (to a successor, or to let the board
// reset if nothing takes over). Any other end of the process leaves the
// watchdog running, which is the point of it.
#include <signal.h>

#include <cerrno>
#include <chrono>
#include <ctime>

#include "board.h"
#include "commands.h"
#include "errors.h"
#include "values.h"

namespace qdx::tool {
namespace {

using Clock = std::chrono::steady_clock;

struct Keepalive {
    int timeout_code;
    std::chrono::milliseconds interval;
    bool leave_enabled;
};

// Waits until `deadline` or a stop signal; true when a stop signal came.
bool Wait_For_Stop(const sigset_t &stop_signals, Clock::time_point deadline)
{
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::nanoseconds>(deadline - Clock::now());
        if (left.count() <= 0)
            return false;
        timespec wait{static_cast<time_t>(left.count() / 1000000000),
                      static_cast<long>(left.count() % 1000000000)};
        const int signal = sigtimedwait(&stop_signals, nullptr, &wait);
        if (signal > 0)
            return true;
        if (errno == EAGAIN)
            return false;
        // EINTR: another signal's handler ran; keep waiting.
    }
}

void Run(const Keepalive &keepalive)
{
    // Held pending from here on, so a stop signal at any moment below is
    // taken by the wait instead of killing the process mid-way.
    sigset_t stop_signals;
    sigemptyset(&stop_signals);
    sigaddset(&stop_signals, SIGTERM);
    sigaddset(&stop_signals, SIGINT);
    sigprocmask(SIG_BLOCK, &stop_signals, nullptr);

    Checked_Set(WDT_Time_Setting(keepalive.timeout_code), "the watchdog time-out");
    Checked_Set(WDT_Switch(1), "the watchdog");
    WDT_Clear_Timer();
    Check_Driver_Fault("starting the watchdog");

    auto next = Clock::now() + keepalive.interval;
    while (!Wait_For_Stop(stop_signals, next)) {
        WDT_Clear_Timer();
        Check_Driver_Fault("the watchdog's restart");
        next += keepalive.interval;
        // After a suspend, go on from now instead of catching up.
        if (next < Clock::now())
            next = Clock::now() + keepalive.interval;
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
    if (interval_ms <= 0)
        throw Usage_Error("the interval must be longer than 0");
    if (interval_ms >= timeout_ms) {
        throw Usage_Error("the interval " + Format_Duration(interval_ms) + " is not shorter than the time-out " +
                          Format_Duration(timeout_ms) + "; the board would reset between two restarts");
    }
    const Keepalive keepalive{code, std::chrono::milliseconds(interval_ms), invocation.Has(Option::Leave_Enabled)};
    return [keepalive](Report &) { Run(keepalive); };
}

} // namespace qdx::tool
