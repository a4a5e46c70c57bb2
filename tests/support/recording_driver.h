/*
 * Recording port driver for tests: a stand-in for the port-I/O driver that
 * holds every port and the 128 CMOS bytes in memory and records every access
 * in order, with a timestamp.
 *
 * Tests link against it (it is built as the driver file, so the library's
 * load by name finds this very instance) and drive it through the functions
 * below. Programs that cannot link it (tools run as child processes) steer it
 * through the environment instead:
 *   QDX_RECORDING_TRACE=path   append every access to path, one line each:
 *                              "R 0x0ED2 0x005A" or "W 0x0070 0x0048"
 *   QDX_RECORDING_PRESET=list  initial contents, comma separated:
 *                              "0xED1=0xFE,cmos:0x48=0x08"
 *   QDX_RECORDING_CLOSED=1     IsInpOutDriverOpen() answers 0
 *
 * Built with QDX_RECORDING_WITH_LOCK it also has the board lock and the
 * checked accesses (port_driver.h): each lock is a mutex of the process, the
 * trace records taking it ('L', value = the lock) and giving it up ('U'),
 * and every access records which locks were held when it was made.
 */
#ifndef QDX5100_RECORDING_DRIVER_H
#define QDX5100_RECORDING_DRIVER_H

#include <stddef.h>

#include "port_driver.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct Recorded_Access {
    char kind;            /* 'R' for Inp32, 'W' for Out32, 'L' or 'U' for a lock */
    unsigned short port;
    unsigned short value; /* as passed to Out32, or the byte Inp32 returned */
    long long time_ns;    /* steady clock */
    unsigned locks;       /* bit n set: lock n was held at the access */
} Recorded_Access;

/* Every port and CMOS byte 0, trace and counters cleared, driver open, no
 * noise bits, no hook. */
QDX_PORT_DRIVER_EXPORT void Recording_Reset(void);

QDX_PORT_DRIVER_EXPORT void Recording_Set_Port(unsigned short port, unsigned char value);
QDX_PORT_DRIVER_EXPORT unsigned char Recording_Get_Port(unsigned short port);
QDX_PORT_DRIVER_EXPORT void Recording_Set_Cmos(unsigned char index, unsigned char value);
QDX_PORT_DRIVER_EXPORT unsigned char Recording_Get_Cmos(unsigned char index);

/* What IsInpOutDriverOpen() answers (nonzero: open). */
QDX_PORT_DRIVER_EXPORT void Recording_Set_Driver_Open(int open);
/* How often IsInpOutDriverOpen() was asked since the last reset. */
QDX_PORT_DRIVER_EXPORT int Recording_Open_Queries(void);

/* Bits ORed into the upper byte of every Inp32 result; they mean nothing. */
QDX_PORT_DRIVER_EXPORT void Recording_Set_Read_Noise(unsigned short upper_bits);

/* Called after every Out32 has taken effect; NULL for none. */
typedef void (*Recording_Write_Hook)(unsigned short port, unsigned short value);
QDX_PORT_DRIVER_EXPORT void Recording_Set_Write_Hook(Recording_Write_Hook hook);

/* With QDX_RECORDING_WITH_LOCK: whether Port_Driver_Lock gets its locks
 * (nonzero, the default) or answers 0 as for a busy board; and a port whose
 * checked accesses fail (0 for none). */
QDX_PORT_DRIVER_EXPORT void Recording_Set_Lock_Free(int free);
QDX_PORT_DRIVER_EXPORT void Recording_Set_Failing_Port(unsigned short port);

QDX_PORT_DRIVER_EXPORT size_t Recording_Trace_Size(void);
QDX_PORT_DRIVER_EXPORT Recorded_Access Recording_Trace_At(size_t i);
QDX_PORT_DRIVER_EXPORT void Recording_Clear_Trace(void);

#ifdef __cplusplus
}
#endif

#endif
