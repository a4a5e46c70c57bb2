// Port access of the hardware driver: one byte at a time, only on the ports
// of the board (the CMOS index and data ports and the I/O register block).
//
// The CMOS bytes go through the kernel's CMOS interface where the kernel has
// one: the kernel's own clock code uses the same index and data ports under
// a lock that user space cannot take, so a byte selected at 0x70 from user
// space may be read or written at another index. The driver keeps the index
// written to 0x70 and turns the next access of 0x71 into a one-byte read or
// write of that byte through the interface; only the register block is then
// granted. Without an interface it falls back to the ports themselves.
//
// Without an interface, the fallback refuses the same indices as the
// interface route, and selects the byte at 0x70 only right before each
// access of 0x71.
//
// The board lock (port_driver.h) is kept in lock files under /run/lock,
// which the technicians' group qdx5100 may open (qdx5100-io.tmpfiles.conf):
// only those who may drive the board can hold it. The threads of one
// process queue for it in the process first.
//
// Port instructions, permission requests and the CMOS interface's files come
// from a Port_Backend, so that tests can watch the driver without executing
// a real port instruction. Accesses of CMOS bytes are made under the
// library's accesses lock, so one index serves all threads.
#ifndef QDX5100_HW_PORT_ACCESS_H
#define QDX5100_HW_PORT_ACCESS_H

#include <pthread.h>
#include <time.h>
#include <sys/types.h>

#include <algorithm>
#include <cstdint>

#include "port_driver.h"
#include "register_map.h"

namespace qdx::hw {

struct Port_Backend {
    // As ioperm(2): 0 when the calling thread may (on = 1) or may no longer
    // (on = 0) use `count` ports from `first`; else -1 with errno set.
    int (*permit)(unsigned long first, unsigned long count, int on);
    Byte (*in)(Port port);
    void (*out)(Port port, Byte value);

    // The kernel's CMOS interfaces, most wanted first, ending with nullptr.
    const char *const *cmos_files;
    // As open(2) for reading and writing, close-on-exec, and close(2).
    int (*open)(const char *path);
    int (*close)(int fd);
    // As pread(2) and pwrite(2) of one byte at `offset`: 1 when done, else
    // 0 or -1 with errno set.
    ssize_t (*read_at)(int fd, Byte *byte, off_t offset);
    ssize_t (*write_at)(int fd, Byte byte, off_t offset);

    // 1 when the calling thread may already use `port` without asking: it
    // inherited the grant from the thread that created it. Asked before
    // ioperm, which fails once the program has dropped the capability.
    int (*holds)(Port port);

    // The folder of the board's lock files.
    const char *lock_folder;
};

// ioperm, inb, outb and the CMOS interfaces of the running system.
extern const Port_Backend SYSTEM_PORTS;

struct Port_Range {
    Port first;
    Port count;
};

constexpr Port FIRST_REGISTER =
    *std::min_element(REGISTER_PORTS.begin(), REGISTER_PORTS.end());
constexpr Port LAST_REGISTER =
    *std::max_element(REGISTER_PORTS.begin(), REGISTER_PORTS.end());

constexpr Port_Range REGISTER_BLOCK = {FIRST_REGISTER, LAST_REGISTER - FIRST_REGISTER + 1};
constexpr Port_Range CMOS_PORTS = {CMOS_INDEX_PORT, CMOS_DATA_PORT - CMOS_INDEX_PORT + 1};

// The CMOS interface's byte 0 is CMOS byte 14: the clock's registers come
// before it. Indices from 0x80 up select byte index - 0x80 at the ports
// (bit 7 masks the NMI), so they are no CMOS byte of their own either.
constexpr unsigned CMOS_FIRST_BYTE = 14;
constexpr unsigned CMOS_END = 0x80;

bool Is_Board_Port(unsigned port);

class Port_Access {
public:
    explicit Port_Access(const Port_Backend &backend);
    ~Port_Access();
    Port_Access(const Port_Access &) = delete;
    Port_Access &operator=(const Port_Access &) = delete;

    // Binds once per process: asks for the register block, opens the CMOS
    // interface (or, where the kernel has none, asks for ports 0x70-0x71
    // too) and checks that a board answers. Then asks for the same ports for
    // each calling thread (the kernel grants port access per thread). True
    // once all that is done. Never raises the I/O privilege level as a whole.
    bool Open();

    // Gives back this thread's port grant and closes the CMOS interface; the
    // next Open binds again.
    void Close();

    // One byte from a board port. False, without an access, for any other
    // port (and for the write-only index port 0x70), when the driver is
    // closed, and for a CMOS byte that the CMOS interface does not hold or
    // could not read; `byte` is then 0xFF.
    bool Read(unsigned short port, Byte &byte);

    // The low 8 bits of value to a board port. False, without an access, for
    // any other port, when the driver is closed, and for a CMOS byte that the
    // CMOS interface does not hold or could not write.
    bool Write(unsigned short port, unsigned short value);

    // The board lock for the calling thread: waits at most
    // PORT_LOCK_WAIT_MS, then false, and Fault names the holder.
    bool Lock(int lock);
    void Unlock(int lock);

    // Why the driver is closed or lost an access: one line, or nullptr.
    const char *Fault() const { return fault_[0] ? fault_ : nullptr; }

    // How the CMOS bytes are reached: through the interface in use, or the
    // one a bind would use, or the ports.
    const char *CMOS_Route();

private:
    enum class Found { Interface, None, Refused };

    bool Bind();
    bool Grant_This_Thread();
    bool Grant(const Port_Range &range);
    void Give_Back(const Port_Range &range);
    Found Open_CMOS_Interface();
    bool Board_Answers();
    bool Cmos_Selected() const;
    bool Read_CMOS(Byte &byte);
    bool Write_CMOS(Byte value);
    bool Open_Lock_File(const char *name, int &fd);
    void Set_Fault(const char *format, ...) __attribute__((format(printf, 2, 3)));

    const Port_Backend backend_; // a copy: a handful of function pointers
    bool bound_ = false;
    std::uint64_t grant_ = 0; // numbers this bind's grants, tells them from earlier ones
    int cmos_fd_ = -1;
    const char *cmos_file_ = nullptr;
    unsigned cmos_index_ = CMOS_END; // as last written to 0x70; none yet
    char fault_[320] = {};
    char route_[200] = {};
    // Per lock: its file, its queue's file, and whether this process waits
    // in the queue. Kept open once opened.
    struct Board_Lock_Files {
        int lock = -1;
        int queue = -1;
        int queued = 0;
        timespec released{}; // when this process last gave it up
    } locks_[PORT_LOCK_COUNT];
    pthread_mutex_t thread_locks_[PORT_LOCK_COUNT] = {PTHREAD_MUTEX_INITIALIZER, PTHREAD_MUTEX_INITIALIZER};
};

} // namespace qdx::hw

#endif
