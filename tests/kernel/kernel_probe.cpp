// kernel_probe: what the real-kernel test runs inside the guest, beside
// qdx5100-io. Each command prints "QDX-CHECK <name> ok|FAIL <details>" lines
// (or plain data) on stdout for the host to read from the serial console.
//
//   cmos-save FILE          CMOS bytes 0x0E-0x7F, read through the kernel, to FILE
//   cmos-diff FILE          the bytes that differ from FILE now: "0x46:c5>f5 ..." or "none"
//   cmos-set INDEX VALUE    one CMOS byte, written through the kernel
//   cmos-fix-checksum       makes the firmware's checksum at 0x2E-0x2F match bytes
//                           0x10-0x2D, as /dev/nvram wants it
//   hold SECONDS            keeps the library bound for that long
//   grant NAME RANGES       binds the library and checks the ports this thread may use
//                           ("0xED1-0xEEF" or "0x70-0x71,0xED1-0xEEF"), threads, a fork,
//                           and that Library_Release gives the grant and the interface back
//   race NAME SECONDS       the library sets and reads a CMOS setting while the kernel
//                           reads the clock and the CMOS interface
//   dropped NAME            binds as root, then drops CAP_SYS_RAWIO: a thread made after
//                           that reads as the binding thread does, one made before the bind
//                           (which never held the ports) fails with -1
//   refuse NAME             the driver's CMOS route refuses indices below 14 and from
//                           0x80 up, and changes no CMOS byte
//   errors NAME FAULT       where the driver cannot bind: the library's error values, and
//                           the driver's fault says FAULT
//   run-as UID GID[,GID..] PROGRAM ARGS   runs PROGRAM as that user, without capabilities
//
// The CMOS interface read here is the file QDX_CMOS_FILE names (default the
// nvmem file), so that it can still be read when the test hides its usual
// place from the driver.
#include <dlfcn.h>
#include <fcntl.h>
#include <grp.h>
#include <linux/capability.h>
#include <sys/io.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csetjmp>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "QDX5100_IO.h"
#include "port_driver.h"
#include "register_map.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr unsigned FIRST = 0x0E;
constexpr unsigned END = 0x80;

[[noreturn]] void Die(const std::string &what)
{
    std::fprintf(stderr, "kernel_probe: %s: %s\n", what.c_str(), std::strerror(errno));
    std::exit(2);
}

void Check(const std::string &name, bool ok, const std::string &details)
{
    std::printf("QDX-CHECK %s %s %s\n", name.c_str(), ok ? "ok" : "FAIL", details.c_str());
    std::fflush(stdout);
}

std::string Hex(unsigned value, int width = 2)
{
    char text[16];
    std::snprintf(text, sizeof text, "%0*x", width, value);
    return text;
}

const char *Cmos_File()
{
    const char *file = std::getenv("QDX_CMOS_FILE");
    return file ? file : "/sys/bus/nvmem/devices/cmos_nvram0/nvmem";
}

// Bytes FIRST..END-1 through the kernel's CMOS interface.
std::string Read_Cmos(int fd)
{
    std::string bytes(END - FIRST, '\0');
    if (pread(fd, bytes.data(), bytes.size(), 0) != static_cast<ssize_t>(bytes.size()))
        Die(std::string("pread ") + Cmos_File());
    return bytes;
}

std::string Read_Cmos()
{
    const int fd = open(Cmos_File(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        Die(std::string("open ") + Cmos_File());
    std::string bytes = Read_Cmos(fd);
    close(fd);
    return bytes;
}

std::string Differences(const std::string &before, const std::string &after)
{
    std::string text;
    for (unsigned i = 0; i < before.size(); ++i) {
        if (before[i] != after[i]) {
            text += (text.empty() ? "0x" : " 0x") + Hex(FIRST + i) + ":" + Hex(static_cast<unsigned char>(before[i])) +
                    ">" + Hex(static_cast<unsigned char>(after[i]));
        }
    }
    return text.empty() ? "none" : text;
}

// The file's text; "" when it cannot be read (the kernel refuses to read a
// clock that holds no valid time).
std::string Read_File(const char *path)
{
    std::string text;
    const int fd = open(path, O_RDONLY | O_CLOEXEC);
    char buffer[512];
    for (ssize_t got; fd >= 0 && (got = read(fd, buffer, sizeof buffer)) > 0;)
        text.append(buffer, static_cast<size_t>(got));
    if (fd >= 0)
        close(fd);
    return text;
}

// ---- Which ports this thread may use: a port instruction on any other
// faults, and the fault is caught here.

sigjmp_buf port_fault;

void On_Port_Fault(int)
{
    siglongjmp(port_fault, 1);
}

bool May_Use(unsigned port)
{
    if (sigsetjmp(port_fault, 1) != 0)
        return false;
    inb(static_cast<unsigned short>(port));
    return true;
}

std::string Granted_Ranges()
{
    struct sigaction action {};
    struct sigaction old {};
    action.sa_handler = On_Port_Fault;
    sigemptyset(&action.sa_mask);
    sigaction(SIGSEGV, &action, &old);
    std::string ranges;
    for (unsigned port = 0; port <= 0xFFFF; ++port) {
        if (!May_Use(port))
            continue;
        unsigned last = port;
        while (last < 0xFFFF && May_Use(last + 1))
            ++last;
        char range[32];
        std::snprintf(range, sizeof range, "%s0x%X-0x%X", ranges.empty() ? "" : ",", port, last);
        ranges += range;
        port = last;
    }
    sigaction(SIGSEGV, &old, nullptr);
    return ranges.empty() ? "none" : ranges;
}

// How many of this process's files are the CMOS interface.
int Open_Cmos_Interfaces()
{
    int count = 0;
    for (const auto &entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        std::error_code error;
        const auto target = std::filesystem::read_symlink(entry.path(), error);
        const std::string name = target.string();
        if (!error && (name.find("nvmem") != std::string::npos || name == "/dev/nvram"))
            ++count;
    }
    return count;
}

const char *Driver_Fault()
{
    void *driver = dlopen("libinpoutx64.so", RTLD_LAZY | RTLD_NOLOAD);
    if (!driver)
        return "driver not loaded";
    const auto fault = reinterpret_cast<Port_Driver_Fault_Entry>(dlsym(driver, "Port_Driver_Fault"));
    const char *text = fault ? fault() : "no Port_Driver_Fault";
    dlclose(driver);
    return text ? text : "none";
}

int Grant(const std::string &name, const std::string &expected)
{
    // A thread started before the bind asks for its own grant at its first access.
    std::atomic<int> early_result{-2};
    std::atomic<bool> bound{false};
    std::thread early([&] {
        while (!bound)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        early_result = GPIO_ReadGPI_1();
    });

    const int initial = Library_Initial();
    bound = true;
    early.join();
    const std::string granted = Granted_Ranges();
    const int interfaces = Open_Cmos_Interfaces();

    int late_result = -2;
    std::thread([&] { late_result = GPIO_ReadGPO_1() >= 0 && Voltage_Get() >= 0 ? 1 : -1; }).join();

    std::fflush(stdout);
    const pid_t child = fork();
    if (child == 0)
        _exit(GPIO_ReadGPI_2() >= 0 && Voltage_Get() >= 0 && Voltage_Select_Setting(1) == 1 ? 0 : 1);
    int status = -1;
    waitpid(child, &status, 0);
    const bool child_ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;

    Library_Release();
    const std::string released = Granted_Ranges();
    const int interfaces_released = Open_Cmos_Interfaces();

    const int again = Library_Initial();
    const std::string regranted = Granted_Ranges();
    Library_Release();

    const int expected_interfaces = expected.find("0x70") == std::string::npos ? 1 : 0;
    const bool ok = initial == 1 && granted == expected && interfaces == expected_interfaces &&
                    early_result >= 0 && late_result == 1 && child_ok && released == "none" &&
                    interfaces_released == 0 && again == 1 && regranted == expected;
    Check(name, ok,
          "bind=" + std::to_string(initial) + " granted=" + granted + " cmos-files-open=" + std::to_string(interfaces) +
              " thread-before-bind=" + std::to_string(early_result.load()) + " thread-after-bind=" +
              std::to_string(late_result) + " fork=" + (child_ok ? "ok" : "failed") + " after-release=" + released +
              " cmos-files-open=" + std::to_string(interfaces_released) + " bind-again=" + std::to_string(again) +
              " granted=" + regranted + (initial == 1 ? "" : std::string(" fault=") + Driver_Fault()));
    return ok ? 0 : 1;
}

// ---- The race

// RTC register `index` read at the ports, the same twice in a row (the clock
// may update between two reads). Only while nothing else runs.
unsigned Rtc_Register(unsigned index)
{
    unsigned last = 0x100;
    for (int tries = 0; tries < 10; ++tries) {
        outb(static_cast<unsigned char>(index), 0x70);
        const unsigned value = inb(0x71);
        if (value == last)
            return value;
        last = value;
    }
    return last;
}

std::string Rtc_Registers()
{
    if (ioperm(0x70, 2, 1) != 0)
        Die("ioperm 0x70");
    // A's bit 7 is "update in progress": it changes by itself.
    const std::string text = "A=" + Hex(Rtc_Register(0x0A) & 0x7F) + " B=" + Hex(Rtc_Register(0x0B)) +
                             " D=" + Hex(Rtc_Register(0x0D));
    ioperm(0x70, 2, 0);
    return text;
}

long long Rtc_Seconds()
{
    return std::atoll(Read_File("/sys/class/rtc/rtc0/since_epoch").c_str());
}

// The kernel's side: reads the clock and the whole CMOS interface until
// `deadline`; every CMOS byte but the threshold bits must stay as `baseline`.
int Kernel_Reader(const std::string &baseline, Clock::time_point deadline)
{
    const int cmos = open(Cmos_File(), O_RDONLY | O_CLOEXEC);
    if (cmos < 0)
        Die(std::string("open ") + Cmos_File());
    long reads = 0, changed = 0, clock_failures = 0;
    std::string first_change;
    while (Clock::now() < deadline) {
        if (Read_File("/sys/class/rtc/rtc0/time").empty())
            ++clock_failures;
        std::string now = Read_Cmos(cmos);
        now[qdx::CMOS_VOLTAGE - FIRST] ^= static_cast<char>(
            qdx::VOLTAGE_THRESHOLD.mask() & (now[qdx::CMOS_VOLTAGE - FIRST] ^ baseline[qdx::CMOS_VOLTAGE - FIRST]));
        ++reads;
        if (now != baseline) {
            ++changed;
            if (first_change.empty())
                first_change = Differences(baseline, now);
        }
    }
    std::printf("kernel-reads=%ld snapshots-changed=%ld clock-read-failures=%ld first-change=%s\n", reads,
                changed, clock_failures, first_change.empty() ? "none" : first_change.c_str());
    std::fflush(stdout);
    return changed == 0 && clock_failures == 0 ? 0 : 1;
}

int Race(const std::string &name, int seconds)
{
    const std::string baseline = Read_Cmos();
    const std::string registers_before = Rtc_Registers();
    const long long offset_before = Rtc_Seconds() - static_cast<long long>(std::time(nullptr));
    const auto deadline = Clock::now() + std::chrono::seconds(seconds);

    std::fflush(stdout);
    const pid_t kernel_side = fork();
    if (kernel_side == 0)
        _exit(Kernel_Reader(baseline, deadline));

    long rounds = 0, wrong_reads = 0;
    const int bound = Library_Initial();
    const int mode = Voltage_Get();
    const int cmos = open(Cmos_File(), O_RDONLY | O_CLOEXEC);
    while (bound == 1 && Clock::now() < deadline) {
        const int code = static_cast<int>(rounds & 3);
        qdx::Byte stored = 0;
        if (Voltage_Select_Setting(code) != 1 || Voltage_Get() != mode ||
            pread(cmos, &stored, 1, qdx::CMOS_VOLTAGE - FIRST) != 1 || qdx::VOLTAGE_THRESHOLD.get(stored) != code)
            ++wrong_reads;
        ++rounds;
    }
    close(cmos);
    Library_Release();
    int status = -1;
    waitpid(kernel_side, &status, 0);
    const bool kernel_side_ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;

    std::string after = Read_Cmos();
    const std::string registers_after = Rtc_Registers();
    const long long offset_after = Rtc_Seconds() - static_cast<long long>(std::time(nullptr));
    // The threshold bits are the library's to change; the rest of the byte is not.
    after[qdx::CMOS_VOLTAGE - FIRST] ^= static_cast<char>(
        qdx::VOLTAGE_THRESHOLD.mask() & (after[qdx::CMOS_VOLTAGE - FIRST] ^ baseline[qdx::CMOS_VOLTAGE - FIRST]));
    const std::string changed = Differences(baseline, after);

    const bool ok = bound == 1 && rounds > 0 && wrong_reads == 0 && kernel_side_ok && changed == "none" &&
                    registers_before == registers_after && std::llabs(offset_after - offset_before) <= 2;
    Check(name, ok,
          "rounds=" + std::to_string(rounds) + " wrong-reads=" + std::to_string(wrong_reads) +
              " kernel-side=" + (kernel_side_ok ? "unchanged" : "saw-changes") + " cmos-changed=" + changed +
              " rtc-before=" + registers_before + " rtc-after=" + registers_after +
              " rtc-minus-system=" + std::to_string(offset_before) + "s>" + std::to_string(offset_after) + "s");
    return ok ? 0 : 1;
}

// ---- After the capability is dropped

// Drops CAP_SYS_RAWIO from the calling thread (capabilities are per thread;
// threads made later inherit the drop).
bool Drop_Rawio()
{
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[2]{};
    if (syscall(SYS_capget, &header, data) != 0)
        return false;
    const unsigned bit = 1u << (CAP_SYS_RAWIO % 32);
    data[CAP_SYS_RAWIO / 32].effective &= ~bit;
    data[CAP_SYS_RAWIO / 32].permitted &= ~bit;
    return syscall(SYS_capset, &header, data) == 0;
}

int Dropped(const std::string &name)
{
    std::atomic<int> early_result{-2};
    std::atomic<bool> dropped{false};
    std::thread early([&] {
        while (!dropped)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        early_result = Drop_Rawio() ? LED_Control_GetIgnition() : -3;
    });
    const int bound = Library_Initial();
    const bool drop = Drop_Rawio();
    const int binding_thread = LED_Control_GetIgnition(); // the stand-in register
    int late_result = -2;
    std::thread([&] { late_result = LED_Control_GetIgnition(); }).join();
    dropped = true;
    early.join();
    const std::string fault = Driver_Fault();
    Library_Release();
    const bool ok = bound == 1 && drop && binding_thread >= 0 && late_result == binding_thread &&
                    early_result == -1 && fault.find("ioperm: Operation not permitted") != std::string::npos;
    Check(name, ok,
          "bind=" + std::to_string(bound) + " dropped=" + (drop ? "yes" : "no") + " binding-thread=" +
              std::to_string(binding_thread) + " thread-after-drop=" + std::to_string(late_result) +
              " thread-without-grant=" + std::to_string(early_result.load()) + " fault=" + fault);
    return ok ? 0 : 1;
}

// ---- CMOS indices the driver refuses

int Refuse(const std::string &name)
{
    const std::string before = Read_Cmos();
    const int bound = Library_Initial();
    void *driver = dlopen("libinpoutx64.so", RTLD_LAZY | RTLD_NOLOAD);
    const auto write = driver ? reinterpret_cast<Port_Driver_Write_Entry>(dlsym(driver, "Port_Driver_Write")) : nullptr;
    const auto read = driver ? reinterpret_cast<Port_Driver_Read_Entry>(dlsym(driver, "Port_Driver_Read")) : nullptr;
    const auto out32 = driver ? reinterpret_cast<Out32_Entry>(dlsym(driver, "Out32")) : nullptr;
    const auto inp32 = driver ? reinterpret_cast<Inp32_Entry>(dlsym(driver, "Inp32")) : nullptr;
    if (bound != 1 || !write || !read || !out32 || !inp32) {
        Check(name, false, "bind=" + std::to_string(bound) + " entries missing");
        return 1;
    }
    std::string refused;
    unsigned char byte = 0;
    for (unsigned index : {0x00u, 0x05u, 0x0Au, 0x0Du, 0x80u, 0xC9u, 0xFFu}) {
        out32(0x70, static_cast<unsigned short>(index));
        const unsigned short plain = inp32(0x71);
        out32(0x71, 0x33);
        const bool refused_here = write(0x70, static_cast<unsigned char>(index)) == 0 && write(0x71, 0x33) == 0 &&
                                  read(0x71, &byte) == 0 && plain == 0xFF;
        refused += " " + Hex(index) + (refused_here ? ":refused" : ":LET-THROUGH");
    }
    const bool allowed = write(0x70, qdx::CMOS_VOLTAGE) == 1 && read(0x71, &byte) == 1 &&
                         byte == static_cast<unsigned char>(before[qdx::CMOS_VOLTAGE - FIRST]);
    dlclose(driver);
    Library_Release();
    const std::string changed = Differences(before, Read_Cmos());
    const bool ok = refused.find("LET-THROUGH") == std::string::npos && allowed && changed == "none";
    Check(name, ok,
          "indices" + refused + " 0x48:" + (allowed ? "read" : "FAILED") + " cmos-changed=" + changed);
    return ok ? 0 : 1;
}

// ---- Where the driver cannot bind

int Errors(const std::string &name, const std::string &expected_fault)
{
    const int initial = Library_Initial();
    const std::string fault = Driver_Fault();
    const bool ok = initial == 0 && fault.find(expected_fault) != std::string::npos && GPIO_ReadGPI_1() == -1 && MCU_GPIO_ReadPANIC_Status() == -1 &&
                    GPIO_SetGPO_1(1) == 0 && WDT_Clear_Timer() == 0 && Voltage_Get() == -1 &&
                    Voltage_Select_Setting(1) == 0 && Voltage_Get_Value() == -1;
    Library_Release();
    Check(name, ok, "bind=" + std::to_string(initial) + " fault=" + fault);
    return ok ? 0 : 1;
}

int Run_As(char **argv)
{
    const uid_t uid = static_cast<uid_t>(std::strtoul(argv[0], nullptr, 10));
    std::vector<gid_t> groups;
    for (char *gid = std::strtok(argv[1], ","); gid; gid = std::strtok(nullptr, ","))
        groups.push_back(static_cast<gid_t>(std::strtoul(gid, nullptr, 10)));
    if (groups.empty() || setgroups(groups.size() - 1, groups.data() + 1) != 0 || setgid(groups[0]) != 0 ||
        setuid(uid) != 0)
        Die("cannot become the user");
    execv(argv[2], argv + 2);
    Die(std::string("exec ") + argv[2]);
}

} // namespace

int main(int argc, char **argv)
{
    const std::string command = argc > 1 ? argv[1] : "";
    if (command == "cmos-save" && argc == 3) {
        std::ofstream(argv[2], std::ios::binary) << Read_Cmos();
        return 0;
    }
    if (command == "cmos-diff" && argc == 3) {
        std::printf("%s\n", Differences(Read_File(argv[2]), Read_Cmos()).c_str());
        return 0;
    }
    if (command == "cmos-set" && argc == 4) {
        const int fd = open(Cmos_File(), O_WRONLY | O_CLOEXEC);
        const unsigned char value = static_cast<unsigned char>(std::strtoul(argv[3], nullptr, 0));
        const unsigned index = static_cast<unsigned>(std::strtoul(argv[2], nullptr, 0));
        if (fd < 0 || index < FIRST || index >= END || pwrite(fd, &value, 1, index - FIRST) != 1)
            Die(std::string("cmos-set ") + argv[2]);
        close(fd);
        return 0;
    }
    if (command == "cmos-fix-checksum" && argc == 2) {
        const std::string bytes = Read_Cmos();
        unsigned sum = 0;
        for (unsigned index = 0x10; index <= 0x2D; ++index)
            sum += static_cast<unsigned char>(bytes[index - FIRST]);
        const unsigned char checksum[2] = {static_cast<unsigned char>(sum >> 8), static_cast<unsigned char>(sum)};
        const int fd = open(Cmos_File(), O_WRONLY | O_CLOEXEC);
        if (fd < 0 || pwrite(fd, checksum, 2, 0x2E - FIRST) != 2)
            Die("cmos-fix-checksum");
        close(fd);
        return 0;
    }
    if (command == "hold" && argc == 3) {
        const int bound = Library_Initial();
        std::printf("hold: bind=%d\n", bound);
        std::fflush(stdout);
        sleep(static_cast<unsigned>(std::atoi(argv[2])));
        Library_Release();
        return bound == 1 ? 0 : 1;
    }
    if (command == "grant" && argc == 4)
        return Grant(argv[2], argv[3]);
    if (command == "race" && argc == 4)
        return Race(argv[2], std::atoi(argv[3]));
    if (command == "dropped" && argc == 3)
        return Dropped(argv[2]);
    if (command == "refuse" && argc == 3)
        return Refuse(argv[2]);
    if (command == "errors" && argc == 4)
        return Errors(argv[2], argv[3]);
    if (command == "run-as" && argc >= 5)
        return Run_As(argv + 2);
    std::fprintf(stderr, "usage: kernel_probe cmos-save|cmos-diff|cmos-set|grant|race|dropped|refuse|errors|run-as ...\n");
    return 2;
}
