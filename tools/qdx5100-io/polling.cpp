#include "polling.h"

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
    sigprocmask(SIG_BLOCK, &set_, nullptr);
}

bool Stop_Signals::Wait_Until(Clock::time_point deadline) const
{
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::nanoseconds>(deadline - Clock::now());
        timespec wait{0, 0};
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

Clock::time_point Next_Poll(Clock::time_point previous, std::chrono::milliseconds interval)
{
    const auto now = Clock::now();
    const auto next = previous + interval;
    return next < now ? now + interval : next;
}

void Flush_Line()
{
    if (std::fflush(stdout) != 0)
        throw Output_Error(std::string("cannot write the output: ") + std::strerror(errno));
}

} // namespace qdx::tool
