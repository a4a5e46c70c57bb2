#include "port_access.h"

#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace qdx::hw {
namespace {

// Numbers every bind, so that a thread can tell whether it holds the ports
// of the current one.
std::atomic<std::uint64_t> binds{0};

// The bind whose ports the calling thread holds, 0 for none. Initial-exec:
// no call into the dynamic loader at each access.
__attribute__((tls_model("initial-exec"))) thread_local std::uint64_t granted_to = 0;

const char TECHNICIANS_GROUP[] = "qdx5100";

// Registers read to tell whether a board answers: those the library reads,
// but the watchdog's (a read restarts its count) and the three that are only
// ever written whole.
bool Is_Probe_Register(Port port)
{
    return port != REG_WDT && port != REG_COMMIT && port != REG_RTC_HOUR && port != REG_RTC_MINUTE;
}

bool Is_Absent(int error)
{
    return error == ENOENT || error == ENODEV || error == ENXIO || error == ENOTDIR;
}

} // namespace

bool Is_Board_Port(unsigned port)
{
    for (const Port_Range &range : {CMOS_PORTS, REGISTER_BLOCK})
        if (port >= range.first && port < range.first + range.count)
            return true;
    return false;
}

Port_Access::Port_Access(const Port_Backend &backend) : backend_(backend) {}

Port_Access::~Port_Access()
{
    Close();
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
        fault_[0] = '\0';
        return Found::Interface;
    }
    return refused ? Found::Refused : Found::None;
}

bool Port_Access::Board_Answers()
{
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
    if (found == Found::Refused || (found == Found::None && !Grant(CMOS_PORTS))) {
        Give_Back(REGISTER_BLOCK);
        return false;
    }
    grant_ = ++binds;
    granted_to = grant_;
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
    if (!Grant(REGISTER_BLOCK))
        return false;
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
    if (cmos_fd_ < 0)
        Give_Back(CMOS_PORTS);
    else
        backend_.close(cmos_fd_);
    cmos_fd_ = -1;
    cmos_file_ = nullptr;
    cmos_index_ = CMOS_END;
    granted_to = 0;
    bound_ = false;
}

unsigned short Port_Access::Read_CMOS()
{
    if (cmos_index_ < CMOS_FIRST_BYTE || cmos_index_ >= CMOS_END)
        return 0xFF;
    Byte byte = 0;
    const ssize_t done = backend_.read_at(cmos_fd_, &byte, cmos_index_ - CMOS_FIRST_BYTE);
    if (done == 1)
        return byte;
    Set_Fault("lost CMOS byte 0x%02X at the kernel's CMOS interface %s (pread: %s)", cmos_index_,
              cmos_file_, done == 0 ? "end of file" : std::strerror(errno));
    return 0xFF;
}

void Port_Access::Write_CMOS(Byte value)
{
    if (cmos_index_ < CMOS_FIRST_BYTE || cmos_index_ >= CMOS_END)
        return;
    const ssize_t done = backend_.write_at(cmos_fd_, value, cmos_index_ - CMOS_FIRST_BYTE);
    if (done != 1) {
        Set_Fault("lost CMOS byte 0x%02X at the kernel's CMOS interface %s (pwrite: %s)", cmos_index_,
                  cmos_file_, done == 0 ? "nothing written" : std::strerror(errno));
    }
}

unsigned short Port_Access::Read(unsigned short port)
{
    if (!Is_Board_Port(port) || !Open())
        return 0xFF;
    if (cmos_fd_ >= 0 && port == CMOS_DATA_PORT)
        return Read_CMOS();
    if (cmos_fd_ >= 0 && port == CMOS_INDEX_PORT)
        return 0xFF; // write-only at the ports too
    return backend_.in(port);
}

void Port_Access::Write(unsigned short port, unsigned short value)
{
    if (!Is_Board_Port(port) || !Open())
        return;
    const Byte byte = static_cast<Byte>(value & 0xFF);
    if (cmos_fd_ >= 0 && port == CMOS_INDEX_PORT)
        cmos_index_ = byte;
    else if (cmos_fd_ >= 0 && port == CMOS_DATA_PORT)
        Write_CMOS(byte);
    else
        backend_.out(port, byte);
}

const char *Port_Access::CMOS_Route()
{
    const char *file = cmos_file_;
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
