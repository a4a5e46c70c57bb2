#include <sys/io.h>

#include "port_access.h"

namespace qdx::hw {
namespace {

int Permit(unsigned long first, unsigned long count, int on) { return ioperm(first, count, on); }

Byte In(Port port) { return inb(port); }

void Out(Port port, Byte value) { outb(value, port); }

} // namespace

const Port_Backend SYSTEM_PORTS = {Permit, In, Out};

} // namespace qdx::hw
