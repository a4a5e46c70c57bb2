/*
 * Who holds a lock taken with flock(2), as the kernel lists it in
 * /proc/locks, so that a program kept waiting can name the holder. Plain C,
 * libc only: the hardware driver uses it too.
 */
#ifndef QDX5100_LOCK_HOLDER_H
#define QDX5100_LOCK_HOLDER_H

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Writes "process 4711 (qdx5100-io)" into text, for the process that holds
 * the flock on the file open at fd; "another process" when the system does
 * not tell (another PID namespace, no /proc). */
void Lock_Holder(int fd, char *text, size_t size);

#ifdef __cplusplus
}
#endif

#endif
