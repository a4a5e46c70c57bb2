#include "board.h"
#include "commands.h"
#include "errors.h"
#include "readings.h"
#include "values.h"

namespace qdx::tool {

Action Prepare_Voltage_Mode_Get(const Invocation &)
{
    return [](Report &report) { Add_Voltage_Mode(report); };
}

Action Prepare_Voltage_Measure(const Invocation &)
{
    return [](Report &report) { Add_Voltage(report); };
}

Action Prepare_Threshold_Set(const Invocation &invocation)
{
    // A pair that no mode has is refused here; which mode the board is in
    // can only be read, so a pair of the other mode is refused after that read.
    const Threshold_Pair wanted = Parse_Threshold_Pair(invocation.args.at(0));
    return [wanted](Report &) {
        const int mode = Read_Voltage_Mode();
        const auto &pairs = Threshold_Pairs(mode);
        if (pairs.empty()) {
            throw Usage_Error(std::string("the board is in the ") + Voltage_Mode_Word(mode) +
                              " mode, which has no under-voltage thresholds to choose");
        }
        for (size_t code = 0; code < pairs.size(); ++code) {
            if (pairs[code].upper_tenths == wanted.upper_tenths && pairs[code].lower_tenths == wanted.lower_tenths) {
                Checked_Set(Voltage_Select_Setting(static_cast<int>(code)), "the under-voltage thresholds");
                return;
            }
        }
        throw Usage_Error(std::string("the board is in the ") + Voltage_Mode_Word(mode) +
                          " mode; its under-voltage thresholds are " + Threshold_Choices(mode));
    };
}

} // namespace qdx::tool
