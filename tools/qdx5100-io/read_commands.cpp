#include "commands.h"
#include "readings.h"
#include "values.h"

namespace qdx::tool {
namespace {

Action Line_Read(const Invocation &invocation, Line_Family family)
{
    const Line_Family_Info &info = Info(family);
    const int line = Parse_Line(invocation.args.at(0), info.count, info.name);
    return [family, line](Report &report) { Add_Line(report, family, line); };
}

Action Status_Read(Status_Bit bit)
{
    return [bit](Report &report) { Add_Status_Bit(report, bit); };
}

} // namespace

Action Prepare_Status(const Invocation &invocation)
{
    const bool measure = invocation.Has(Option::Measure);
    return [measure](Report &report) {
        for (Line_Family family : {Line_Family::Direction, Line_Family::Gpi, Line_Family::Gpo,
                                   Line_Family::Mcu_Gpi, Line_Family::Mcu_Gpo}) {
            for (int line = 1; line <= Info(family).count; ++line)
                Add_Line(report, family, line);
        }
        for (Status_Bit bit : {Status_Bit::Panic, Status_Bit::Ignition, Status_Bit::Battery, Status_Bit::Can_Link})
            Add_Status_Bit(report, bit);
        Add_Voltage_Mode(report);
        if (measure)
            Add_Voltage(report);
    };
}

Action Prepare_Gpi_Get(const Invocation &invocation) { return Line_Read(invocation, Line_Family::Gpi); }
Action Prepare_Gpo_Get(const Invocation &invocation) { return Line_Read(invocation, Line_Family::Gpo); }
Action Prepare_Direction_Get(const Invocation &invocation) { return Line_Read(invocation, Line_Family::Direction); }
Action Prepare_Mcu_Gpi_Get(const Invocation &invocation) { return Line_Read(invocation, Line_Family::Mcu_Gpi); }
Action Prepare_Mcu_Gpo_Get(const Invocation &invocation) { return Line_Read(invocation, Line_Family::Mcu_Gpo); }

Action Prepare_Panic_Get(const Invocation &) { return Status_Read(Status_Bit::Panic); }
Action Prepare_Ignition_Get(const Invocation &) { return Status_Read(Status_Bit::Ignition); }
Action Prepare_Battery_Get(const Invocation &) { return Status_Read(Status_Bit::Battery); }
Action Prepare_Can_Link_Get(const Invocation &) { return Status_Read(Status_Bit::Can_Link); }

} // namespace qdx::tool
