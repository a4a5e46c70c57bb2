// Every value the board can be asked for, read and put into a report under
// its stable key. `status` and the single reads share these, so a value reads
// the same way and has the same JSON path in both.
#ifndef QDX5100_IO_TOOL_READINGS_H
#define QDX5100_IO_TOOL_READINGS_H

#include "report.h"

namespace qdx::tool {

enum class Line_Family { Direction, Gpi, Gpo, Mcu_Gpi, Mcu_Gpo };

struct Line_Family_Info {
    const char *group; // JSON key: "gpi", "mcu_gpo", "direction"
    const char *name;  // in messages: "GPI", "MCU GPO", "GPIO"
    int count;
};
const Line_Family_Info &Info(Line_Family family);

// direction: in/out; gpi, gpo, mcu_gpi, mcu_gpo: high/low.
void Add_Line(Report &report, Line_Family family, int line);

enum class Status_Bit {
    Panic,    // "panic": recorded/clear
    Ignition, // "ignition": on/off
    Battery,  // "battery": ok/low
    Can_Link, // "can_link": up/down
};
void Add_Status_Bit(Report &report, Status_Bit bit);

// "voltage_mode": 9V-36V, 24V or 12V.
void Add_Voltage_Mode(Report &report);
// "voltage": volts, measured now (holds the caller for 50 ms).
void Add_Voltage(Report &report);

// Everything `status` shows, in its order; the voltage only when `measure`.
void Add_Status(Report &report, bool measure);

// The input-voltage mode 0..3.
int Read_Voltage_Mode();

} // namespace qdx::tool

#endif
