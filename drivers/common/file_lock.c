/*
 * Takes flock locks without blocking, keeps waiters in turn through a second lock file, and names
 * the process that holds a lock. A waiter repeats File_Lock_Try with the same `queued` flag, which
 * carries its place from one attempt to the next, and calls File_Lock_Stop_Waiting if it gives up.
 */
#include "file_lock.h"

#include <errno.h>
#include <stdio.h>
#include <string.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

static int Try(int fd)
{
    while (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        if (errno == EWOULDBLOCK)
            return FILE_LOCK_BUSY;
        /* A signal can interrupt flock, which says nothing about the lock, so the call is
           repeated. */
        if (errno != EINTR)
            return FILE_LOCK_FAILED;
    }
    return FILE_LOCK_TAKEN;
}

int File_Lock_Try(int lock, int queue, int *queued, int again)
{
    if (!*queued && !again) {
        const int result = Try(lock);
        if (result != FILE_LOCK_BUSY)
            return result;
    }
    /* One caller at a time gets past this point; the others return FILE_LOCK_BUSY with `queued`
       still 0 and compete for the queue again on their next attempt. */
    if (!*queued) {
        const int turn = Try(queue);
        if (turn != FILE_LOCK_TAKEN)
            return turn;
        *queued = 1;
    }
    const int result = Try(lock);
    /* The place is given up on failure as well as on success, so it outlasts the call only with
       FILE_LOCK_BUSY. */
    if (result != FILE_LOCK_BUSY) {
        flock(queue, LOCK_UN);
        *queued = 0;
    }
    return result;
}

void File_Lock_Stop_Waiting(int queue, int *queued)
{
    if (*queued)
        flock(queue, LOCK_UN);
    *queued = 0;
}

/* The holder's pid from /proc/locks, 0 when none is listed. Lines read
 * "1: FLOCK  ADVISORY  WRITE 4711 08:01:1234 0 EOF"; waiters have "->"
 * after the number and are skipped. */
static long Holder_Pid(const struct stat *about)
{
    FILE *locks = fopen("/proc/locks", "re");
    if (!locks)
        return 0;
    char wanted[64];
    snprintf(wanted, sizeof wanted, "%02x:%02x:%lu", major(about->st_dev), minor(about->st_dev),
             (unsigned long)about->st_ino);
    char line[256];
    long pid = 0;
    while (!pid && fgets(line, sizeof line, locks)) {
        char kind[16], mode[16], access[16], device[64];
        long listed = 0;
        if (sscanf(line, "%*d: %15s %15s %15s %ld %63s", kind, mode, access, &listed, device) == 5 &&
            strcmp(kind, "FLOCK") == 0 && strcmp(device, wanted) == 0 && listed > 0)
            pid = listed;
    }
    fclose(locks);
    return pid;
}

void File_Lock_Holder(int fd, char *text, size_t size)
{
    struct stat about;
    const long pid = fstat(fd, &about) == 0 ? Holder_Pid(&about) : 0;
    if (pid <= 0) {
        snprintf(text, size, "another process");
        return;
    }
    char path[64];
    char name[32] = "";
    snprintf(path, sizeof path, "/proc/%ld/comm", pid);
    FILE *comm = fopen(path, "re");
    /* The holder may have ended since /proc/locks was read; the name then stays empty and the text
       gives the pid alone. */
    if (comm) {
        if (fgets(name, sizeof name, comm))
            name[strcspn(name, "\n")] = '\0';
        fclose(comm);
    }
    if (name[0])
        snprintf(text, size, "process %ld (%s)", pid, name);
    else
        snprintf(text, size, "process %ld", pid);
}
