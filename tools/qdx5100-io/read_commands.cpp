/*
 * Turns a parsed command line into an action for the read commands. The Prepare functions check
 * the arguments at once, without touching the board; the action they return reads the board later
 * and fills the report that its caller prints. Single reads and the full status go through the
 * same Add functions.
 */
#include <algorithm>
#include <cstdio>
#include <vector>

#include "commands.h"
#include "errors.h"
#include "readings.h"
#include "values.h"

namespace qdx::tool {
namespace {

// One or more lines, read and printed in the order asked.
Action Line_Read(const Invocation &invocation, Line_Family family)
{
    // Comes from a fixed table, so the line count is known before the driver is bound.
    const Line_Family_Info &info = Info(family);
    std::vector<int> lines;
    for (const std::string &arg : invocation.args) {
        // Add_Line indexes its table with line - 1 and has no check of its own, so a number must
        // lie within 1 to info.count before it is stored.
        const int line = Parse_Line(arg, info.count, info.name);
        // JSON has one key per line.
        if (std::find(lines.begin(), lines.end(), line) != lines.end())
            throw Usage_Error(std::string(info.name) + " line " + arg + " is asked for twice");
        lines.push_back(line);
    }
    // Captured by value: the action runs after this function has returned and its vector is gone.
    return [family, lines](Report &report) {
        for (const int line : lines)
            Add_Line(report, family, line);
        report.One_Per_Line();
    };
}

Action Status_Read(Status_Bit bit)
{
    return [bit](Report &report) { Add_Status_Bit(report, bit); };
}

} // namespace

Action Prepare_Status(const Invocation &invocation)
{
    const bool measure = invocation.Has(Option::Measure);
    const std::string format = invocation.Has(Option::Format) ? invocation.Required(Option::Format) : "";
    // Must come before the checks below: this format has its own rule for --json and is the one
    // that accepts --output.
    if (format == "openmetrics")
        return Prepare_Openmetrics(invocation);
    if (!format.empty() && format != "text" && format != "json")
        throw Usage_Error("'" + format + "' is not a format of 'status': use text, json or openmetrics");
    if (invocation.Has(Option::Json) && format == "text")
        throw Usage_Error("--json and --format text ask for two formats; give one");
    if (invocation.Has(Option::Output))
        throw Usage_Error("--output writes an exposition file: use it with --format openmetrics");
    // The caller chooses JSON by the --json option alone, so --format json without it has to print
    // here. The values go into a local report; the caller's stays empty and nothing is printed
    // twice. With both options given, the ordinary path below does the job.
    if (format == "json" && !invocation.Has(Option::Json)) {
        const bool numeric = invocation.Has(Option::Numeric);
        return [measure, numeric](Report &) {
            Report report;
            Add_Status(report, measure);
            report.Print_Json(stdout, numeric);
        };
    }
    return [measure](Report &report) { Add_Status(report, measure); };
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
