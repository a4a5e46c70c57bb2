// The library's own cost per export, against calling the same driver entries
// in the same order directly. The driver does nothing, so the difference is
// what the library adds: the readiness guard, masking, the bit arithmetic.
#include <benchmark/benchmark.h>

#include "QDX5100_IO.h"
#include "port_driver.h"
#include "register_map.h"

using namespace qdx;

namespace {

// The entries as the library calls them: through pointers. The program is
// linked against the null driver, so the library's load by name finds the
// same instance.
struct Entries {
    Out32_Entry out32;
    Inp32_Entry inp32;
};

Entries Look_Up()
{
    return {&Out32, &Inp32};
}

void BM_Export_ReadGPI(benchmark::State &state)
{
    Library_Initial();
    for (auto _ : state)
        benchmark::DoNotOptimize(GPIO_ReadGPI_1());
}

void BM_Direct_ReadGPI(benchmark::State &state)
{
    const Entries e = Look_Up();
    for (auto _ : state)
        benchmark::DoNotOptimize(e.inp32(REG_GPI));
}

void BM_Export_SetGPO(benchmark::State &state)
{
    Library_Initial();
    for (auto _ : state)
        benchmark::DoNotOptimize(GPIO_SetGPO_1(1));
}

void BM_Direct_SetGPO(benchmark::State &state)
{
    const Entries e = Look_Up();
    for (auto _ : state) {
        const unsigned short value = e.inp32(REG_GPO);
        e.out32(REG_GPO, value | 1);
    }
}

void BM_Export_VoltageSelect(benchmark::State &state)
{
    Library_Initial();
    for (auto _ : state)
        benchmark::DoNotOptimize(Voltage_Select_Setting(2));
}

void BM_Direct_VoltageSelect(benchmark::State &state)
{
    const Entries e = Look_Up();
    for (auto _ : state) {
        e.out32(CMOS_INDEX_PORT, CMOS_VOLTAGE);
        const unsigned short value = e.inp32(CMOS_DATA_PORT);
        e.out32(CMOS_INDEX_PORT, CMOS_VOLTAGE);
        e.out32(CMOS_DATA_PORT, (value & 0xFC) | 2);
    }
}

} // namespace

// Port accesses per call: 1, 2 and 4.
BENCHMARK(BM_Export_ReadGPI);
BENCHMARK(BM_Direct_ReadGPI);
BENCHMARK(BM_Export_SetGPO);
BENCHMARK(BM_Direct_SetGPO);
BENCHMARK(BM_Export_VoltageSelect);
BENCHMARK(BM_Direct_VoltageSelect);

BENCHMARK_MAIN();
