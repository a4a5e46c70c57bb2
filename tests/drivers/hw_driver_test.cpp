// The hardware driver: its port guard and its requests to the kernel through
// a backend of the test's own, and for real on this machine, which grants no
// port access. No test executes a port instruction.
#include <dlfcn.h>
#include <link.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "QDX5100_IO.h"
#include "port_access.h"
#include "port_driver.h"

using namespace qdx;
using namespace qdx::hw;

namespace {

std::mutex calls_mutex;
std::vector<std::string> calls;
unsigned long refused_first = 0; // a permit request from this port fails; 0 for none

void Record(const char *format, unsigned long a, unsigned long b, unsigned long c = 0)
{
    char text[64];
    std::snprintf(text, sizeof text, format, a, b, c);
    std::lock_guard<std::mutex> lock(calls_mutex);
    calls.push_back(text);
}

int Fake_Permit(unsigned long first, unsigned long count, int on)
{
    Record("permit 0x%lX %lu %lu", first, count, static_cast<unsigned long>(on));
    return on && first == refused_first ? -1 : 0;
}

Byte Fake_In(Port port)
{
    Record("in 0x%lX", port, 0);
    return 0x5A;
}

void Fake_Out(Port port, Byte value)
{
    Record("out 0x%lX 0x%02lX", port, value);
}

const Port_Backend FAKE_PORTS = {Fake_Permit, Fake_In, Fake_Out};

using Calls = std::vector<std::string>;

const Calls GRANT = {"permit 0x70 2 1", "permit 0xED1 31 1"};

class HwDriverTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        calls.clear();
        refused_first = 0;
    }

    static bool Touched_A_Port()
    {
        for (const std::string &call : calls)
            if (call.rfind("permit", 0) != 0)
                return true;
        return false;
    }
};

// The real driver file, loaded as the library loads it.
struct Real_Driver {
    void *handle = dlopen(HW_DRIVER, RTLD_NOW | RTLD_LOCAL);
    ~Real_Driver()
    {
        if (handle)
            dlclose(handle);
    }
    template <typename Entry> Entry Find(const char *name) const
    {
        return reinterpret_cast<Entry>(dlsym(handle, name));
    }
};

} // namespace

TEST_F(HwDriverTest, OpenAsksForExactlyTheBoardsPortsOnce)
{
    Port_Access ports(FAKE_PORTS);
    EXPECT_TRUE(ports.Open());
    EXPECT_TRUE(ports.Open());
    EXPECT_EQ(calls, GRANT);
}

TEST_F(HwDriverTest, RefusedRequestHoldsNothingAndTouchesNoPort)
{
    for (unsigned long refused : {0xED1ul, 0x70ul}) {
        calls.clear();
        refused_first = refused;
        Port_Access ports(FAKE_PORTS);
        EXPECT_FALSE(ports.Open());
        const Calls expected = refused == 0x70 ? Calls{"permit 0x70 2 1"}
                                               : Calls{"permit 0x70 2 1", "permit 0xED1 31 1", "permit 0x70 2 0"};
        EXPECT_EQ(calls, expected);
        EXPECT_EQ(ports.Read(REG_GPO), 0xFF);
        ports.Write(REG_GPO, 0x01);
        EXPECT_FALSE(Touched_A_Port());
    }
}

TEST_F(HwDriverTest, ReachesOnlyTheBoardsPorts)
{
    Port_Access ports(FAKE_PORTS);
    ASSERT_TRUE(ports.Open());
    for (unsigned short port : {0x70, 0x71, 0xED1, 0xED3, 0xEE9, 0xEEF}) {
        calls.clear();
        EXPECT_EQ(ports.Read(port), 0x5A) << std::hex << port;
        ports.Write(port, 0x01);
        char in[32], out[32];
        std::snprintf(in, sizeof in, "in 0x%X", port);
        std::snprintf(out, sizeof out, "out 0x%X 0x01", port);
        EXPECT_EQ(calls, (Calls{in, out}));
    }
    calls.clear();
    for (unsigned short port : {0x0, 0x6F, 0x72, 0x80, 0xCF8, 0xED0, 0xEF0, 0xFFFF}) {
        EXPECT_EQ(ports.Read(port), 0xFF) << std::hex << port;
        ports.Write(port, 0x01);
    }
    EXPECT_EQ(calls, Calls{});
}

TEST_F(HwDriverTest, EachAccessIsOneByteInTheOrderAsked)
{
    Port_Access ports(FAKE_PORTS);
    ports.Write(CMOS_INDEX_PORT, 0x1248); // upper byte: no meaning, never sent
    EXPECT_EQ(ports.Read(CMOS_DATA_PORT), 0x5A);
    ports.Write(CMOS_INDEX_PORT, 0x48);
    ports.Write(CMOS_DATA_PORT, 0xAB5B);
    Calls expected = GRANT;
    expected.insert(expected.end(), {"out 0x70 0x48", "in 0x71", "out 0x70 0x48", "out 0x71 0x5B"});
    EXPECT_EQ(calls, expected);
}

TEST_F(HwDriverTest, EachThreadAsksForItsOwnPorts)
{
    // The kernel grants port access per thread: a thread that did not ask
    // would fault at its first port instruction.
    Port_Access ports(FAKE_PORTS);
    ASSERT_TRUE(ports.Open());
    std::thread([&] { ports.Read(REG_GPI); }).join();
    Calls expected = GRANT;
    expected.insert(expected.end(), GRANT.begin(), GRANT.end());
    expected.push_back("in 0xED1");
    EXPECT_EQ(calls, expected);
}

TEST(HwDriverOnThisMachine, IsClosedWithoutPortAccessAndRefusesAccesses)
{
    Real_Driver driver;
    ASSERT_NE(driver.handle, nullptr) << dlerror();
    const auto is_open = driver.Find<IsInpOutDriverOpen_Entry>("IsInpOutDriverOpen");
    const auto inp32 = driver.Find<Inp32_Entry>("Inp32");
    const auto out32 = driver.Find<Out32_Entry>("Out32");
    ASSERT_TRUE(is_open && inp32 && out32 && driver.Find<IsXP64Bit_Entry>("IsXP64Bit"));
    if (is_open() != 0)
        GTEST_SKIP() << "this machine grants port access; tests touch no real port";
    EXPECT_EQ(inp32(REG_GPO), 0xFF);
    EXPECT_EQ(inp32(0x80), 0xFF);
    out32(REG_GPO, 0x01);
    EXPECT_EQ(is_open(), 0);
}

TEST(HwDriverOnThisMachine, LibraryReportsItsErrorValues)
{
    // The library finds the hardware driver by its bare name, as in use.
    Real_Driver bare;
    bare.handle = dlopen("libinpoutx64.so", RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(bare.handle, nullptr) << dlerror();
    link_map *map = nullptr;
    ASSERT_EQ(dlinfo(bare.handle, RTLD_DI_LINKMAP, &map), 0);
    ASSERT_TRUE(std::filesystem::equivalent(map->l_name, HW_DRIVER)) << map->l_name;
    if (bare.Find<IsInpOutDriverOpen_Entry>("IsInpOutDriverOpen")() != 0)
        GTEST_SKIP() << "this machine grants port access; tests touch no real port";

    EXPECT_EQ(Library_Initial(), 0);
    EXPECT_EQ(GPIO_ReadGPI_1(), -1);
    EXPECT_EQ(MCU_GPIO_ReadPANIC_Status(), -1);
    EXPECT_EQ(GPIO_SetGPO_1(1), 0);
    EXPECT_EQ(WDT_Clear_Timer(), 0);
    EXPECT_EQ(Power_On_Delay_Setting(1, 3), 0);
    EXPECT_EQ(Voltage_Get(), -1);
    EXPECT_EQ(Voltage_Get_Value(), -1);
    Library_Release();
}
