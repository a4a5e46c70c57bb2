// Counts the window's calls of Library_Release and passes each on to the
// library. The program's code is linked into the test, so its calls bind to
// this definition first.
#include <dlfcn.h>

#include "utility_harness.h"

namespace {

int release_count = 0;

} // namespace

extern "C" void Library_Release(void)
{
    ++release_count;
    using Release = void (*)();
    static const auto library_release = reinterpret_cast<Release>(dlsym(RTLD_NEXT, "Library_Release"));
    if (library_release)
        library_release();
}

int LibraryReleaseCount()
{
    return release_count;
}
