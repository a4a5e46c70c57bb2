/*
 * Turns the driver's fault text, or a null pointer, into a string.
 */
#include "driver_fault.h"

#include "QDX5100_IO_driver.h"

std::string DriverFault()
{
    const char *fault = QDX5100_IO_Driver_Fault();
    return fault ? fault : "the port driver reports no fault";
}
