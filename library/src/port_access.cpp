#include "port_access.h"

#include "platform.h"
#include "port_driver.h"

namespace qdx {
namespace {

// The whole state of the library. Plain process-wide data, set when the
// driver is bound: callers do not bind or release while other threads call.
platform::Module driver_module = nullptr;
Out32_Entry out32 = nullptr;
Inp32_Entry inp32 = nullptr;
IsInpOutDriverOpen_Entry is_driver_open = nullptr;
IsXP64Bit_Entry is_xp64_bit = nullptr; // kept but never called
// The optional entries: all four, or none used.
Port_Driver_Lock_Entry lock_entry = nullptr;
Port_Driver_Unlock_Entry unlock_entry = nullptr;
Port_Driver_Read_Entry read_entry = nullptr;
Port_Driver_Write_Entry write_entry = nullptr;
unsigned char library_ready = 0;

// The locks of the calling thread's sequence. A lock is asked of the driver
// at the sequence's first access, after that access has bound the library,
// and given back when its outermost holder ends.
struct Sequence {
    unsigned depth[PORT_LOCK_COUNT] = {};
    bool wanted[PORT_LOCK_COUNT] = {};
    bool taken[PORT_LOCK_COUNT] = {};
    bool busy = false; // a lock could not be had: no access of the sequence is made
};
thread_local Sequence sequence;

// Before an access of a bound library: takes the locks the sequence wants,
// in their order. False when the board is busy.
bool Take_Wanted_Locks()
{
    if (sequence.busy)
        return false;
    for (int lock = 0; lock < PORT_LOCK_COUNT; ++lock) {
        if (!sequence.wanted[lock])
            continue;
        sequence.wanted[lock] = false;
        if (!lock_entry)
            continue;
        if (lock_entry(lock) != 1) {
            sequence.busy = true;
            return false;
        }
        sequence.taken[lock] = true;
    }
    return true;
}

template <typename EntryType> EntryType Look_Up(const char *name)
{
    return reinterpret_cast<EntryType>(platform::Find_Entry(driver_module, name));
}

} // namespace

bool Port_Driver_Open()
{
    platform::Module module = platform::Load_Module(platform::DRIVER_FILE_NAME);
    if (!module)
        return false;
    // Every attempt loads the driver again; keep one reference only.
    if (driver_module)
        platform::Free_Module(driver_module);
    driver_module = module;

    out32 = Look_Up<Out32_Entry>("Out32");
    inp32 = Look_Up<Inp32_Entry>("Inp32");
    is_driver_open = Look_Up<IsInpOutDriverOpen_Entry>("IsInpOutDriverOpen");
    is_xp64_bit = Look_Up<IsXP64Bit_Entry>("IsXP64Bit");
    lock_entry = Look_Up<Port_Driver_Lock_Entry>("Port_Driver_Lock");
    unlock_entry = Look_Up<Port_Driver_Unlock_Entry>("Port_Driver_Unlock");
    read_entry = Look_Up<Port_Driver_Read_Entry>("Port_Driver_Read");
    write_entry = Look_Up<Port_Driver_Write_Entry>("Port_Driver_Write");
    if (!lock_entry || !unlock_entry || !read_entry || !write_entry) {
        lock_entry = nullptr;
        unlock_entry = nullptr;
        read_entry = nullptr;
        write_entry = nullptr;
    }

    // A driver without one of the entries we call cannot be used.
    if (!out32 || !inp32 || !is_driver_open)
        return false;
    return is_driver_open() != 0;
}

bool Ensure_Library_Ready()
{
    if (library_ready)
        return true;
    if (!Port_Driver_Open())
        return false;
    library_ready = 1;
    return true;
}

void Port_Driver_Release()
{
    if (driver_module) {
        platform::Free_Module(driver_module);
        driver_module = nullptr;
        out32 = nullptr;
        inp32 = nullptr;
        is_driver_open = nullptr;
        is_xp64_bit = nullptr;
        lock_entry = nullptr;
        unlock_entry = nullptr;
        read_entry = nullptr;
        write_entry = nullptr;
    }
    library_ready = 0;
}

bool Port_Read(Port port, Byte &value)
{
    if (!Ensure_Library_Ready() || !Take_Wanted_Locks())
        return false;
    if (read_entry)
        return read_entry(port, &value) == 1;
    value = static_cast<Byte>(inp32(port) & 0xFF);
    return true;
}

unsigned char Port_Write_Checked(Port port, unsigned value)
{
    if (!Ensure_Library_Ready() || !Take_Wanted_Locks())
        return 0;
    if (write_entry)
        return write_entry(port, static_cast<Byte>(value & 0xFF)) == 1 ? 1 : 0;
    out32(port, static_cast<unsigned short>(value & 0xFF));
    return 1;
}

Board_Lock::Board_Lock(int lock) : lock_(lock)
{
    if (sequence.depth[lock_]++ == 0)
        sequence.wanted[lock_] = true;
}

Board_Lock::~Board_Lock()
{
    if (--sequence.depth[lock_] > 0)
        return;
    sequence.wanted[lock_] = false;
    if (sequence.taken[lock_] && unlock_entry)
        unlock_entry(lock_);
    sequence.taken[lock_] = false;
    bool any = false;
    for (unsigned depth : sequence.depth)
        any = any || depth > 0;
    if (!any)
        sequence.busy = false;
}

int Read_Field(Port port, Field field)
{
    Byte byte = 0;
    if (!Port_Read(port, byte))
        return -1;
    return field.get(byte);
}

unsigned char Update_Register_Field(Port port, Field field, int value, bool valid)
{
    const Board_Lock lock(PORT_LOCK_ACCESSES);
    Byte byte = 0;
    if (!Port_Read(port, byte) || !valid)
        return 0;
    return Port_Write_Checked(port, field.put(byte, value));
}

} // namespace qdx
