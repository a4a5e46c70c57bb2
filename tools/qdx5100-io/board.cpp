#include "board.h"

#include <dlfcn.h>
#include <link.h>

#include <cstdlib>

#include "errors.h"
#include "port_driver.h"

namespace qdx::tool {
namespace {

const char DRIVER_FILE[] = "libinpoutx64.so";

// The folder of libQDX5100_IO.so, where the library looks for the driver
// after LD_LIBRARY_PATH.
std::string Library_Folder()
{
    Dl_info info{};
    if (dladdr(reinterpret_cast<void *>(&Library_Initial), &info) == 0 || !info.dli_fname)
        return "the folder of libQDX5100_IO.so";
    // The loader's name may go through $ORIGIN/../lib; give it plainly.
    char *resolved = realpath(info.dli_fname, nullptr);
    const std::string path = resolved ? resolved : info.dli_fname;
    std::free(resolved);
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? "." : path.substr(0, slash);
}

// What the driver says went wrong, or "" when it says nothing (all is well,
// or a driver without Port_Driver_Fault).
std::string Fault_Of(void *driver)
{
    const auto entry = reinterpret_cast<Port_Driver_Fault_Entry>(dlsym(driver, "Port_Driver_Fault"));
    const char *fault = entry ? entry() : nullptr;
    return fault ? fault : "";
}

// The file the loader took the driver from.
std::string Driver_Path(void *driver)
{
    link_map *map = nullptr;
    if (dlinfo(driver, RTLD_DI_LINKMAP, &map) == 0 && map && map->l_name && *map->l_name)
        return map->l_name;
    return DRIVER_FILE;
}

// Why Library_Initial failed. The library keeps a driver it loaded but could
// not use, so a driver that is still loaded now was found and then refused;
// looking at it calls none of the entries the library uses.
// Where the machine has no board the tool can reach, the simulated one is
// the way to try a command.
const char PRACTICE_HINT[] = "; to practise without the board: qdx5100-sim run -- qdx5100-io COMMAND";

std::string Why_Unreachable()
{
    void *driver = dlopen(DRIVER_FILE, RTLD_LAZY | RTLD_NOLOAD);
    if (!driver) {
        return std::string("cannot reach the board: port driver ") + DRIVER_FILE +
               " not found; the library looks for it in LD_LIBRARY_PATH, in " + Library_Folder() +
               " and in the system library folders" + PRACTICE_HINT;
    }
    const std::string path = Driver_Path(driver);
    std::string message;
    for (const char *entry : {"Out32", "Inp32", "IsInpOutDriverOpen"}) {
        if (!dlsym(driver, entry)) {
            message = "cannot reach the board: port driver " + path + " has no entry " + entry +
                      "; install a complete driver";
            break;
        }
    }
    if (message.empty()) {
        const std::string fault = Fault_Of(driver);
        if (!fault.empty())
            message = "cannot reach the board: port driver " + path + ": " + fault;
        // A kernel without port access never reaches the board, whoever runs it.
        if (fault.find("CONFIG_X86_IOPL_IOPERM") != std::string::npos)
            message += PRACTICE_HINT;
    }
    if (message.empty()) {
        message = "cannot reach the board: port driver " + path +
                  " has no access to the I/O ports; run as root or give the program CAP_SYS_RAWIO "
                  "(setcap cap_sys_rawio+ep)";
    }
    dlclose(driver);
    return message;
}

// The driver's fault last raised to the command, which it may have waited
// out.
std::string raised_fault;

// A busy board is no fault of the driver: another program holds the board's
// lock longer than the library waits. Says who, where the driver can tell.
[[noreturn]] void Busy(const std::string &fault, const std::string &doing)
{
    throw Board_Error(fault + "; gave up " + doing + " after " + std::to_string(PORT_LOCK_WAIT_MS) + " ms");
}

bool Is_Busy(const std::string &fault)
{
    return fault.rfind(PORT_LOCK_BUSY, 0) == 0;
}

// What the loaded driver reports as wrong, or "" when it reports nothing.
std::string Driver_Fault()
{
    void *driver = dlopen(DRIVER_FILE, RTLD_LAZY | RTLD_NOLOAD);
    if (!driver)
        return "";
    std::string fault = Fault_Of(driver);
    dlclose(driver);
    return fault;
}

void Check_Fault(const std::string &what, bool untold_only)
{
    void *driver = dlopen(DRIVER_FILE, RTLD_LAZY | RTLD_NOLOAD);
    if (!driver)
        return;
    const std::string fault = Fault_Of(driver);
    const std::string path = Driver_Path(driver);
    dlclose(driver);
    if (fault.empty() || (untold_only && fault == raised_fault))
        return;
    raised_fault = fault;
    if (Is_Busy(fault))
        Busy(fault, what);
    throw Board_Error(what + " did not reach the board: port driver " + path + ": " + fault);
}

// "lost the port driver while ..." and what the driver says of it.
[[noreturn]] void Lost_Driver(const std::string &while_doing)
{
    const std::string fault = Driver_Fault();
    raised_fault = fault;
    if (Is_Busy(fault))
        Busy(fault, while_doing);
    throw Board_Error("lost the port driver while " + while_doing + (fault.empty() ? "" : ": " + fault));
}

} // namespace

void Check_Driver_Fault(const std::string &what)
{
    Check_Fault(what, false);
}

void Check_Untold_Driver_Fault(const std::string &what)
{
    Check_Fault(what, true);
}

std::string Driver_Description()
{
    // Loading the driver makes no port access; only a bind would.
    void *driver = dlopen(DRIVER_FILE, RTLD_LAZY | RTLD_LOCAL);
    if (!driver)
        return "";
    std::string description = "port driver " + Driver_Path(driver);
    const auto route =
        reinterpret_cast<Port_Driver_CMOS_Route_Entry>(dlsym(driver, "Port_Driver_CMOS_Route"));
    if (const char *text = route ? route() : nullptr)
        description += std::string(": ") + text;
    dlclose(driver);
    // Only the hardware driver knows a CMOS route; every other driver keeps
    // its board in a file or in memory.
    return (route ? "board: the real board\n" : "board: simulated, not the real board\n") + description;
}

void Connect()
{
    if (Library_Initial() != 1)
        throw Board_Error(Why_Unreachable());
}

int Checked(int result, const std::string &what)
{
    if (result < 0)
        Lost_Driver("reading " + what);
    return result;
}

void Checked_Set(unsigned char status, const std::string &what)
{
    if (status == 0)
        Lost_Driver("setting " + what);
}

} // namespace qdx::tool
