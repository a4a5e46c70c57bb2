// A program that uses the board through QDX5100_IO, for tests that need a
// second process on the same board.
//   sim_client set-gpo N 0|1        GPIO_SetGPO_N
//   sim_client toggle-gpo N COUNT   sets GPO N to 0, 1, 0, ... COUNT times and
//   sim_client toggle-dir N COUNT   reads each value back (direction of line N
//                                   for toggle-dir); exit 1 on a mismatch
//   sim_client wake-rtc HOUR MINUTE Wake_On_RTC_Switch_Setting(1, HOUR, MINUTE)
// Each of these calls its export COUNT times, with 0, 1, 0, ... (or the code
// 0, 1, 2, 3, 0, ...), and exits 1 at the first call that fails or reads a
// value that no one set:
//   sim_client delay-on COUNT       Power_On_Delay_Setting(value, code)
//   sim_client delay-off COUNT      Power_Off_Delay_Setting(value, code)
//   sim_client wake-wwan COUNT      Wake_On_Wireless_WAN_Switch(value)
//   sim_client threshold COUNT      Voltage_Select_Setting(code)
//   sim_client mode MODE COUNT      Voltage_Get() must give MODE
//   sim_client measure COUNT        Voltage_Get_Value() must give 25.5 or 25.6 V
//   sim_client fork-toggle N COUNT  binds the driver, forks, then toggles GPO N
//                                   in the parent and the direction of line N
//                                   in the child, as above (POSIX only)
//   sim_client lose-write N STATE   sets GPO N, write-protects STATE, sets GPO
//                                   N+1 (lost), makes STATE writable again and
//                                   sets GPO N+2; then releases and binds the
//                                   library again and prints what
//                                   Library_Initial returns and the driver's
//                                   Port_Driver_Fault (POSIX only)
#ifndef _WIN32
#include <dlfcn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "QDX5100_IO.h"

namespace {

using Setter = unsigned char (*)(int);
using Reader = int (*)();

const Setter SET_GPO[] = {GPIO_SetGPO_1, GPIO_SetGPO_2, GPIO_SetGPO_3, GPIO_SetGPO_4,
                          GPIO_SetGPO_5, GPIO_SetGPO_6, GPIO_SetGPO_7, GPIO_SetGPO_8};
const Reader READ_GPO[] = {GPIO_ReadGPO_1, GPIO_ReadGPO_2, GPIO_ReadGPO_3, GPIO_ReadGPO_4,
                           GPIO_ReadGPO_5, GPIO_ReadGPO_6, GPIO_ReadGPO_7, GPIO_ReadGPO_8};
const Setter SET_DIR[] = {GPIO_SetGPIO_Status_1, GPIO_SetGPIO_Status_2, GPIO_SetGPIO_Status_3,
                          GPIO_SetGPIO_Status_4, GPIO_SetGPIO_Status_5, GPIO_SetGPIO_Status_6,
                          GPIO_SetGPIO_Status_7, GPIO_SetGPIO_Status_8};
const Reader READ_DIR[] = {GPIO_ReadGPIO_Status_1, GPIO_ReadGPIO_Status_2, GPIO_ReadGPIO_Status_3,
                           GPIO_ReadGPIO_Status_4, GPIO_ReadGPIO_Status_5, GPIO_ReadGPIO_Status_6,
                           GPIO_ReadGPIO_Status_7, GPIO_ReadGPIO_Status_8};

int Toggle(Setter set, Reader read, int count)
{
    for (int i = 0; i < count; ++i) {
        if (set(i % 2) != 1 || read() != i % 2) {
            std::fprintf(stderr, "sim_client: lost value %d at round %d\n", i % 2, i);
            return 1;
        }
    }
    return 0;
}

#ifndef _WIN32
int Lose_Write(int line, const char *state)
{
    if (line > 5 || SET_GPO[line](1) != 1)
        return 2;
    chmod(state, 0444);
    SET_GPO[line + 1](1); // the library cannot tell that this one was lost
    chmod(state, 0644);
    SET_GPO[line + 2](1);
    Library_Release();
    std::printf("%d\n", Library_Initial());
    void *driver = dlopen("libinpoutx64.so", RTLD_LAZY | RTLD_NOLOAD);
    const auto fault = driver ? reinterpret_cast<const char *(*)()>(dlsym(driver, "Port_Driver_Fault")) : nullptr;
    std::printf("%s\n", fault && fault() ? fault() : "(none)");
    return 0;
}
#endif

// The calls of one round; false when one failed or read wrong.
using Round = bool (*)(int round);

const struct {
    const char *name;
    Round round;
} ROUNDS[] = {
    {"delay-on", [](int i) { return Power_On_Delay_Setting(i % 2, i % 4) == 1; }},
    {"delay-off", [](int i) { return Power_Off_Delay_Setting(i % 2, i % 4) == 1; }},
    {"wake-wwan", [](int i) { return Wake_On_Wireless_WAN_Switch(i % 2) == 1; }},
    {"threshold", [](int i) { return Voltage_Select_Setting(i % 4) == 1; }},
    {"measure", [](int) {
         const int millivolts = Voltage_Get_Value();
         if (millivolts == 25500 || millivolts == 25600)
             return true;
         std::fprintf(stderr, "sim_client: measured %d mV\n", millivolts);
         return false;
     }},
};

int Rounds(Round round, int count)
{
    for (int i = 0; i < count; ++i) {
        if (!round(i)) {
            std::fprintf(stderr, "sim_client: round %d failed\n", i);
            return 1;
        }
    }
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc == 3) {
        for (const auto &r : ROUNDS)
            if (std::strcmp(argv[1], r.name) == 0)
                return Rounds(r.round, std::atoi(argv[2]));
        return 2;
    }
    if (argc != 4)
        return 2;
    if (std::strcmp(argv[1], "mode") == 0) {
        const int mode = std::atoi(argv[2]);
        for (int i = std::atoi(argv[3]); i > 0; --i) {
            if (Voltage_Get() != mode) {
                std::fprintf(stderr, "sim_client: voltage mode read wrong\n");
                return 1;
            }
        }
        return 0;
    }
#ifndef _WIN32
    if (std::strcmp(argv[1], "lose-write") == 0)
        return Lose_Write(std::atoi(argv[2]) - 1, argv[3]);
#endif
    if (std::strcmp(argv[1], "wake-rtc") == 0) {
        const auto hour = static_cast<unsigned char>(std::atoi(argv[2]));
        const auto minute = static_cast<unsigned char>(std::atoi(argv[3]));
        return Wake_On_RTC_Switch_Setting(1, hour, minute) == 1 ? 0 : 1;
    }
    const int line = std::atoi(argv[2]) - 1;
    const int number = std::atoi(argv[3]);
    if (line < 0 || line > 7)
        return 2;
    if (std::strcmp(argv[1], "set-gpo") == 0)
        return SET_GPO[line](number) == 1 ? 0 : 1;
    if (std::strcmp(argv[1], "toggle-gpo") == 0)
        return Toggle(SET_GPO[line], READ_GPO[line], number);
    if (std::strcmp(argv[1], "toggle-dir") == 0)
        return Toggle(SET_DIR[line], READ_DIR[line], number);
#ifndef _WIN32
    if (std::strcmp(argv[1], "fork-toggle") == 0) {
        if (READ_GPO[line]() < 0) // the driver is bound and its files open
            return 1;
        const pid_t child = fork();
        if (child == 0)
            _exit(Toggle(SET_DIR[line], READ_DIR[line], number));
        const int parent = Toggle(SET_GPO[line], READ_GPO[line], number);
        int status = 0;
        waitpid(child, &status, 0);
        return parent || !WIFEXITED(status) || WEXITSTATUS(status) != 0;
    }
#endif
    return 2;
}
