#include "platform.h"

#include <dlfcn.h>

#include <cerrno>
#include <ctime>

namespace qdx::platform {

const char *const DRIVER_FILE_NAME = "libinpoutx64.so";

Module Load_Module(const char *file_name)
{
    // A bare name makes the loader search LD_LIBRARY_PATH, this library's own
    // RUNPATH ($ORIGIN) and the system paths; the current directory is not
    // among them.
    return dlopen(file_name, RTLD_NOW | RTLD_LOCAL);
}

Entry Find_Entry(Module module, const char *name)
{
    return reinterpret_cast<Entry>(dlsym(module, name));
}

void Free_Module(Module module)
{
    dlclose(module);
}

void Sleep_Ms(unsigned milliseconds)
{
    timespec left{static_cast<time_t>(milliseconds / 1000),
                  static_cast<long>(milliseconds % 1000) * 1000000L};
    while (nanosleep(&left, &left) != 0 && errno == EINTR) {
    }
}

} // namespace qdx::platform
