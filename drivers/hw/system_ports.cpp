#include <fcntl.h>
#include <pthread.h>
#include <setjmp.h>
#include <signal.h>
#include <sys/io.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "port_access.h"

namespace qdx::hw {
namespace {

int Permit(unsigned long first, unsigned long count, int on) { return ioperm(first, count, on); }

Byte In(Port port) { return inb(port); }

void Out(Port port, Byte value) { outb(value, port); }

// The built-in RTC driver's interface first: it takes any number of openers.
// The nvram module's device takes only one writer at a time.
const char *const CMOS_FILES[] = {
    "/sys/bus/nvmem/devices/cmos_nvram0/nvmem",
    "/dev/nvram",
    nullptr,
};

int Open_File(const char *path) { return open(path, O_RDWR | O_CLOEXEC); }

int Close_File(int fd) { return close(fd); }

ssize_t Read_At(int fd, Byte *byte, off_t offset) { return pread(fd, byte, 1, offset); }

ssize_t Write_At(int fd, Byte byte, off_t offset) { return pwrite(fd, &byte, 1, offset); }

// The probe of an inherited grant: one read of the port, with a fault of
// the read (no grant) caught instead of ending the program. The catch is
// process-wide for the few instructions of the read, so a fault of another
// thread meanwhile is handed back: the handler puts the program's own
// action back and returns, and that thread faults again under it.
// One probe at a time, under the mutex; the thread that probes is known by
// its id (no thread-local buffer: the driver's static TLS stays small).
pthread_mutex_t probe_mutex = PTHREAD_MUTEX_INITIALIZER;
volatile pid_t probing = 0;
sigjmp_buf probe_fault;
struct sigaction program_action;

void On_Probe_Fault(int, siginfo_t *, void *)
{
    if (probing != 0 && probing == static_cast<pid_t>(syscall(SYS_gettid)))
        siglongjmp(probe_fault, 1);
    sigaction(SIGSEGV, &program_action, nullptr);
}

int Holds(Port port)
{
    pthread_mutex_lock(&probe_mutex);
    struct sigaction catcher {};
    catcher.sa_sigaction = On_Probe_Fault;
    catcher.sa_flags = SA_SIGINFO | SA_NODEFER;
    sigemptyset(&catcher.sa_mask);
    sigaction(SIGSEGV, &catcher, &program_action);
    volatile int held = 0;
    probing = static_cast<pid_t>(syscall(SYS_gettid));
    if (sigsetjmp(probe_fault, 1) == 0) {
        (void)inb(port);
        held = 1;
    }
    probing = 0;
    sigaction(SIGSEGV, &program_action, nullptr);
    pthread_mutex_unlock(&probe_mutex);
    return held;
}

} // namespace

const Port_Backend SYSTEM_PORTS = {Permit, In,    Out,    CMOS_FILES, Open_File, Close_File,
                                  Read_At, Write_At, Holds, "/run/lock"};

} // namespace qdx::hw
