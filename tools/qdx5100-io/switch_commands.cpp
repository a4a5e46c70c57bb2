/*
 * Builds the actions that set the board's output lines, power lines, CAN resets and SIM card
 * choice. Arguments are parsed and checked while an action is prepared; the returned Action holds
 * the resulting values and writes them when it is called. The numbered line families share
 * Line_Set, which is given a setter table and a parser, and the single switches go through Set.
 * Writes pass through Checked_Set with a text that names what was being set.
 */
#include <algorithm>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "board.h"
#include "commands.h"
#include "errors.h"
#include "readings.h"
#include "values.h"

namespace qdx::tool {
namespace {

// One setter call with a value checked beforehand.
Action Set(Bit_Set set, int value, std::string what)
{
    // Captured by value, because the action runs after this function has returned.
    return [set, value, what](Report &) { Checked_Set(set(value), what); };
}

// `line` counts from 1, as the user writes it, and `value` is what the parser returned.
struct Line_Value {
    int line;
    int value;
};

// "N VALUE", or one "N=VALUE" per line; every one checked before any write.
std::vector<Line_Value> Line_Values(const Invocation &invocation, const Line_Family_Info &info,
                                    int (*parse)(const std::string &))
{
    const std::vector<std::string> &args = invocation.args;
    const auto has_equals = [](const std::string &arg) { return arg.find('=') != std::string::npos; };
    // "3 high" comes out as {3, 1}; "3=high 4=low" takes the loop below and gives {3, 1} and {4,
    // 0}.
    if (args.size() == 2 && !has_equals(args[0]) && !has_equals(args[1]))
        return {{Parse_Line(args[0], info.count, info.name), parse(args[1])}};
    std::vector<Line_Value> values;
    for (const std::string &arg : args) {
        // The two forms cannot be mixed: "3=high 4" ends here.
        if (!has_equals(arg))
            Throw_Usage(invocation.command);
        const std::string number = arg.substr(0, arg.find('='));
        // Duplicates are compared as parsed numbers, so "3=high 03=low" is refused as well.
        const int line = Parse_Line(number, info.count, info.name);
        // Two values for one line contradict each other.
        if (std::any_of(values.begin(), values.end(), [line](const Line_Value &v) { return v.line == line; }))
            throw Usage_Error(std::string(info.name) + " line " + number + " is given twice");
        // Everything after the first equals sign is the value, so a second one ends up in the text
        // given to the parser.
        values.push_back({line, parse(arg.substr(arg.find('=') + 1))});
    }
    return values;
}

// A GPO drives its pin only while its GPIO line is an output; the level is
// stored either way, so the write is made and the user told.
void Warn_If_Input(int line)
{
    // Direction 0 is an input, matching Parse_Direction. The table counts from 0 and the lines
    // from 1.
    if (Checked(DIRECTION_READ[line - 1](), "the direction of GPIO " + std::to_string(line)) == 0)
        std::fprintf(stderr,
                     "qdx5100-io: warning: GPIO line %d is set as an input, so GPO %d does not drive it; "
                     "make it an output with 'qdx5100-io gpio dir set %d out'\n",
                     line, line, line);
}

// Parse_Line checks a line against Info(family).count, not against N, so that count must not
// exceed the size of the setter table. The action keeps its own copies of the table and the
// values.
template <size_t N>
Action Line_Set(const Invocation &invocation, Line_Family family, const std::array<Bit_Set, N> &setters,
                int (*parse)(const std::string &), void (*after)(int line) = nullptr)
{
    const Line_Family_Info &info = Info(family);
    const std::vector<Line_Value> values = Line_Values(invocation, info, parse);
    const std::string name = info.name;
    return [setters, values, name, after](Report &) {
        for (const Line_Value &v : values)
            Checked_Set(setters[v.line - 1](v.value), name + " " + std::to_string(v.line));
        // A second loop, so that `after` runs once all the lines have been written.
        for (const Line_Value &v : values) {
            if (after)
                after(v.line);
        }
    };
}

// Pairs the exact, case-sensitive word for `power` with its setter; a new entry also appears in
// the error text of Prepare_Power.
struct Power_Line {
    const char *name;
    Bit_Set set;
};

// The names `power` takes, as listed in its help.
const Power_Line POWER_LINES[] = {
    {"usb-rcon", Module_USB_RCon_Power_Switch},
    {"usb-fcon", Module_USB_FCon_Power_Switch},
    {"gps", Module_GPS_Power_Switch},
    {"wlan", Module_Wireless_LAN_Switch},
    {"wlan-dis3", Module_Wireless_LAN_DIS3_L_Switch},
    {"ext12v", EXTERNAL_12V_Power},
    {"bypass", Bypass_Car_Battery_Power},
};

} // namespace

Action Prepare_Gpo_Set(const Invocation &invocation)
{
    return Line_Set(invocation, Line_Family::Gpo, GPO_SET, Parse_Level, Warn_If_Input);
}

Action Prepare_Direction_Set(const Invocation &invocation)
{
    return Line_Set(invocation, Line_Family::Direction, DIRECTION_SET, Parse_Direction);
}

Action Prepare_Mcu_Gpo_Set(const Invocation &invocation)
{
    return Line_Set(invocation, Line_Family::Mcu_Gpo, MCU_GPO_SET, Parse_Level);
}

Action Prepare_Panic_Clear(const Invocation &)
{
    return [](Report &) { Checked_Set(MCU_GPIO_PANIC_Status_Clear(), "the PANIC latch"); };
}

// Looks the name up before parsing the state, so an unknown line is reported even when the state
// is wrong too.
Action Prepare_Power(const Invocation &invocation)
{
    const std::string &name = invocation.args.at(0);
    std::string names;
    for (const Power_Line &line : POWER_LINES) {
        if (name == line.name)
            return Set(line.set, Parse_Switch(invocation.args.at(1), "a power state"), name);
        // Collects the names passed over; the list is complete only when none matched, which is
        // when the error needs it.
        names += std::string(names.empty() ? "" : ", ") + line.name;
    }
    throw Usage_Error("there is no power line '" + name + "'; the lines are " + names);
}

Action Prepare_Can_Reset(const Invocation &invocation)
{
    return Set(CANbus_Reset, Parse_Switch(invocation.args.at(0), "a reset state"), "the CAN module reset");
}

Action Prepare_Can_Power_Reset(const Invocation &invocation)
{
    return Set(CANbus_Power_Reset, Parse_Switch(invocation.args.at(0), "a reset state"),
               "the CAN module power reset");
}

// Both source and slot must be given, since the forbidden pair can only be recognised with both
// known.
Action Prepare_Sim_Set(const Invocation &invocation)
{
    const int external = Parse_Sim_Source(invocation.Required(Option::Source));
    const int card_2 = Parse_Sim_Slot(invocation.Required(Option::Slot));
    // The library would take this pair; the board's users never get it.
    if (external && card_2)
        throw Usage_Error("the external SIM card cannot be used with SIM card 2; use --slot 1");
    return [external, card_2](Report &) {
        // Switch in the order that never passes through external with card 2:
        // to the external card, leave card 2 first.
        if (external)
            Checked_Set(SIM_CARD_Switch(card_2), "the SIM card slot");
        // Going to internal with card 2, the source changes first and the slot after it. Going to
        // external, the slot was already set to card 1 above.
        Checked_Set(SIM_CARD_Switch_Internal_or_External(external), "the SIM card source");
        if (!external)
            Checked_Set(SIM_CARD_Switch(card_2), "the SIM card slot");
    };
}

} // namespace qdx::tool
