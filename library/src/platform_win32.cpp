#include "platform.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

namespace qdx::platform {

const char *const DRIVER_FILE_NAME = "inpoutx64.dll";

Module Load_Module(const char *file_name)
{
    // The application folder and the system folders only: a driver planted
    // in the current directory is never loaded.
    return reinterpret_cast<Module>(
        LoadLibraryExA(file_name, nullptr, LOAD_LIBRARY_SEARCH_DEFAULT_DIRS));
}

Entry Find_Entry(Module module, const char *name)
{
    return reinterpret_cast<Entry>(
        reinterpret_cast<void *>(GetProcAddress(static_cast<HMODULE>(module), name)));
}

void Free_Module(Module module)
{
    FreeLibrary(static_cast<HMODULE>(module));
}

void Sleep_Ms(unsigned milliseconds)
{
    Sleep(milliseconds);
}

} // namespace qdx::platform
