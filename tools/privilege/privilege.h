// Giving up privilege once the port driver is bound, for the programs that a
// technician may start with the capability for the ports.
#ifndef QDX5100_PRIVILEGE_H
#define QDX5100_PRIVILEGE_H

#include <string>

namespace qdx {

// Drops every capability the process holds: effective, permitted,
// inheritable and ambient, and empties the bounding set too where the process
// may (it holds CAP_SETPCAP, as root does), so that no program it starts gets
// one back. A process that held any is also made non-dumpable: without its
// capabilities it would otherwise be open to a debugger of the same user,
// who could then use its ports.
//
// Call it right after binding the port driver, before anything loads code
// or reads paths to code from the environment. The port grant the driver got
// stays with the process and the threads it starts afterwards; nothing can
// ask the kernel for more ports, and a later bind cannot get the grant back.
//
// Returns "" when no capability is left (also when there was none), else
// why not. Does nothing where capabilities do not exist.
std::string Drop_Capabilities();

} // namespace qdx

#endif
