// The command line of qdx5100-io: every command, its arguments, options and
// help. Users' scripts rely on these words; add to them, never rename.
#include <stdexcept>

#include "command.h"
#include "commands.h"
#include "errors.h"

namespace qdx::tool {

// One row per Option; several share a letter or a name: -t is --timeout or --time, -n is --slot or
// --dry-run, -c is --count or --command, and --interval is both Interval and Poll. This works
// because no command lists two options with the same letter, by which the parser tells them apart;
// keep it so, and leave -h to help. Print_Option prints the help text as it is, so its
// continuation lines carry their own indentation to the help column. The order here does not show:
// a help page follows the command's own list.
const std::vector<Option_Spec> OPTIONS = {
    {Option::Json, "json", 'j', nullptr, "print one JSON object instead of text"},
    {Option::Measure, "measure", 'm', nullptr, "also measure the input voltage (takes 50 ms)"},
    {Option::Timeout, "timeout", 't', "TIME", "watchdog time-out: 1s 2s 4s 8s 16s 32s 64s 128s 256s"},
    {Option::Interval, "interval", 'i', "TIME",
     "restart the count this often: 100ms to half the\n"
     "                             time-out (default: half of it)"},
    {Option::Leave_Enabled, "leave-enabled", 'l', nullptr,
     "on a stop signal, leave the watchdog running"},
    {Option::Source, "source", 's', "internal|external", "SIM card source"},
    {Option::Slot, "slot", 'n', "1|2", "SIM card slot (the external card needs slot 1)"},
    {Option::Time, "time", 't', "TIME", "delay time"},
    {Option::At, "at", 'a', "HH:MM", "wake-up time of day, hour 0-23, minute 0-59"},
    {Option::Format, "format", 'f', "FORMAT", "text (default), json, or openmetrics (Prometheus)"},
    {Option::Output, "output", 'o', "FILE",
     "with --format openmetrics: replace FILE in one step\n"
     "                             instead of printing"},
    {Option::Poll, "interval", 'i', "TIME",
     "read the board this often, 10ms to 1h\n"
     "                             (default: watch 100ms, ignition guard 1s)"},
    {Option::Initial, "initial", 'I', nullptr, "print the state of every input first"},
    {Option::Count, "count", 'c', "N", "end after N changes (panic wait: presses)"},
    {Option::Grace, "grace", 'g', "TIME", "how long the ignition must stay off (default 30s)"},
    {Option::Board_Delay, "board-delay", 'd', "TIME",
     "power-off delay to arm: 20s 1min 5min 10min 30min\n"
     "                             1h 6h 18h (default 5min)"},
    {Option::Shutdown_Command, "command", 'c', "COMMAND",
     "shutdown command (default: systemctl poweroff),\n"
     "                             split into words; no shell runs it"},
    {Option::Command_Timeout, "command-timeout", 'T', "TIME",
     "how long the shutdown command has to take the system\n"
     "                             down before the guard goes on guarding (default 30s)"},
    {Option::Battery_Low, "battery-low", 'b', "ignore|shutdown",
     "shutdown: shut down on a low car battery"},
    {Option::Battery_Low_Time, "battery-low-time", 'L', "TIME",
     "how long the car battery must stay low before\n"
     "                             --battery-low shutdown acts (default 5s)"},
    {Option::Dry_Run, "dry-run", 'n', nullptr, "say what would be done; write and run nothing"},
    {Option::Numeric, "numeric", 'N', nullptr,
     "print 1 or 0 for a two-state value (1 for high, on,\n"
     "                             out, recorded, up, ok), volts without the unit"},
};

// For options a command cannot do without. The parser only checks that an option is allowed and
// has a value, not that it is present, so a missing one surfaces here. The reference points into
// `options` and is valid only while this Invocation lives and the entry stays; an Action that runs
// later needs a copy or the converted value. Call it for options that take a value: the refusal
// appends the placeholder, which is nullptr for a flag, and a flag's stored "" would tell nothing
// beyond what Has() does.
const std::string &Invocation::Required(Option option) const
{
    // Uses find instead of operator[], which would add an empty entry for a missing option and
    // make Has() true afterwards; on this const object it would not compile either.
    const auto found = options.find(option);
    // The parser refuses empty values, so for an option that takes one the text returned here has
    // at least one character. Whether it is a valid time, slot or file is still to be checked.
    if (found != options.end())
        return found->second;
    // Looks the row up only to word the refusal: 'wdt set' without its option gives "'wdt set'
    // needs --timeout TIME". Rows are matched by the enum and not by the name, since "interval"
    // appears twice. `command` is the path the parser stored, so the message quotes the command in
    // the words of the help, however the user spaced them.
    for (const Option_Spec &spec : OPTIONS) {
        if (spec.option == option)
            throw Usage_Error("'" + command + "' needs --" + spec.name + " " + spec.argument);
    }
    // Reached only when an Option was added to the enum without a row in OPTIONS. That is a
    // mistake in the program, so it is kept apart from Usage_Error, which blames the command line.
    // It also ends the function without a return value.
    throw std::logic_error("option without a spec");
}

// The help of the commands that take several lines in one call.
#define SEVERAL_READ                                                                                                \
    "Several lines may be given: each is read and printed on a line of its own,\n"                                  \
    "in the order given."
// A macro and not a constant, because the rows join it to their own text as adjacent string
// literals, which the compiler merges: "The PANIC latch keeps its state.\n" SEVERAL_SET is one
// string. Text placed before it must end in a newline, as it does not start with one. It has no
// newline at its end either, since Print_Help adds that after the details.
#define SEVERAL_SET                                                                                                 \
    "Several lines may be set in one call as N=VALUE words ('1=high 2=low'):\n"                                     \
    "every word is checked first, then the lines are written in the order given."

// The single source for lookup, usage lines, help pages and the choices offered after an
// incomplete command. The table is built on the first call and kept until the program ends, so
// pointers to its rows stay valid and its construction does not depend on the order in which other
// files' globals are set up. The order of rows is visible to users: the command list prints them
// in this order, and "needs one of:" names the next words as they are first met, such as "get,
// clear, wait" for 'panic'.
const std::vector<Command> &Commands()
{
    using O = Option;
    // Rules for a row: the path is words parted by single spaces, because Throw_Usage compares it
    // as a whole. `args` is "" and never nullptr when there are none, as its first character is
    // read; `details` may be nullptr. The summary starts in lower case and has no full stop, since
    // the command's own page adds both. `options` only permits: 'sim set' lists --source and
    // --slot, but that both are needed cannot be said here and is left to the prepare function, as
    // are the allowed words, such as on or off.
    static const std::vector<Command> commands = {
        {"status", "", 0, {O::Json, O::Numeric, O::Measure, O::Format, O::Output},
         "show everything the board can be asked for",
         "Reads the GPIO directions, the GPI and GPO levels, the MCU lines, the PANIC\n"
         "latch, ignition, car battery, CAN data link and input-voltage mode; with\n"
         "--measure also the input voltage. Changes no setting: it writes only the\n"
         "CMOS index (to select the byte it reads) and, with --measure, the start of\n"
         "the measurement.\n"
         "--format openmetrics prints it for Prometheus, with qdx5100_up 0 (and exit\n"
         "status 1) when the board cannot be reached.",
         Prepare_Status},
        {"watch", "", 0, {O::Json, O::Poll, O::Initial, O::Count},
         "print a line for every change of an input",
         "Reads GPI 1-8, MCU GPI 1-2, the PANIC latch, ignition, car battery and CAN\n"
         "link every interval and prints one line per change: the time, the input\n"
         "and its new value, in the words of 'status' (with --json, one object per\n"
         "line with the keys of 'status --json', \"time\" and \"mono\", seconds of the\n"
         "monotonic clock that a clock step leaves alone). Each line is flushed\n"
         "at once. Ends with status 0 on SIGTERM, SIGINT or SIGHUP or after --count\n"
         "changes, with status 1 when the board stops answering.",
         Prepare_Watch},

        {"gpi get", "N...", ONE_OR_MORE, {O::Json, O::Numeric}, "level of input GPI N (1-8): high or low",
         SEVERAL_READ, Prepare_Gpi_Get},
        {"gpo get", "N...", ONE_OR_MORE, {O::Json, O::Numeric}, "level of output GPO N (1-8) as read back: high or low",
         SEVERAL_READ, Prepare_Gpo_Get},
        {"gpo set", "N high|low | N=...", ONE_OR_MORE, {}, "drive output GPO N (1-8) high or low",
         "A GPO drives its pin only while its GPIO line is an output ('gpio dir set\n"
         "N out'); on a line set as an input the level is stored and a warning says\n"
         "so.\n" SEVERAL_SET,
         Prepare_Gpo_Set},
        {"gpio dir get", "N...", ONE_OR_MORE, {O::Json, O::Numeric},
         "direction of GPIO line N (1-8): in (GPI) or out (GPO)", SEVERAL_READ, Prepare_Direction_Get},
        {"gpio dir set", "N in|out | N=...", ONE_OR_MORE, {}, "make GPIO line N (1-8) an input or an output",
         SEVERAL_SET, Prepare_Direction_Set},

        {"mcu gpi get", "N...", ONE_OR_MORE, {O::Json, O::Numeric},
         "level of microcontroller input N (1-2): high or low", SEVERAL_READ, Prepare_Mcu_Gpi_Get},
        {"mcu gpo get", "N...", ONE_OR_MORE, {O::Json, O::Numeric},
         "level of microcontroller output N (1-2): high or low", SEVERAL_READ, Prepare_Mcu_Gpo_Get},
        {"mcu gpo set", "N high|low | N=...", ONE_OR_MORE, {},
         "drive microcontroller output N (1-2) high or low", "The PANIC latch keeps its state.\n" SEVERAL_SET,
         Prepare_Mcu_Gpo_Set},
        {"panic get", "", 0, {O::Json, O::Numeric}, "PANIC (event button) latch: recorded or clear", nullptr,
         Prepare_Panic_Get},
        {"panic clear", "", 0, {}, "clear the PANIC latch",
         "The microcontroller outputs keep their levels. Read the latch afterwards\n"
         "to see whether a new event came in.",
         Prepare_Panic_Clear},
        {"panic wait", "", 0, {O::Json, O::Poll, O::Count},
         "print a line for every press of the event button",
         "Reads the PANIC latch every interval; when it is recorded, clears it and\n"
         "prints one line: the time and \"panic recorded\" (with --json, one object\n"
         "with \"time\", \"mono\" and \"panic\"). A press already latched at the start\n"
         "is printed first. Each line is flushed at once. Every press reaches the\n"
         "output once if presses come further apart than the interval; presses\n"
         "closer together may count as one. Run one at a time: it clears the latch.\n"
         "Ends with status 0 on SIGTERM, SIGINT or SIGHUP or after --count presses, with\n"
         "status 1 when the board stops answering.",
         Prepare_Panic_Wait},

        {"ignition get", "", 0, {O::Json, O::Numeric}, "ignition: on or off", nullptr, Prepare_Ignition_Get},
        {"ignition guard", "", 0,
         {O::Grace, O::Board_Delay, O::Shutdown_Command, O::Command_Timeout, O::Battery_Low, O::Battery_Low_Time,
          O::Dry_Run, O::Poll},
         "shut the system down cleanly before the board cuts the power",
         "Arms the board's power-off delay (--board-delay), then watches the\n"
         "ignition: once it has been off for the grace time, runs the shutdown\n"
         "command; if it comes back on within the grace time, cancels. At each\n"
         "ignition-off it arms the delay again; if that fails it shuts down at once.\n"
         "--grace + --interval + 1s to arm + --command-timeout must leave at least\n"
         "a minute of the board's delay. The command is checked at the start. If it\n"
         "fails, hangs or the system is still up after --command-timeout, the guard\n"
         "says so and guards on: the next ignition-off acts again. Each decision is\n"
         "one line on stdout; a line that cannot be written is dropped, never a\n"
         "shutdown. Survives the board being unreadable for up to 10 reads in a row,\n"
         "then exits 1. SIGTERM or SIGINT end it with 0 and leave the delay armed.",
         Prepare_Ignition_Guard},
        {"battery get", "", 0, {O::Json, O::Numeric}, "car battery: ok or low", nullptr, Prepare_Battery_Get},
        {"can link get", "", 0, {O::Json, O::Numeric}, "CAN (OBDII) data link: up or down", nullptr, Prepare_Can_Link_Get},
        {"can reset", "on|off", 1, {}, "hold the CAN module in reset (on) or release it (off)",
         "The board does not release the reset by itself: follow 'on' with 'off'.", Prepare_Can_Reset},
        {"can power-reset", "on|off", 1, {}, "hold the CAN module in power reset (on) or release it (off)",
         "The board does not release the reset by itself: follow 'on' with 'off'.", Prepare_Can_Power_Reset},

        {"power", "LINE on|off", 2, {}, "switch a module power line or power output",
         "LINE is one of:\n"
         "  usb-rcon   power of USB connector RCon (No.13)\n"
         "  usb-fcon   power of USB connector FCon (No.5)\n"
         "  gps        GPS module power\n"
         "  wlan       wireless LAN module, Mini-PCIe CN22\n"
         "  wlan-dis3  wireless LAN slot Mini-PCIe CN19 (its DIS3 line)\n"
         "  ext12v     external +12 V output\n"
         "  bypass     car-battery power bypass",
         Prepare_Power},
        {"sim set", "", 0, {O::Source, O::Slot}, "choose the SIM card: --source internal|external --slot 1|2",
         "Both options are needed. The external SIM card works with slot 1 only.", Prepare_Sim_Set},

        {"wdt set", "", 0, {O::Timeout}, "set the watchdog time-out: --timeout TIME",
         "Leaves the watchdog running or stopped as it is.", Prepare_Wdt_Set},
        {"wdt start", "", 0, {O::Timeout}, "start the watchdog, with --timeout TIME set first",
         "Without --timeout the time-out already set applies. Once started, the\n"
         "board resets unless the count is restarted ('wdt clear') within it.",
         Prepare_Wdt_Start},
        {"wdt stop", "", 0, {}, "stop the watchdog", nullptr, Prepare_Wdt_Stop},
        {"wdt clear", "", 0, {}, "restart the watchdog count", nullptr, Prepare_Wdt_Clear},
        {"wdt keepalive", "", 0, {O::Timeout, O::Interval, O::Leave_Enabled},
         "keep the watchdog running: --timeout TIME [--interval TIME]",
         "Sets the time-out, starts the watchdog and restarts its count every\n"
         "interval until SIGTERM, SIGINT or SIGHUP, then stops the watchdog and\n"
         "exits 0. If the process dies any other way, the watchdog keeps running\n"
         "and resets the board. When another process stops the watchdog or changes\n"
         "its time-out, it says so and exits 1 within one interval. A restart that\n"
         "comes more than half an interval late is noted on stderr, with how late.",
         Prepare_Wdt_Keepalive},

        {"delay power-on", "on|off", 1, {O::Time}, "power-on delay: on with --time TIME, or off",
         "TIME is one of 10s 30s 1min 5min 10min 15min 30min 1h. The board stores\n"
         "the time together with the switch: 'off' without --time stores 10s, and\n"
         "'on' always needs --time. Kept across power-off; takes half a second.",
         Prepare_Power_On_Delay},
        {"delay power-off", "on|off", 1, {O::Time}, "power-off delay: on with --time TIME, or off",
         "TIME is one of 20s 1min 5min 10min 30min 1h 6h 18h. The board stores the\n"
         "time together with the switch: 'off' without --time stores 20s, and\n"
         "'on' always needs --time. Kept across power-off; takes half a second.",
         Prepare_Power_Off_Delay},
        {"wake rtc", "on|off", 1, {O::At}, "wake-up by RTC alarm: on with --at HH:MM, or off",
         "HH:MM is a time of the board's real-time clock as the board keeps it; the\n"
         "tool does not convert it. That is local time where the system keeps the\n"
         "RTC in local time; where it keeps it in UTC (timedatectl: \"RTC in local\n"
         "TZ: no\", the usual setting), HH:MM is UTC. The board stores\n"
         "the time together with the switch: 'off' without --at stores 00:00, and\n"
         "'on' always needs --at. Kept across power-off; takes half a second.",
         Prepare_Wake_Rtc},
        {"wake wwan", "on|off", 1, {}, "wake-up by the wireless WAN module: on or off",
         "Kept across power-off; takes half a second.", Prepare_Wake_Wwan},

        {"voltage mode get", "", 0, {O::Json, O::Numeric}, "input-voltage mode: 9V-36V, 24V or 12V", nullptr,
         Prepare_Voltage_Mode_Get},
        {"voltage measure", "", 0, {O::Json, O::Numeric}, "measure the input voltage, in volts (takes 50 ms)", nullptr,
         Prepare_Voltage_Measure},
        {"voltage threshold set", "PAIR", 1, {}, "choose the under-voltage thresholds, e.g. 24V/22V",
         "PAIR is one of the pairs of the board's input-voltage mode:\n"
         "  24V mode: 23V/21V 24V/22V 25V/22V 25V/23V\n"
         "  12V mode: 11.5V/10.5V 12.0V/11.0V 12.5V/11.0V 12.5V/11.5V\n"
         "The 9V-36V mode has none. Kept in CMOS.",
         Prepare_Threshold_Set},
    };
    // Returned by reference, not copied: Find_Command hands out the address of a row, and Request
    // keeps it beyond the call. A copy would leave that pointer dangling.
    return commands;
}

} // namespace qdx::tool
