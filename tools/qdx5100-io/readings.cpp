/*
 * Ties each value of the board to its driver call, its report key and its words. Each Add function
 * looks up or names the driver call, passes the result through Checked, and only then adds it to
 * the report. Add_Status is a series of such reads, one after another, so its values do not belong
 * to a single instant.
 */
#include "readings.h"

#include <string>

#include "board.h"
#include "values.h"

namespace qdx::tool {
namespace {

struct Line_Reads {
    Line_Family_Info info;
    // Points to the first of info.count functions. The pointer carries no length, so the count in
    // the table must not exceed the size of the array behind it.
    const Bit_Read *reads;
    const char *(*word)(int bit);
};

// The tables are static, so the returned reference stays valid for the whole run. The last family
// leaves the switch by break to give the function a final return; without a default, a compiler
// can warn about an enumerator that has no case.
const Line_Reads &Reads_Of(Line_Family family)
{
    static const Line_Reads DIRECTION{{"direction", "GPIO", 8}, DIRECTION_READ.data(), Direction_Word};
    static const Line_Reads GPI{{"gpi", "GPI", 8}, GPI_READ.data(), Level_Word};
    static const Line_Reads GPO{{"gpo", "GPO", 8}, GPO_READ.data(), Level_Word};
    static const Line_Reads MCU_GPI{{"mcu_gpi", "MCU GPI", 2}, MCU_GPI_READ.data(), Level_Word};
    static const Line_Reads MCU_GPO{{"mcu_gpo", "MCU GPO", 2}, MCU_GPO_READ.data(), Level_Word};
    switch (family) {
    case Line_Family::Direction:
        return DIRECTION;
    case Line_Family::Gpi:
        return GPI;
    case Line_Family::Gpo:
        return GPO;
    case Line_Family::Mcu_Gpi:
        return MCU_GPI;
    case Line_Family::Mcu_Gpo:
        break;
    }
    return MCU_GPO;
}

struct Status_Read {
    const char *key;
    Bit_Read read;
    const char *set_word;
    const char *clear_word;
};

const Status_Read &Read_Of(Status_Bit bit)
{
    static const Status_Read PANIC{"panic", MCU_GPIO_ReadPANIC_Status, "recorded", "clear"};
    static const Status_Read IGNITION{"ignition", LED_Control_GetIgnition, "on", "off"};
    static const Status_Read BATTERY{"battery", Car_Battery_GetStatus, "ok", "low"};
    static const Status_Read CAN_LINK{"can_link", CANbus_Read_Data_link_detect, "up", "down"};
    switch (bit) {
    case Status_Bit::Panic:
        return PANIC;
    case Status_Bit::Ignition:
        return IGNITION;
    case Status_Bit::Battery:
        return BATTERY;
    case Status_Bit::Can_Link:
        break;
    }
    return CAN_LINK;
}

} // namespace

const Line_Family_Info &Info(Line_Family family)
{
    return Reads_Of(family).info;
}

void Add_Line(Report &report, Line_Family family, int line)
{
    const Line_Reads &reads = Reads_Of(family);
    const std::string number = std::to_string(line);
    const int bit = Checked(reads.reads[line - 1](), std::string(reads.info.name) + " " + number);
    report.Add(reads.info.group, number, reads.word(bit));
}

void Add_Status_Bit(Report &report, Status_Bit bit)
{
    const Status_Read &read = Read_Of(bit);
    // Any nonzero result that Checked returns selects the set word.
    report.Add(read.key, Checked(read.read(), read.key) ? read.set_word : read.clear_word);
}

int Read_Voltage_Mode()
{
    return Checked(Voltage_Get(), "the input-voltage mode");
}

void Add_Voltage_Mode(Report &report)
{
    report.Add("voltage_mode", Voltage_Mode_Word(Read_Voltage_Mode()));
}

void Add_Voltage(Report &report)
{
    const int millivolts = Checked(Voltage_Get_Value(), "the input voltage");
    report.Add_Number("voltage", Format_Volts(millivolts), Volts_Number(millivolts));
}

// The order shapes the output. Lines of one family must stay together, since the report finds
// groups by comparing neighbours, and families with equal line numbers follow each other to share
// one table header. That makes 3 x 8 + 2 x 2 = 28 lines, then 4 status bits and the mode: 33
// entries, or 34 with the voltage.
void Add_Status(Report &report, bool measure)
{
    for (Line_Family family :
         {Line_Family::Direction, Line_Family::Gpi, Line_Family::Gpo, Line_Family::Mcu_Gpi, Line_Family::Mcu_Gpo}) {
        for (int line = 1; line <= Info(family).count; ++line)
            Add_Line(report, family, line);
    }
    for (Status_Bit bit : {Status_Bit::Panic, Status_Bit::Ignition, Status_Bit::Battery, Status_Bit::Can_Link})
        Add_Status_Bit(report, bit);
    Add_Voltage_Mode(report);
    if (measure)
        Add_Voltage(report);
}

} // namespace qdx::tool
