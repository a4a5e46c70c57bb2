/*
 * Entries of the port-I/O driver library, as QDX5100_IO calls them.
 *
 * The library loads the driver by bare file name and looks these entries up
 * by name; every driver of this project (the simulated board, the hardware
 * driver, the recording test driver) defines them with C linkage.
 *
 *  Out32(port, value)    writes the low 8 bits of value to the port.
 *  Inp32(port)           reads the port; the low 8 bits are the byte read,
 *                        the upper bits carry no meaning.
 *  IsInpOutDriverOpen()  nonzero when Out32 and Inp32 reach the ports.
 *  IsXP64Bit()           looked up but never called by the library.
 *
 * A driver may also define Port_Driver_Fault, which the library never looks
 * up: tools ask it why the driver is closed or lost an access, to tell the
 * user the real cause instead of a guess.
 *
 *  Port_Driver_Fault()   NULL while Out32 and Inp32 reach the ports; else
 *                        one line saying why not, without a trailing period,
 *                        e.g. "no access to the I/O ports (ioperm: Operation
 *                        not permitted)". Valid until the next entry call.
 *
 * The hardware driver also defines Port_Driver_CMOS_Route, which the library
 * never looks up either: tools show it, so that a user sees how the CMOS
 * bytes are reached.
 *
 *  Port_Driver_CMOS_Route()  one line: through the kernel's CMOS interface
 *                        (which file), or through ports 0x70-0x71 where the
 *                        kernel has none. Valid until the next entry call.
 */
#ifndef QDX5100_PORT_DRIVER_H
#define QDX5100_PORT_DRIVER_H

#if defined(_WIN32)
#  define QDX_PORT_DRIVER_EXPORT __declspec(dllexport)
#elif defined(__GNUC__)
#  define QDX_PORT_DRIVER_EXPORT __attribute__((visibility("default")))
#else
#  define QDX_PORT_DRIVER_EXPORT
#endif

#ifdef __cplusplus
extern "C" {
#endif

typedef void (*Out32_Entry)(unsigned short port, unsigned short value);
typedef unsigned short (*Inp32_Entry)(unsigned short port);
typedef int (*IsInpOutDriverOpen_Entry)(void);
typedef int (*IsXP64Bit_Entry)(void);
typedef const char *(*Port_Driver_Fault_Entry)(void);
typedef const char *(*Port_Driver_CMOS_Route_Entry)(void);

/* Declarations for the drivers that implement the entries. */
QDX_PORT_DRIVER_EXPORT void Out32(unsigned short port, unsigned short value);
QDX_PORT_DRIVER_EXPORT unsigned short Inp32(unsigned short port);
QDX_PORT_DRIVER_EXPORT int IsInpOutDriverOpen(void);
QDX_PORT_DRIVER_EXPORT int IsXP64Bit(void);
QDX_PORT_DRIVER_EXPORT const char *Port_Driver_Fault(void);
QDX_PORT_DRIVER_EXPORT const char *Port_Driver_CMOS_Route(void);

#ifdef __cplusplus
}
#endif

#endif /* QDX5100_PORT_DRIVER_H */
