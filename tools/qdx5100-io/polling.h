// What the polling commands (watch, the ignition guard, the watchdog
// keep-alive) share: the poll interval, a wait that a stop signal ends, and
// output flushed per line. They hold SIGTERM, SIGINT and SIGHUP pending and
// take them only while they wait, so a stop never lands in the middle of a
// board access or of a line.
#ifndef QDX5100_IO_TOOL_POLLING_H
#define QDX5100_IO_TOOL_POLLING_H

#include <signal.h>

#include <chrono>
#include <string>

#include "command.h"

namespace qdx::tool {

using Clock = std::chrono::steady_clock;

class Stop_Signals {
public:
    // Blocks SIGTERM, SIGINT and SIGHUP for the rest of the process.
    Stop_Signals();
    // Waits until `deadline` or a stop signal; true when a stop signal came.
    bool Wait_Until(Clock::time_point deadline) const;

private:
    sigset_t set_;
};

// --interval, 10ms to 1h, or `default_interval`; Usage_Error outside.
std::chrono::milliseconds Poll_Interval(const Invocation &invocation, std::chrono::milliseconds default_interval);

// The next deadline of a poll at `interval`; after a suspend or a slow poll
// it goes on from now instead of catching up in a burst.
Clock::time_point Next_Poll(Clock::time_point previous, std::chrono::milliseconds interval);

// When an event was seen: the wall time for people and logs, and the
// monotonic time for ordering and measuring, which a clock step leaves alone.
struct Event_Time {
    std::string wall; // local, with offset and ms: 2026-12-16T07:05:42.120+01:00
    std::string mono; // seconds of CLOCK_MONOTONIC, to the ms: 8123.456
};
Event_Time Now();

// One event line of watch and panic wait: "WALL INPUT VALUE", or with `json`
// {"time":WALL,"mono":MONO,KEY:VALUE}; flushed at once.
void Print_Event(bool json, const Event_Time &time, const Report::Entry &entry);

// stdout after each line: a consumer in a pipe or the journal sees it at
// once. Throws Output_Error when the output cannot be written.
void Flush_Line();

} // namespace qdx::tool

#endif
