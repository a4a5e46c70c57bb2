#include "port_access.h"

#include "platform.h"
#include "port_driver.h"

namespace qdx {
namespace {

// The whole state of the library. Plain process-wide data: callers serialise
// their calls.
platform::Module driver_module = nullptr;
Out32_Entry out32 = nullptr;
Inp32_Entry inp32 = nullptr;
IsInpOutDriverOpen_Entry is_driver_open = nullptr;
IsXP64Bit_Entry is_xp64_bit = nullptr; // kept but never called
unsigned char library_ready = 0;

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
    }
    library_ready = 0;
}

bool Port_Read(Port port, Byte &value)
{
    if (!Ensure_Library_Ready())
        return false;
    value = static_cast<Byte>(inp32(port) & 0xFF);
    return true;
}

unsigned char Port_Write_Checked(Port port, unsigned value)
{
    if (!Ensure_Library_Ready())
        return 0;
    out32(port, static_cast<unsigned short>(value & 0xFF));
    return 1;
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
    Byte byte = 0;
    if (!Port_Read(port, byte) || !valid)
        return 0;
    return Port_Write_Checked(port, field.put(byte, value));
}

} // namespace qdx
