// The library in a process that does not hold the driver itself: CTest runs
// this program once with no driver in reach and once each with a driver that
// lacks an entry or reports itself closed.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#ifdef _WIN32
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#else
#include <dlfcn.h>
#endif

#include "QDX5100_IO.h"

namespace {

// The recording driver, when in reach, appends its accesses here.
void Forget_Trace_File()
{
    if (const char *path = std::getenv("QDX_RECORDING_TRACE"))
        std::remove(path);
}

std::string Trace_File_Contents()
{
    const char *path = std::getenv("QDX_RECORDING_TRACE");
    if (!path)
        return {};
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

bool Driver_Still_Loaded()
{
#ifdef _WIN32
    return GetModuleHandleA("inpoutx64.dll") != nullptr;
#else
    void *handle = dlopen("libinpoutx64.so", RTLD_NOW | RTLD_NOLOAD);
    if (handle)
        dlclose(handle);
    return handle != nullptr;
#endif
}

} // namespace

TEST(UnusableDriver, EveryExportReturnsItsErrorValueWithoutPortAccess)
{
    Forget_Trace_File();
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(Library_Initial(), 0);
    EXPECT_EQ(GPIO_ReadGPI_1(), -1);
    EXPECT_EQ(GPIO_ReadGPO_8(), -1);
    EXPECT_EQ(MCU_GPIO_ReadPANIC_Status(), -1);
    EXPECT_EQ(CANbus_Read_Data_link_detect(), -1);
    EXPECT_EQ(GPIO_SetGPO_1(1), 0);
    EXPECT_EQ(MCU_GPIO_PANIC_Status_Clear(), 0);
    EXPECT_EQ(WDT_Switch(1), 0);
    EXPECT_EQ(WDT_Time_Setting(3), 0);
    EXPECT_EQ(WDT_Clear_Timer(), 0);
    EXPECT_EQ(Power_On_Delay_Setting(1, 3), 0);
    EXPECT_EQ(Wake_On_RTC_Switch_Setting(1, 7, 30), 0);
    EXPECT_EQ(Voltage_Get(), -1);
    EXPECT_EQ(Voltage_Select_Setting(1), 0);
    EXPECT_EQ(Voltage_Get_Value(), -1);
    // Neither the handshake's nor the measurement's wait took place.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(400));
    EXPECT_EQ(Trace_File_Contents(), "");

    int major = 0, minor = 0;
    Get_DLL_Version(&major, &minor);
    EXPECT_EQ(major, 1);
    EXPECT_EQ(minor, 9);
}

TEST(UnusableDriver, FailedAttemptsHoldOneReferenceThatReleaseDrops)
{
    for (int attempt = 0; attempt < 5; ++attempt)
        EXPECT_EQ(Library_Initial(), 0);
    Library_Release();
    EXPECT_FALSE(Driver_Still_Loaded());
    Library_Release();
}
