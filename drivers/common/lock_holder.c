/*
 * Finds the holder of a flock lock by matching the device and inode of the open file against
 * /proc/locks, then reads the program's name from /proc. Each step that fails leaves a less exact
 * text, never an error.
 */
#include "lock_holder.h"

#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

/* The holder's pid from /proc/locks, 0 when none is listed. Lines read
 * "1: FLOCK  ADVISORY  WRITE 4711 08:01:1234 0 EOF"; waiters have "->"
 * after the number and are skipped. */
static long Holder_Pid(const struct stat *about)
{
    FILE *locks = fopen("/proc/locks", "re");
    if (!locks)
        return 0;
    char wanted[64];
    /* Device 8:1 with inode 1234 becomes "08:01:1234": device numbers in hex of at least two
       digits, the inode in decimal, so that a plain string comparison finds the line. */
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

void Lock_Holder(int fd, char *text, size_t size)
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
    if (comm) {
        /* The kernel ends the name with a newline, which would otherwise land inside the
           parentheses. */
        if (fgets(name, sizeof name, comm))
            name[strcspn(name, "\n")] = '\0';
        fclose(comm);
    }
    if (name[0])
        snprintf(text, size, "process %ld (%s)", pid, name);
    else
        snprintf(text, size, "process %ld", pid);
}
