/*
 * Reaches the board's registers and CMOS bytes through a backend of port and file calls, and holds
 * the board's locks. The first access binds: it gets the register ports, picks a CMOS route (a
 * kernel interface, else the ports) and checks that a board answers; later accesses only make sure
 * that the calling thread has its grant. A CMOS access takes two calls, an index write that is
 * merely remembered and a data access that uses it. Failures return false, and many leave a text
 * in fault_. Locking is separate from binding and works without it.
 */
#include "port_access.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "file_lock.h"

namespace qdx::hw {
namespace {

// Numbers every bind, so that a thread can tell whether it holds the ports
// of the current one.
std::atomic<std::uint64_t> binds{0};

// The bind whose ports the calling thread holds, 0 for none. Initial-exec:
// no call into the dynamic loader at each access.
__attribute__((tls_model("initial-exec"))) thread_local std::uint64_t granted_to = 0;

const char TECHNICIANS_GROUP[] = "qdx5100";

// The lock files of each lock: the lock, and the queue of its waiters.
const char *const LOCK_FILES[PORT_LOCK_COUNT][2] = {
    {"qdx5100-io.handshake.lock", "qdx5100-io.handshake.queue.lock"},
    {"qdx5100-io.lock", "qdx5100-io.queue.lock"},
};

timespec Clock_Now()
{
    timespec now{};
    // The monotonic clock does not jump when the system time is set, so measured waits stay true.
    clock_gettime(CLOCK_MONOTONIC, &now);
    return now;
}

long long Micros_Since(const timespec &start)
{
    const timespec now = Clock_Now();
    // The nanosecond part may be negative and still adds up: from 1.999999 s to 2.000001 s gives
    // 1000000 - 999998 = 2.
    return (now.tv_sec - start.tv_sec) * 1000000LL + (now.tv_nsec - start.tv_nsec) / 1000;
}

void Pause_Micros(long micros)
{
    timespec pause{0, micros * 1000};
    // nanosleep leaves the remaining time in `pause`, so a signal does not lengthen the sleep.
    // `micros` must stay below 1000000, the limit of tv_nsec.
    while (nanosleep(&pause, &pause) != 0 && errno == EINTR) {
    }
}

// Registers read to tell whether a board answers: those the library reads,
// but the watchdog's (a read restarts its count) and the three that are only
// ever written whole.
bool Is_Probe_Register(Port port)
{
    return port != REG_WDT && port != REG_COMMIT && port != REG_RTC_HOUR && port != REG_RTC_MINUTE;
}

bool Is_Absent(int error)
{
    // These errors mean that the interface does not exist here. Any other error counts as a
    // refusal, which rules out the fallback to the ports.
    return error == ENOENT || error == ENODEV || error == ENXIO || error == ENOTDIR;
}

} // namespace

bool Is_Board_Port(unsigned port)
{
    // The end of a range is exclusive: with first 0x70 and count 2, port 0x71 passes and 0x72 does
    // not.
    for (const Port_Range &range : {CMOS_PORTS, REGISTER_BLOCK})
        if (port >= range.first && port < range.first + range.count)
            return true;
    return false;
}

Port_Access::Port_Access(const Port_Backend &backend) : backend_(backend) {}

Port_Access::~Port_Access()
{
    // Close does nothing when no board is bound, so the lock files, which can be open without a
    // bind, are closed apart from it.
    Close();
    for (Board_Lock_Files &files : locks_) {
        if (files.lock >= 0)
            close(files.lock);
        if (files.queue >= 0)
            close(files.queue);
    }
}

void Port_Access::Set_Fault(const char *format, ...)
{
    va_list args;
    va_start(args, format);
    std::vsnprintf(fault_, sizeof fault_, format, args);
    va_end(args);
}

bool Port_Access::Grant(const Port_Range &range)
{
    if (backend_.permit(range.first, range.count, 1) == 0)
        return true;
    // errno is saved first, because the calls that build the message may change it.
    const int error = errno;
    if (error == ENOSYS) {
        Set_Fault("this kernel offers no port I/O (ioperm: %s); the board needs a kernel built with "
                  "CONFIG_X86_IOPL_IOPERM",
                  std::strerror(error));
    } else if (error == EPERM) {
        Set_Fault("no access to the I/O ports (ioperm: %s); run as root or give the program "
                  "CAP_SYS_RAWIO (setcap cap_sys_rawio+ep)",
                  std::strerror(error));
    } else {
        Set_Fault("no access to the I/O ports (ioperm: %s)", std::strerror(error));
    }
    return false;
}

void Port_Access::Give_Back(const Port_Range &range)
{
    backend_.permit(range.first, range.count, 0);
}

Port_Access::Found Port_Access::Open_CMOS_Interface()
{
    // A refused interface is no reason to use the ports behind the kernel's
    // back: another may still open, and if none does, the refusal is the
    // answer.
    bool refused = false;
    for (const char *const *file = backend_.cmos_files; *file; ++file) {
        const int fd = backend_.open(*file);
        if (fd < 0) {
            const int error = errno;
            // Only the first refusal is reported; later ones leave its text in place.
            if (Is_Absent(error) || refused)
                continue;
            refused = true;
            if (error == EACCES || error == EPERM) {
                Set_Fault("no access to the kernel's CMOS interface %s (open: %s); run as root or as a "
                          "member of the group %s",
                          *file, std::strerror(error), TECHNICIANS_GROUP);
            } else if (error == EBUSY) {
                Set_Fault("the kernel's CMOS interface %s is open for writing in another process "
                          "(open: %s)",
                          *file, std::strerror(error));
            } else {
                Set_Fault("cannot open the kernel's CMOS interface %s (open: %s)", *file,
                          std::strerror(error));
            }
            continue;
        }
        Byte first = 0;
        // An interface that opens but yields no byte is of no use, so one byte is read before it
        // is chosen.
        if (backend_.read_at(fd, &first, 0) != 1) {
            const int error = errno;
            backend_.close(fd);
            if (!refused) {
                refused = true;
                Set_Fault("the kernel's CMOS interface %s cannot be read (pread: %s)", *file,
                          std::strerror(error));
            }
            continue;
        }
        cmos_fd_ = fd;
        cmos_file_ = *file;
        // An earlier candidate may have been refused; that text no longer applies once this one
        // works.
        fault_[0] = '\0';
        return Found::Interface;
    }
    return refused ? Found::Refused : Found::None;
}

bool Port_Access::Board_Answers()
{
    // A single register that differs from 0xFF is enough, and the search stops there.
    for (Port port : REGISTER_PORTS)
        if (Is_Probe_Register(port) && backend_.in(port) != 0xFF)
            return true;
    return false;
}

bool Port_Access::Bind()
{
    fault_[0] = '\0';
    if (!Grant(REGISTER_BLOCK))
        return false;
    const Found found = Open_CMOS_Interface();
    // The ports are asked for only when no interface exists. On either failure the register block
    // goes back, so a failed bind leaves no grant behind.
    if (found == Found::Refused || (found == Found::None && !Grant(CMOS_PORTS))) {
        Give_Back(REGISTER_BLOCK);
        return false;
    }
    // The count starts at 1, so 0 in granted_to never matches a bind. A new number also makes the
    // marks that other threads kept from an earlier bind stale.
    grant_ = ++binds;
    granted_to = grant_;
    // Set before the probe, because Close undoes the bind only when bound_ is true.
    bound_ = true;
    if (!Board_Answers()) {
        Close();
        Set_Fault("no board answers at ports 0x%X-0x%X (every register reads 0xFF); is this a QDX5100?",
                  FIRST_REGISTER, LAST_REGISTER);
        return false;
    }
    return true;
}

bool Port_Access::Grant_This_Thread()
{
    if (granted_to == grant_)
        return true;
    // A thread made by one that held the ports holds them too, and asking
    // again would fail once the program has dropped its capability. Both
    // ranges were granted together, so the register block tells.
    if (backend_.holds(FIRST_REGISTER)) {
        granted_to = grant_;
        return true;
    }
    if (!Grant(REGISTER_BLOCK))
        return false;
    // ioperm grants belong to a thread, but an open CMOS interface serves the whole process, so a
    // new thread needs the CMOS ports only on the port route.
    if (cmos_fd_ < 0 && !Grant(CMOS_PORTS)) {
        Give_Back(REGISTER_BLOCK);
        return false;
    }
    granted_to = grant_;
    return true;
}

bool Port_Access::Open()
{
    if (!bound_)
        return Bind();
    return Grant_This_Thread();
}

void Port_Access::Close()
{
    if (!bound_)
        return;
    // Other threads keep what they were granted until they end: the kernel
    // takes a grant back only from the thread that gives it up.
    Give_Back(REGISTER_BLOCK);
    // The route must be told from cmos_fd_ before it is reset below.
    if (cmos_fd_ < 0)
        Give_Back(CMOS_PORTS);
    else
        backend_.close(cmos_fd_);
    cmos_fd_ = -1;
    cmos_file_ = nullptr;
    // CMOS_END stands for no selection: after a new bind, CMOS data is refused until an index is
    // written.
    cmos_index_ = CMOS_END;
    granted_to = 0;
    bound_ = false;
}

bool Port_Access::Cmos_Selected() const
{
    return cmos_index_ >= CMOS_FIRST_BYTE && cmos_index_ < CMOS_END;
}

bool Port_Access::Read_CMOS(Byte &byte)
{
    if (cmos_fd_ < 0) {
        // The index goes out with every access, so the byte reached does not depend on what was
        // last selected at the port.
        backend_.out(CMOS_INDEX_PORT, static_cast<Byte>(cmos_index_));
        byte = backend_.in(CMOS_DATA_PORT);
        return true;
    }
    // The interface counts from the first byte it offers, so index CMOS_FIRST_BYTE is offset 0.
    const ssize_t done = backend_.read_at(cmos_fd_, &byte, cmos_index_ - CMOS_FIRST_BYTE);
    if (done == 1)
        return true;
    Set_Fault("lost CMOS byte 0x%02X at the kernel's CMOS interface %s (pread: %s)", cmos_index_,
              cmos_file_, done == 0 ? "end of file" : std::strerror(errno));
    byte = 0xFF;
    return false;
}

bool Port_Access::Write_CMOS(Byte value)
{
    if (cmos_fd_ < 0) {
        backend_.out(CMOS_INDEX_PORT, static_cast<Byte>(cmos_index_));
        backend_.out(CMOS_DATA_PORT, value);
        return true;
    }
    const ssize_t done = backend_.write_at(cmos_fd_, value, cmos_index_ - CMOS_FIRST_BYTE);
    if (done == 1)
        return true;
    Set_Fault("lost CMOS byte 0x%02X at the kernel's CMOS interface %s (pwrite: %s)", cmos_index_, cmos_file_,
              done == 0 ? "nothing written" : std::strerror(errno));
    return false;
}

bool Port_Access::Read(unsigned short port, Byte &byte)
{
    byte = 0xFF;
    // The index port is write-only; a CMOS byte outside the interface's is
    // refused on either route.
    if (!Is_Board_Port(port) || port == CMOS_INDEX_PORT || !Open())
        return false;
    if (port == CMOS_DATA_PORT)
        return Cmos_Selected() && Read_CMOS(byte);
    byte = backend_.in(port);
    return true;
}

bool Port_Access::Write(unsigned short port, unsigned short value)
{
    if (!Is_Board_Port(port) || !Open())
        return false;
    // Only the low byte is written: 0x1234 sends 0x34.
    const Byte byte = static_cast<Byte>(value & 0xFF);
    if (port == CMOS_INDEX_PORT) {
        cmos_index_ = byte; // selected at the ports only with each access
        // An index out of range is remembered too, so the data accesses after it fail instead of
        // reaching the byte selected before.
        return Cmos_Selected();
    }
    if (port == CMOS_DATA_PORT)
        return Cmos_Selected() && Write_CMOS(byte);
    backend_.out(port, byte);
    return true;
}

bool Port_Access::Open_Lock_File(const char *name, int &fd)
{
    if (fd >= 0)
        return true;
    char path[256];
    std::snprintf(path, sizeof path, "%s/%s", backend_.lock_folder, name);
    // Reading is enough for flock. Made here only where the system has not
    // made it (qdx5100-io.tmpfiles.conf): then for the group that made it.
    fd = open(path, O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0 && errno == ENOENT) {
        // O_EXCL lets one of several racing processes create the file; the others get EEXIST and
        // open that same file.
        fd = open(path, O_RDONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0660);
        if (fd >= 0)
            fchmod(fd, 0660);
        else if (errno == EEXIST)
            fd = open(path, O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    }
    struct stat about {};
    if (fd >= 0 && (fstat(fd, &about) != 0 || !S_ISREG(about.st_mode))) {
        close(fd);
        fd = -1;
        Set_Fault("the board's lock file %s is no plain file", path);
        return false;
    }
    if (fd < 0) {
        const int error = errno;
        Set_Fault("cannot open the board's lock file %s (open: %s)%s%s", path, std::strerror(error),
                  error == EACCES ? "; run as root or as a member of the group " : "",
                  error == EACCES ? TECHNICIANS_GROUP : "");
        return false;
    }
    return true;
}

// Takes the mutex against other threads, then the flock against other processes. The mutex is
// needed because threads share the descriptor, and flock does not tell them apart. On success both
// stay held until Unlock; each failure after the mutex is taken releases it.
bool Port_Access::Lock(int lock)
{
    if (lock < 0 || lock >= PORT_LOCK_COUNT)
        return false;
    // The clock is read only when needed: an uncontended lock costs its two
    // system calls and little more.
    timespec start{};
    bool started = false;
    if (pthread_mutex_trylock(&thread_locks_[lock]) != 0) {
        // The wait for another thread counts toward the same PORT_LOCK_WAIT_MS as the wait for
        // another process.
        start = Clock_Now();
        started = true;
        timespec deadline{};
        clock_gettime(CLOCK_REALTIME, &deadline);
        deadline.tv_sec += PORT_LOCK_WAIT_MS / 1000;
        deadline.tv_nsec += (PORT_LOCK_WAIT_MS % 1000) * 1000000L;
        // pthread_mutex_timedlock wants an absolute time with tv_nsec below one second: 1200000000
        // becomes one second more and 200000000.
        if (deadline.tv_nsec >= 1000000000L) {
            deadline.tv_sec += 1;
            deadline.tv_nsec -= 1000000000L;
        }
        if (pthread_mutex_timedlock(&thread_locks_[lock], &deadline) != 0) {
            Set_Fault("%s: another thread of this process holds its lock", PORT_LOCK_BUSY);
            return false;
        }
    }
    Board_Lock_Files &files = locks_[lock];
    if (!Open_Lock_File(LOCK_FILES[lock][0], files.lock) || !Open_Lock_File(LOCK_FILES[lock][1], files.queue)) {
        pthread_mutex_unlock(&thread_locks_[lock]);
        return false;
    }
    const int again = files.released.tv_sec != 0 && Micros_Since(files.released) < FILE_LOCK_AGAIN_US;
    // The pauses run 100, 200, 400, 800, 1600 and then 1000 microseconds each.
    for (long pause = 100;; pause = pause < 1000 ? pause * 2 : 1000) {
        const int result = File_Lock_Try(files.lock, files.queue, &files.queued, again);
        if (result == FILE_LOCK_TAKEN) {
            // Only a text about a busy lock is cleared, by its prefix; other faults, such as a
            // lost CMOS byte, remain readable.
            if (fault_[0] && std::strncmp(fault_, PORT_LOCK_BUSY, sizeof PORT_LOCK_BUSY - 1) == 0)
                fault_[0] = '\0';
            return true;
        }
        // A failed attempt has already left the queue, so there is no place to give up here.
        if (result == FILE_LOCK_FAILED) {
            Set_Fault("cannot lock the board's lock file %s/%s (flock: %s)", backend_.lock_folder,
                      LOCK_FILES[lock][0], std::strerror(errno));
            break;
        }
        if (!started) {
            start = Clock_Now();
            started = true;
        }
        if (Micros_Since(start) >= PORT_LOCK_WAIT_MS * 1000LL) {
            File_Lock_Stop_Waiting(files.queue, &files.queued);
            char holder[96];
            File_Lock_Holder(files.lock, holder, sizeof holder);
            Set_Fault("%s: %s holds its lock", PORT_LOCK_BUSY, holder);
            break;
        }
        Pause_Micros(pause);
    }
    pthread_mutex_unlock(&thread_locks_[lock]);
    return false;
}

void Port_Access::Unlock(int lock)
{
    if (lock < 0 || lock >= PORT_LOCK_COUNT)
        return;
    // The mutex goes last. Released earlier, another thread could take the flock on the shared
    // descriptor and lose it to this LOCK_UN, and `released` would be written while that thread
    // reads it. Call this only after Lock returned true.
    flock(locks_[lock].lock, LOCK_UN);
    locks_[lock].released = Clock_Now();
    pthread_mutex_unlock(&thread_locks_[lock]);
}

const char *Port_Access::CMOS_Route()
{
    const char *file = cmos_file_;
    // Before a bind this only looks for the first interface that exists, without opening it. Once
    // bound, a null cmos_file_ means the ports are in use. The text lives in route_ until the next
    // call.
    for (const char *const *candidate = backend_.cmos_files; !bound_ && !file && *candidate; ++candidate)
        if (access(*candidate, F_OK) == 0)
            file = *candidate;
    if (file) {
        std::snprintf(route_, sizeof route_, "CMOS through the kernel's interface %s", file);
    } else {
        std::snprintf(route_, sizeof route_,
                      "CMOS through ports 0x70-0x71, unguarded: this kernel offers no CMOS interface, "
                      "and its own clock accesses can corrupt a setting");
    }
    return route_;
}

} // namespace qdx::hw
