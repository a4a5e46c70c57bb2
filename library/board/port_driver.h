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
 *
 * A driver may also define the board lock and accesses that report their
 * failure; the library uses them when all four are there. The lock holds a
 * sequence of accesses together against every other thread and process that
 * uses the same board through the library; its holder dying releases it.
 * There are two locks, always taken in this order, never one twice:
 *
 *  PORT_LOCK_HANDSHAKE   a commit handshake or a measurement, held across
 *                        its wait (500 ms, 50 ms), so two never interleave;
 *  PORT_LOCK_ACCESSES    the accesses of one step (a read-modify-write, a
 *                        CMOS index and data pair), never held across a wait.
 *
 * Accesses made without a lock (a single read) are never held up by a
 * handshake's wait.
 *
 *  Port_Driver_Lock(lock)    1 when the calling thread holds the lock; 0 when
 *                        it could not be had within PORT_LOCK_WAIT_MS, or at
 *                        all, and Port_Driver_Fault then says why, e.g.
 *                        "the board is busy: process 4711 (qdx5100-io)
 *                        holds its lock".
 *  Port_Driver_Unlock(lock)  gives up a lock the calling thread holds.
 *  Port_Driver_Read(port, &byte)  as Inp32, but 1 when the byte was read and
 *                        0 when the access failed.
 *  Port_Driver_Write(port, byte)  as Out32, but 1 when the byte was written
 *                        and 0 when the access failed.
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
typedef int (*Port_Driver_Lock_Entry)(int lock);
typedef void (*Port_Driver_Unlock_Entry)(int lock);
typedef int (*Port_Driver_Read_Entry)(unsigned short port, unsigned char *byte);
typedef int (*Port_Driver_Write_Entry)(unsigned short port, unsigned char byte);

#define PORT_LOCK_HANDSHAKE 0
#define PORT_LOCK_ACCESSES 1
#define PORT_LOCK_COUNT 2

/* The longest wait for a lock: the longest hold (a commit's 500 ms and its
 * accesses) and 2 s more. */
#define PORT_LOCK_WAIT_MS 2500

/* How a busy lock's fault begins. */
#define PORT_LOCK_BUSY "the board is busy"

/* Declarations for the drivers that implement the entries. */
QDX_PORT_DRIVER_EXPORT void Out32(unsigned short port, unsigned short value);
QDX_PORT_DRIVER_EXPORT unsigned short Inp32(unsigned short port);
QDX_PORT_DRIVER_EXPORT int IsInpOutDriverOpen(void);
QDX_PORT_DRIVER_EXPORT int IsXP64Bit(void);
QDX_PORT_DRIVER_EXPORT const char *Port_Driver_Fault(void);
QDX_PORT_DRIVER_EXPORT const char *Port_Driver_CMOS_Route(void);
QDX_PORT_DRIVER_EXPORT int Port_Driver_Lock(int lock);
QDX_PORT_DRIVER_EXPORT void Port_Driver_Unlock(int lock);
QDX_PORT_DRIVER_EXPORT int Port_Driver_Read(unsigned short port, unsigned char *byte);
QDX_PORT_DRIVER_EXPORT int Port_Driver_Write(unsigned short port, unsigned char byte);

#ifdef __cplusplus
}
#endif

#endif /* QDX5100_PORT_DRIVER_H */
