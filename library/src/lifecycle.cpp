// Lifecycle and version exports.
#include "QDX5100_IO.h"
#include "port_access.h"

int Library_Initial(void)
{
    return qdx::Ensure_Library_Ready() ? 1 : 0;
}

void Library_Release(void)
{
    // Also frees a driver that loaded but failed to bind, because driver_module is set before
    // library_ready.
    qdx::Port_Driver_Release();
}

void Get_DLL_Version(int *major, int *minor)
{
    if (major)
        *major = 1;
    if (minor)
        *minor = 9;
}
