// The tool's only way to the board: the exports of QDX5100_IO. The numbered
// families are tables indexed by line number, so that a command works on
// "GPO n" without a copy per line.
#ifndef QDX5100_IO_TOOL_BOARD_H
#define QDX5100_IO_TOOL_BOARD_H

#include <array>
#include <string>

#include "QDX5100_IO.h"

namespace qdx::tool {

using Bit_Read = int (*)();
using Bit_Set = unsigned char (*)(int);

// Index 0 is line 1.
constexpr std::array<Bit_Read, 8> GPI_READ = {GPIO_ReadGPI_1, GPIO_ReadGPI_2, GPIO_ReadGPI_3, GPIO_ReadGPI_4,
                                              GPIO_ReadGPI_5, GPIO_ReadGPI_6, GPIO_ReadGPI_7, GPIO_ReadGPI_8};
constexpr std::array<Bit_Read, 8> GPO_READ = {GPIO_ReadGPO_1, GPIO_ReadGPO_2, GPIO_ReadGPO_3, GPIO_ReadGPO_4,
                                              GPIO_ReadGPO_5, GPIO_ReadGPO_6, GPIO_ReadGPO_7, GPIO_ReadGPO_8};
constexpr std::array<Bit_Set, 8> GPO_SET = {GPIO_SetGPO_1, GPIO_SetGPO_2, GPIO_SetGPO_3, GPIO_SetGPO_4,
                                            GPIO_SetGPO_5, GPIO_SetGPO_6, GPIO_SetGPO_7, GPIO_SetGPO_8};
constexpr std::array<Bit_Read, 8> DIRECTION_READ = {
    GPIO_ReadGPIO_Status_1, GPIO_ReadGPIO_Status_2, GPIO_ReadGPIO_Status_3, GPIO_ReadGPIO_Status_4,
    GPIO_ReadGPIO_Status_5, GPIO_ReadGPIO_Status_6, GPIO_ReadGPIO_Status_7, GPIO_ReadGPIO_Status_8};
constexpr std::array<Bit_Set, 8> DIRECTION_SET = {
    GPIO_SetGPIO_Status_1, GPIO_SetGPIO_Status_2, GPIO_SetGPIO_Status_3, GPIO_SetGPIO_Status_4,
    GPIO_SetGPIO_Status_5, GPIO_SetGPIO_Status_6, GPIO_SetGPIO_Status_7, GPIO_SetGPIO_Status_8};
constexpr std::array<Bit_Read, 2> MCU_GPI_READ = {MCU_GPIO_ReadGPI_Status_1, MCU_GPIO_ReadGPI_Status_2};
constexpr std::array<Bit_Read, 2> MCU_GPO_READ = {MCU_GPIO_ReadGPO_Status_1, MCU_GPIO_ReadGPO_Status_2};
constexpr std::array<Bit_Set, 2> MCU_GPO_SET = {MCU_GPIO_SetGPO_Status_1, MCU_GPIO_SetGPO_Status_2};

// Binds the port driver. When the library cannot, throws Board_Error that
// says why (driver not found, driver incomplete, no access to the ports) and
// how to get access.
void Connect();

// After calls of the library: throws Board_Error naming `what` and the
// driver's fault when the driver reports one, as then an access of those
// calls was lost (a write not stored, a read without a value) although the
// library could not tell.
void Check_Driver_Fault(const std::string &what);
// At the end of a command: the same, but quiet about the fault last raised
// to the command, which a polling command may have waited out on purpose.
void Check_Untold_Driver_Fault(const std::string &what);

// Whether the driver the library would load is the real board's, then on a
// line of its own that driver and how it reaches the CMOS bytes when it says
// so; "" when no driver is found.
std::string Driver_Description();

// A read's result, or Board_Error for the library's -1.
int Checked(int result, const std::string &what);
// A setter's status: 1, or Board_Error for 0. Valid only for arguments that
// were validated before the call, so that 0 can only mean the driver.
void Checked_Set(unsigned char status, const std::string &what);

} // namespace qdx::tool

#endif
