// The prepare step of every command, one source file per family. Each checks
// its arguments and returns the action that does the work.
#ifndef QDX5100_IO_TOOL_COMMANDS_H
#define QDX5100_IO_TOOL_COMMANDS_H

#include "command.h"

namespace qdx::tool {

// read_commands.cpp: status and the single reads.
Action Prepare_Status(const Invocation &invocation);
Action Prepare_Gpi_Get(const Invocation &invocation);
Action Prepare_Gpo_Get(const Invocation &invocation);
Action Prepare_Direction_Get(const Invocation &invocation);
Action Prepare_Mcu_Gpi_Get(const Invocation &invocation);
Action Prepare_Mcu_Gpo_Get(const Invocation &invocation);
Action Prepare_Panic_Get(const Invocation &invocation);
Action Prepare_Ignition_Get(const Invocation &invocation);
Action Prepare_Battery_Get(const Invocation &invocation);
Action Prepare_Can_Link_Get(const Invocation &invocation);

// metrics.cpp: status --format openmetrics.
Action Prepare_Openmetrics(const Invocation &invocation);

// watch.cpp
Action Prepare_Watch(const Invocation &invocation);

// ignition_guard.cpp
Action Prepare_Ignition_Guard(const Invocation &invocation);

// switch_commands.cpp: the single-bit switches and the PANIC latch.
Action Prepare_Gpo_Set(const Invocation &invocation);
Action Prepare_Direction_Set(const Invocation &invocation);
Action Prepare_Mcu_Gpo_Set(const Invocation &invocation);
Action Prepare_Panic_Clear(const Invocation &invocation);

// panic_wait.cpp
Action Prepare_Panic_Wait(const Invocation &invocation);
Action Prepare_Power(const Invocation &invocation);
Action Prepare_Can_Reset(const Invocation &invocation);
Action Prepare_Can_Power_Reset(const Invocation &invocation);
Action Prepare_Sim_Set(const Invocation &invocation);

// watchdog_commands.cpp
Action Prepare_Wdt_Set(const Invocation &invocation);
Action Prepare_Wdt_Start(const Invocation &invocation);
Action Prepare_Wdt_Stop(const Invocation &invocation);
Action Prepare_Wdt_Clear(const Invocation &invocation);

// keepalive.cpp
Action Prepare_Wdt_Keepalive(const Invocation &invocation);

// setting_commands.cpp: the settings the board keeps across power-off.
Action Prepare_Power_On_Delay(const Invocation &invocation);
Action Prepare_Power_Off_Delay(const Invocation &invocation);
Action Prepare_Wake_Rtc(const Invocation &invocation);
Action Prepare_Wake_Wwan(const Invocation &invocation);

// voltage_commands.cpp
Action Prepare_Voltage_Mode_Get(const Invocation &invocation);
Action Prepare_Voltage_Measure(const Invocation &invocation);
Action Prepare_Threshold_Set(const Invocation &invocation);

} // namespace qdx::tool

#endif
