/*
 * Board locks kept as flock(2) locks on files, shared by the Linux drivers.
 * Plain C, libc only: the hardware driver uses it too.
 *
 * A lock is taken without waiting, in turn: a caller that finds it busy
 * keeps the lock of `queue` until it has it, and a caller that gave the lock
 * up a moment ago (`again`) asks only after the queue is free, so that a
 * program that asks again at once cannot pass one that waits. A lone caller
 * pays two system calls: lock and unlock.
 */
#ifndef QDX5100_FILE_LOCK_H
#define QDX5100_FILE_LOCK_H

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

enum { FILE_LOCK_BUSY = 0, FILE_LOCK_TAKEN = 1, FILE_LOCK_FAILED = -1 };

/* One attempt: FILE_LOCK_TAKEN, FILE_LOCK_BUSY while another process holds
 * the lock or waits first, FILE_LOCK_FAILED with errno set. `queued` says
 * whether this caller holds its place in the queue. */
int File_Lock_Try(int lock, int queue, int *queued, int again);

/* How soon after giving a lock up a caller counts as asking again. */
#define FILE_LOCK_AGAIN_US 2000

/* Gives up the place in the queue of a lock not had. */
void File_Lock_Stop_Waiting(int queue, int *queued);

/* Writes "process 4711 (qdx5100-io)" into text, for the process that holds
 * the flock on the file open at fd; "another process" when the system does
 * not tell (another PID namespace, no /proc). */
void File_Lock_Holder(int fd, char *text, size_t size);

#ifdef __cplusplus
}
#endif

#endif
