// Why the port driver cannot be used, in the driver's own words.
#ifndef QDX5100_UTILITY_DRIVER_FAULT_H
#define QDX5100_UTILITY_DRIVER_FAULT_H

#include <string>

// What the loaded port driver reports, or that none was found. Its own file:
// the driver's header brings the system headers (windows.h) that the
// dialogs keep out.
std::string DriverFault();

#endif
