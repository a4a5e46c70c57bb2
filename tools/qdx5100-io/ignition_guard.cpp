// ignition guard: a clean shutdown before the board cuts the power.
//
// With its power-off delay armed, the board cuts the power a set time after
// the ignition goes off. The guard arms that delay itself, so that it knows
// the time, then reads the ignition at every interval: once it has been off
// for the grace time, the shutdown command runs; if it comes back on first,
// nothing happens. The grace time must leave the shutdown at least a minute
// before the power goes.
//
// Each decision is one line on stdout, which the journal keeps. A board that
// is unreadable for a few reads (a driver hiccup) is waited out; after
// UNREADABLE_LIMIT reads in a row the guard exits 1 so that its service
// restarts it, except while a grace time runs: that one ends in the
// shutdown on time, read or not.
#include <cstdarg>
#include <cstdio>
#include <string>

#include "board.h"
#include "commands.h"
#include "errors.h"
#include "polling.h"
#include "shutdown_command.h"
#include "values.h"

namespace qdx::tool {
namespace {

constexpr int UNREADABLE_LIMIT = 10;
constexpr long long SHUTDOWN_TIME_MS = 60 * 1000;

struct Guard {
    long long grace_ms;
    long long board_delay_ms;
    int board_delay_code;
    std::vector<std::string> command;
    bool battery_low_shutdown;
    bool dry_run;
    std::chrono::milliseconds interval;
};

void Say(const char *format, ...) __attribute__((format(printf, 1, 2)));
void Say(const char *format, ...)
{
    va_list args;
    va_start(args, format);
    std::vprintf(format, args);
    va_end(args);
    std::putchar('\n');
    Flush_Line();
}

long long Ms_Since(Clock::time_point start)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

// 450ms, 12s, 2min: to the second from a second on.
std::string Elapsed(long long ms)
{
    return Format_Duration(ms < 1000 ? ms : (ms + 500) / 1000 * 1000);
}

struct Reading {
    bool ignition_on;
    bool battery_low;
};

// Board_Error when the board cannot be read.
Reading Read(const Guard &guard)
{
    Reading reading{Checked(LED_Control_GetIgnition(), "the ignition") == 1, false};
    if (guard.battery_low_shutdown)
        reading.battery_low = Checked(Car_Battery_GetStatus(), "the car battery") == 0;
    Check_Driver_Fault("reading the ignition");
    return reading;
}

class Guard_Run {
public:
    explicit Guard_Run(const Guard &guard) : guard_(guard), shown_(Show_Command(guard.command)) {}

    void Start()
    {
        const std::string delay = Format_Duration(guard_.board_delay_ms);
        if (guard_.dry_run) {
            Say("dry run: would arm the board's power-off delay of %s", delay.c_str());
        } else {
            Checked_Set(Power_Off_Delay_Setting(1, guard_.board_delay_code), "the power-off delay");
            Say("armed the board's power-off delay: it cuts the power %s after the ignition goes off",
                delay.c_str());
        }
        Say("guarding: %s runs once the ignition has been off for %s%s", shown_.c_str(),
            Format_Duration(guard_.grace_ms).c_str(),
            guard_.battery_low_shutdown ? ", or at once when the car battery is low" : "");
    }

    // One poll: read the board and decide.
    void Poll()
    {
        Check_Command();
        Reading reading{};
        try {
            reading = Read(guard_);
        } catch (const Board_Error &error) {
            if (++unreadable_ == 1)
                Say("board unreadable, trying again: %s", error.what());
            // The next read binds the driver again: a driver that lost a
            // read answers again only once it finds the board usable.
            Library_Release();
            // The board counts down whether or not it can be read: a
            // shutdown under way keeps its time instead of giving up.
            if (state_ == State::Grace && Ms_Since(off_since_) >= guard_.grace_ms)
                Shut_Down("ignition off for " + Format_Duration(guard_.grace_ms) + " when last read");
            if (state_ != State::Ignition_On)
                return;
            if (unreadable_ >= UNREADABLE_LIMIT)
                throw Board_Error("giving up after " + std::to_string(unreadable_) +
                                  " unreadable reads in a row: " + error.what());
            return;
        }
        if (unreadable_ > 0) {
            Say("board readable again");
            unreadable_ = 0;
        }
        Decide(reading);
    }

private:
    enum class State { Ignition_On, Grace, Shutting_Down };

    void Decide(const Reading &reading)
    {
        if (state_ != State::Shutting_Down && reading.battery_low) {
            Shut_Down("car battery low");
            return;
        }
        switch (state_) {
        case State::Ignition_On:
            if (reading.ignition_on)
                return;
            state_ = State::Grace;
            off_since_ = Clock::now();
            Say("ignition off: shutting down in %s unless it comes back on",
                Format_Duration(guard_.grace_ms).c_str());
            break;
        case State::Grace:
            if (reading.ignition_on) {
                state_ = State::Ignition_On;
                Say("ignition on again after %s: shutdown cancelled", Elapsed(Ms_Since(off_since_)).c_str());
                return;
            }
            break;
        case State::Shutting_Down:
            // A command that did not end the system (a suspend, a test):
            // guard the next drive.
            if (reading.ignition_on && !reading.battery_low && running_ < 0) {
                state_ = State::Ignition_On;
                Say("ignition on again: guarding again");
            }
            return;
        }
        if (Ms_Since(off_since_) >= guard_.grace_ms)
            Shut_Down("ignition off for " + Format_Duration(guard_.grace_ms));
    }

    void Shut_Down(const std::string &reason)
    {
        state_ = State::Shutting_Down;
        if (guard_.dry_run) {
            Say("%s: dry run, would run %s", reason.c_str(), shown_.c_str());
            return;
        }
        Say("%s: running %s", reason.c_str(), shown_.c_str());
        std::string error;
        running_ = Start_Command(guard_.command, error);
        if (running_ < 0)
            throw Board_Error("cannot run the shutdown command '" + shown_ + "': " + error);
    }

    // The command's end, once: a failed shutdown ends the guard with status
    // 1, so that its service starts it again and it tries again.
    void Check_Command()
    {
        std::string outcome;
        bool succeeded = false;
        if (running_ < 0 || !Command_Ended(running_, outcome, succeeded))
            return;
        running_ = -1;
        Say("the shutdown command %s", outcome.c_str());
        if (!succeeded)
            throw Board_Error("the shutdown command '" + shown_ + "' " + outcome);
    }

    const Guard guard_;
    const std::string shown_;
    State state_ = State::Ignition_On;
    Clock::time_point off_since_;
    int unreadable_ = 0;
    pid_t running_ = -1;
};

void Run(const Guard &guard)
{
    const Stop_Signals stop;
    Guard_Run run(guard);
    run.Start();
    auto next = Clock::now();
    do {
        run.Poll();
        next = Next_Poll(next, guard.interval);
    } while (!stop.Wait_Until(next));
}

long long Duration_Option(const Invocation &invocation, Option option, const char *fallback, const char *what)
{
    return Parse_Duration_Ms(invocation.Has(option) ? invocation.Required(option) : fallback, what);
}

} // namespace

Action Prepare_Ignition_Guard(const Invocation &invocation)
{
    Guard guard{};
    guard.grace_ms = Duration_Option(invocation, Option::Grace, "30s", "the grace time");
    guard.board_delay_ms = Duration_Option(invocation, Option::Board_Delay, "5min", "the power-off delay");
    guard.board_delay_code = Duration_Code(POWER_OFF_DELAYS, guard.board_delay_ms);
    if (guard.board_delay_ms < SHUTDOWN_TIME_MS) {
        throw Usage_Error("a power-off delay of " + Format_Duration(guard.board_delay_ms) +
                          " leaves less than a minute for the shutdown: give --board-delay 1min or longer");
    }
    if (guard.grace_ms + SHUTDOWN_TIME_MS > guard.board_delay_ms) {
        throw Usage_Error("a grace time of " + Format_Duration(guard.grace_ms) +
                          " leaves less than a minute for the shutdown before the board cuts the power, " +
                          Format_Duration(guard.board_delay_ms) + " after the ignition goes off: give --grace " +
                          Format_Duration(guard.board_delay_ms - SHUTDOWN_TIME_MS) +
                          " or less, or a longer --board-delay");
    }
    guard.command =
        Split_Command(invocation.Has(Option::Shutdown_Command) ? invocation.Required(Option::Shutdown_Command)
                                                               : "systemctl poweroff");
    const std::string battery = invocation.Has(Option::Battery_Low) ? invocation.Required(Option::Battery_Low) : "ignore";
    if (battery != "ignore" && battery != "shutdown")
        throw Usage_Error("'" + battery + "' is not what to do on a low car battery: use ignore or shutdown");
    guard.battery_low_shutdown = battery == "shutdown";
    guard.dry_run = invocation.Has(Option::Dry_Run);
    guard.interval = Poll_Interval(invocation, std::chrono::seconds(1));
    return [guard](Report &) { Run(guard); };
}

} // namespace qdx::tool
