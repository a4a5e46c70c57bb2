#include <fcntl.h>
#include <sys/io.h>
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

} // namespace

const Port_Backend SYSTEM_PORTS = {Permit, In, Out, CMOS_FILES, Open_File, Close_File, Read_At, Write_At};

} // namespace qdx::hw
