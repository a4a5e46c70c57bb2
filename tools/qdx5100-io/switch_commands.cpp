#include <string>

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
    return [set, value, what](Report &) { Checked_Set(set(value), what); };
}

template <size_t N>
Action Line_Set(const Invocation &invocation, Line_Family family, const std::array<Bit_Set, N> &setters,
                int (*parse)(const std::string &))
{
    const Line_Family_Info &info = Info(family);
    const int line = Parse_Line(invocation.args.at(0), info.count, info.name);
    const int value = parse(invocation.args.at(1));
    return Set(setters[line - 1], value, std::string(info.name) + " " + std::to_string(line));
}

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
    return Line_Set(invocation, Line_Family::Gpo, GPO_SET, Parse_Level);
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

Action Prepare_Power(const Invocation &invocation)
{
    const std::string &name = invocation.args.at(0);
    std::string names;
    for (const Power_Line &line : POWER_LINES) {
        if (name == line.name)
            return Set(line.set, Parse_Switch(invocation.args.at(1), "a power state"), name);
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
        Checked_Set(SIM_CARD_Switch_Internal_or_External(external), "the SIM card source");
        if (!external)
            Checked_Set(SIM_CARD_Switch(card_2), "the SIM card slot");
    };
}

} // namespace qdx::tool
