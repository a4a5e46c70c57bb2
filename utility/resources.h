// The program's string table. Its icon, IDR_MAINFRAME, is a resource of the
// platform: resources/utility.rc on Windows, Qt resources elsewhere.
#ifndef QDX5100_IO_UTILITY_RESOURCES_H
#define QDX5100_IO_UTILITY_RESOURCES_H

#include <string>

// The string of the given ID; empty when there is none.
std::string LoadResourceString(int id);

#endif
