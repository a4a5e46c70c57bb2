// ignition guard: a clean shutdown before the board cuts the power.
//
// With its power-off delay armed, the board cuts the power a set time after
// the ignition goes off. The guard arms that delay itself, so that it knows
// the time, and arms it again whenever it sees the ignition go off, so that
// another process's change cannot shorten it unnoticed. It reads the
// ignition at every interval: once it has been off for the grace time, the
// shutdown command runs; if it comes back on first, nothing happens.
//
// The worst case decides what is accepted: the ignition goes off just after
// a read (one interval unseen), the delay is armed again, the grace runs,
// and the command takes its whole time-out. That must leave the board's
// delay at least a minute for the system to go down. The grace's end is a
// deadline of its own, not the next poll.
//
// Each decision is one line on stdout, which the journal keeps. Writing it
// never holds up a shutdown (see Lines). A board that is unreadable for a
// few reads (a driver hiccup) is waited out; after UNREADABLE_LIMIT reads in
// a row the guard exits 1 so that its service restarts it, except while a
// grace time runs: that one ends in the shutdown on time, read or not.
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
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
// Arming the delay writes a CMOS byte, which takes half a second.
constexpr long long ARM_TIME_MS = 1000;

struct Guard {
    long long grace_ms;
    long long board_delay_ms;
    int board_delay_code;
    std::vector<std::string> command;
    long long command_timeout_ms;
    bool battery_low_shutdown;
    long long battery_low_ms;
    bool dry_run;
    std::chrono::milliseconds interval;
};

// The guard's lines on stdout and its notes on stderr. A shutdown must not
// wait for a log: a line goes to a pipe or socket only when it can be taken
// at once, SIGPIPE is ignored, and a line that cannot be written (a dead
// pipe, a full disk, a stalled reader) is dropped, the first such failure
// noted once on stderr. The descriptors themselves stay blocking: the
// shutdown command shares them and must not see EAGAIN.
class Lines {
public:
    Lines()
    {
        signal(SIGPIPE, SIG_IGN);
        for (int fd : {STDOUT_FILENO, STDERR_FILENO}) {
            struct stat st{};
            if (fstat(fd, &st) == 0)
                kind_[fd] = S_ISSOCK(st.st_mode) ? Kind::Socket : S_ISFIFO(st.st_mode) ? Kind::Pipe : Kind::File;
        }
    }
    Lines(const Lines &) = delete;
    Lines &operator=(const Lines &) = delete;

    void Say(const std::string &line)
    {
        const int error = Write(STDOUT_FILENO, line + "\n");
        if (error != 0 && !noted_) {
            noted_ = true;
            Write(STDERR_FILENO, std::string("qdx5100-io: cannot write the guard's lines (") + std::strerror(error) +
                                     "); guarding on without them\n");
        }
    }
    void Note(const std::string &line) { Write(STDERR_FILENO, "qdx5100-io: " + line + "\n"); }

private:
    // 0, or the errno of a write that failed or would have waited.
    int Write(int fd, const std::string &text) const
    {
        const char *data = text.data();
        size_t left = text.size();
        while (left > 0) {
            ssize_t n;
            if (kind_[fd] == Kind::Socket) {
                n = send(fd, data, left, MSG_DONTWAIT | MSG_NOSIGNAL);
            } else {
                // A line is far below PIPE_BUF: room for it now means the
                // write cannot block.
                pollfd ready{fd, POLLOUT, 0};
                if (kind_[fd] == Kind::Pipe && poll(&ready, 1, 0) != 1)
                    return EAGAIN;
                n = write(fd, data, left);
            }
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                return n < 0 ? errno : EIO;
            data += n;
            left -= static_cast<size_t>(n);
        }
        return 0;
    }

    enum class Kind { File, Pipe, Socket };
    Kind kind_[3] = {Kind::File, Kind::File, Kind::File};
    bool noted_ = false;
};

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
    Guard_Run(const Guard &guard, Lines &lines)
        : guard_(guard), shown_(Show_Command(guard.command)), lines_(lines)
    {
    }

    void Start()
    {
        const std::string delay = Format_Duration(guard_.board_delay_ms);
        if (guard_.dry_run) {
            lines_.Say("dry run: would arm the board's power-off delay of " + delay);
        } else {
            Arm("arming the board's power-off delay");
            lines_.Say("armed the board's power-off delay: it cuts the power " + delay +
                       " after the ignition goes off");
        }
        lines_.Say("guarding: " + shown_ + " runs once the ignition has been off for " +
                   Format_Duration(guard_.grace_ms) +
                   (guard_.battery_low_shutdown
                        ? ", or once the car battery has been low for " + Format_Duration(guard_.battery_low_ms)
                        : std::string()) +
                   "; it gets " + Format_Duration(guard_.command_timeout_ms) + " to take the system down");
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
                lines_.Say(std::string("board unreadable, trying again: ") + error.what());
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
            lines_.Say("board readable again");
            unreadable_ = 0;
        }
        Decide(reading);
    }

    // When the next decision is due besides the next poll: the end of the
    // grace, of the low battery's time or of the command's time.
    Clock::time_point Deadline() const
    {
        auto deadline = Clock::time_point::max();
        if (state_ == State::Grace)
            deadline = off_since_ + std::chrono::milliseconds(guard_.grace_ms);
        if (low_since_ && state_ != State::Shutting_Down && state_ != State::Acted)
            deadline = std::min(deadline, *low_since_ + std::chrono::milliseconds(guard_.battery_low_ms));
        if (state_ == State::Shutting_Down)
            deadline = std::min(deadline, started_ + std::chrono::milliseconds(guard_.command_timeout_ms));
        return deadline;
    }

private:
    // Acted: the command ran (or would have, in a dry run) and the system
    // is still up; the next ignition-off acts again.
    enum class State { Ignition_On, Grace, Shutting_Down, Acted };

    // Board_Error, naming `what`, when the write is refused or lost: the
    // guard must never claim a delay the board does not hold.
    void Arm(const std::string &what)
    {
        // A write the driver failed is "lost ... while setting" it; one the
        // driver took but did not pass on is "WHAT did not reach the board".
        Checked_Set(Power_Off_Delay_Setting(1, guard_.board_delay_code), "the board's power-off delay");
        Check_Driver_Fault(what);
    }

    void Decide(const Reading &reading)
    {
        if (state_ == State::Shutting_Down)
            return;
        if (state_ == State::Acted) {
            // A command that did not end the system (a suspend, a test, a
            // failure): guard the next drive.
            if (reading.ignition_on && !reading.battery_low) {
                state_ = State::Ignition_On;
                lines_.Say("ignition on again: guarding again");
            }
            return;
        }
        if (Battery_Says_Shut_Down(reading.battery_low))
            return;
        if (state_ == State::Ignition_On) {
            if (reading.ignition_on)
                return;
            state_ = State::Grace;
            off_since_ = Clock::now();
            if (!Arm_Again())
                return;
            lines_.Say("ignition off: shutting down in " + Format_Duration(guard_.grace_ms) +
                       " unless it comes back on");
        } else if (reading.ignition_on) {
            state_ = State::Ignition_On;
            lines_.Say("ignition on again after " + Elapsed(Ms_Since(off_since_)) + ": shutdown cancelled");
            return;
        }
        if (Ms_Since(off_since_) >= guard_.grace_ms)
            Shut_Down("ignition off for " + Format_Duration(guard_.grace_ms));
    }

    // True when it started the shutdown. A low battery shuts down only
    // once it has stayed low for its time: an engine crank is not one.
    bool Battery_Says_Shut_Down(bool low)
    {
        if (!low) {
            if (low_since_)
                lines_.Say("car battery ok again after " + Elapsed(Ms_Since(*low_since_)));
            low_since_.reset();
            return false;
        }
        if (!low_since_) {
            low_since_ = Clock::now();
            lines_.Say("car battery low: shutting down in " + Format_Duration(guard_.battery_low_ms) +
                       " unless it recovers");
        }
        if (Ms_Since(*low_since_) < guard_.battery_low_ms)
            return false;
        Shut_Down("car battery low for " + Format_Duration(guard_.battery_low_ms));
        return true;
    }

    // At ignition off the board starts to count down with the delay it holds
    // now; another process may have changed it since the start. False when
    // the delay could not be armed: the board may then cut the power at any
    // time, so the shutdown starts at once.
    bool Arm_Again()
    {
        if (guard_.dry_run)
            return true;
        try {
            Arm("arming the board's power-off delay again");
            return true;
        } catch (const Board_Error &error) {
            lines_.Note(error.what());
            Shut_Down(std::string("ignition off, and the board's power-off delay is unknown (") + error.what() +
                      ")");
            return false;
        }
    }

    void Shut_Down(const std::string &reason)
    {
        low_since_.reset();
        if (guard_.dry_run) {
            state_ = State::Acted;
            lines_.Say(reason + ": dry run, would run " + shown_);
            return;
        }
        // The command first, the line after: the line cannot delay it.
        std::string error;
        started_ = Clock::now();
        running_ = Start_Command(guard_.command, error);
        if (running_ < 0) {
            state_ = State::Acted;
            lines_.Say(reason + ": cannot run " + shown_ + ": " + error + "; " + STILL_GUARDING);
            lines_.Note("cannot run the shutdown command '" + shown_ + "': " + error);
            return;
        }
        state_ = State::Shutting_Down;
        lines_.Say(reason + ": running " + shown_);
    }

    // The command's end, or the end of its time. Once it has run, the
    // system has the rest of the time to go down; if it does not, the
    // guard says so and guards the next drive.
    void Check_Command()
    {
        if (state_ != State::Shutting_Down)
            return;
        const bool timed_out = Ms_Since(started_) >= guard_.command_timeout_ms;
        if (running_ >= 0) {
            std::string outcome;
            bool succeeded = false;
            if (Command_Ended(running_, outcome, succeeded)) {
                running_ = -1;
                lines_.Say("the shutdown command " + outcome);
                if (succeeded)
                    return;
                state_ = State::Acted;
                lines_.Say(std::string("the system is not going down: ") + STILL_GUARDING);
                lines_.Note("the shutdown command '" + shown_ + "' " + outcome);
                return;
            }
            if (!timed_out)
                return;
            Stop_Command(running_);
            running_ = -1;
            state_ = State::Acted;
            lines_.Say("the shutdown command has not ended after " + Format_Duration(guard_.command_timeout_ms) +
                       ": stopped it; " + STILL_GUARDING);
            lines_.Note("the shutdown command '" + shown_ + "' hung; it was stopped");
            return;
        }
        if (!timed_out)
            return;
        state_ = State::Acted;
        lines_.Say("the system did not go down within " + Format_Duration(guard_.command_timeout_ms) + " of running " +
                   shown_ + ": " + STILL_GUARDING);
        lines_.Note("the shutdown command '" + shown_ + "' did not take the system down");
    }

    static constexpr const char *STILL_GUARDING = "still guarding, the next ignition-off acts again";

    const Guard guard_;
    const std::string shown_;
    Lines &lines_;
    State state_ = State::Ignition_On;
    Clock::time_point off_since_;
    std::optional<Clock::time_point> low_since_;
    Clock::time_point started_;
    int unreadable_ = 0;
    pid_t running_ = -1;
};

void Run(const Guard &guard)
{
    const Stop_Signals stop;
    Lines lines;
    Guard_Run run(guard, lines);
    run.Start();
    auto next = Clock::now();
    do {
        run.Poll();
        next = std::min(Next_Poll(next, guard.interval), run.Deadline());
    } while (!stop.Wait_Until(next));
}

long long Duration_Option(const Invocation &invocation, Option option, const char *fallback, const char *what)
{
    return Parse_Duration_Ms(invocation.Has(option) ? invocation.Required(option) : fallback, what);
}

// Refuses times whose worst case leaves the system less than a minute to go
// down before the board cuts the power.
void Check_Worst_Case(const Guard &guard)
{
    const long long interval_ms = guard.interval.count();
    const long long worst_ms = guard.grace_ms + interval_ms + ARM_TIME_MS + guard.command_timeout_ms;
    if (worst_ms + SHUTDOWN_TIME_MS <= guard.board_delay_ms)
        return;
    const long long left_ms = guard.board_delay_ms - worst_ms;
    const std::string left = left_ms <= 0 ? "nothing" : Format_Duration(left_ms);
    throw Usage_Error("--grace " + Format_Duration(guard.grace_ms) + " + --interval " + Format_Duration(interval_ms) +
                      " + " + Format_Duration(ARM_TIME_MS) + " to arm the delay again + --command-timeout " +
                      Format_Duration(guard.command_timeout_ms) + " = " + Format_Duration(worst_ms) +
                      " after the ignition goes off, which leaves " + left + " of the board's power-off delay of " +
                      Format_Duration(guard.board_delay_ms) +
                      " for the shutdown; it needs at least 1min: shorten them or give a longer --board-delay");
}

} // namespace

Action Prepare_Ignition_Guard(const Invocation &invocation)
{
    Guard guard{};
    guard.grace_ms = Duration_Option(invocation, Option::Grace, "30s", "the grace time");
    guard.board_delay_ms = Duration_Option(invocation, Option::Board_Delay, "5min", "the power-off delay");
    guard.board_delay_code = Duration_Code(POWER_OFF_DELAYS, guard.board_delay_ms);
    guard.command_timeout_ms =
        Duration_Option(invocation, Option::Command_Timeout, "30s", "the shutdown command's time");
    if (guard.command_timeout_ms < 1000)
        throw Usage_Error("the shutdown command's time " + Format_Duration(guard.command_timeout_ms) +
                          " is too short: give --command-timeout 1s or longer");
    guard.interval = Poll_Interval(invocation, std::chrono::seconds(1));
    Check_Worst_Case(guard);
    guard.command =
        Split_Command(invocation.Has(Option::Shutdown_Command) ? invocation.Required(Option::Shutdown_Command)
                                                               : "systemctl poweroff");
    Check_Runnable(guard.command);
    const std::string battery = invocation.Has(Option::Battery_Low) ? invocation.Required(Option::Battery_Low) : "ignore";
    if (battery != "ignore" && battery != "shutdown")
        throw Usage_Error("'" + battery + "' is not what to do on a low car battery: use ignore or shutdown");
    guard.battery_low_shutdown = battery == "shutdown";
    guard.battery_low_ms = Duration_Option(invocation, Option::Battery_Low_Time, "5s", "the low battery's time");
    if (invocation.Has(Option::Battery_Low_Time) && !guard.battery_low_shutdown)
        throw Usage_Error("--battery-low-time applies with --battery-low shutdown");
    guard.dry_run = invocation.Has(Option::Dry_Run);
    return [guard](Report &) { Run(guard); };
}

} // namespace qdx::tool
