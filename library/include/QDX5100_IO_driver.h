/*
 * QDX5100_IO_driver.h - why the port driver cannot be used, for callers of
 * QDX5100_IO. Header only: it adds nothing to the library's exports.
 *
 * When a function returns its error value (-1, or 0 from a setter), the
 * library has either found no port driver or found one that cannot reach
 * the ports. The drivers of this project say why through their optional
 * entry Port_Driver_Fault; QDX5100_IO_Driver_Fault() asks the driver that
 * the library has loaded, without loading one itself:
 *
 *     if (GPIO_ReadGPI_1() < 0)
 *         fprintf(stderr, "GPI 1: %s\n", QDX5100_IO_Driver_Fault());
 *
 * On Linux, link with -ldl where the C library lacks dlopen (glibc < 2.34).
 */
#ifndef QDX5100_IO_DRIVER_H
#define QDX5100_IO_DRIVER_H

#if defined(_WIN32)
#  include <windows.h>
#else
#  include <dlfcn.h>
#endif

/**
 * @brief Why the port driver cannot be used, after a call returned the
 *        library's error value.
 * @return One line without a trailing period, e.g. "no access to the I/O
 *         ports (ioperm: Operation not permitted)"; a fixed text when no
 *         driver is loaded (none was found) or the driver gives no cause;
 *         NULL when the driver reports no fault. The text is valid until the
 *         next call into the library.
 */
static inline const char *QDX5100_IO_Driver_Fault(void)
{
    typedef const char *(*Fault_Entry)(void);
    const char *fault = "the port driver gives no cause";
    Fault_Entry entry = 0;
#if defined(_WIN32)
    HMODULE driver = GetModuleHandleA("inpoutx64.dll"); /* no new reference */
    if (!driver)
        return "no port driver loaded: inpoutx64.dll not found";
    entry = (Fault_Entry)(void (*)(void))GetProcAddress(driver, "Port_Driver_Fault");
    if (entry)
        fault = entry();
#else
    /* RTLD_NOLOAD: only the driver the library has loaded already. */
    void *driver = dlopen("libinpoutx64.so", RTLD_LAZY | RTLD_NOLOAD);
    if (!driver)
        return "no port driver loaded: libinpoutx64.so not found";
    *(void **)(&entry) = dlsym(driver, "Port_Driver_Fault");
    if (entry)
        fault = entry();
    dlclose(driver); /* the library keeps its own reference */
#endif
    return fault;
}

#endif /* QDX5100_IO_DRIVER_H */
