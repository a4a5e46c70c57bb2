// The hardware driver: its port guard, its requests to the kernel and its use
// of the kernel's CMOS interface, through a backend of the test's own (a
// temporary file stands for the CMOS interface); and for real on this
// machine, which grants no port access. No test executes a port instruction.
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <link.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>
#include <filesystem>
#include <fstream>
#include <map>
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

using Calls = std::vector<std::string>;

// What the fake kernel does. Reset for every test.
struct Fake_Kernel {
    // Guards calls, which worker threads append to as well. The tests read the list without it,
    // after joining their worker.
    std::mutex mutex;
    // One text per backend call, in the order made. Reads and writes of CMOS bytes are not
    // recorded, so the expected lists leave them out.
    Calls calls;
    std::map<unsigned long, int> refused_ranges; // first port -> errno of ioperm
    std::map<std::string, int> refused_files;    // path -> errno of open
    int read_error = 0;                          // errno of every pread, 0 for none
    bool inherited = false;                      // a new thread holds the ports already
    Byte register_value = 0x5A;                  // what every register reads
    // Owns the texts that cmos_list points into, so it may not change while a backend made from it
    // is in use.
    std::vector<std::string> cmos_files;
    std::vector<const char *> cmos_list;

    void Record(const std::string &call)
    {
        std::lock_guard<std::mutex> lock(mutex);
        calls.push_back(call);
    }
} fake;

// Upper-case digits without padding, as the expected calls spell them: 0x01 gives "0x1".
std::string Hex(unsigned long value)
{
    char text[16];
    std::snprintf(text, sizeof text, "0x%lX", value);
    return text;
}

// A refusal is looked up by the first port alone and applies only to asking; giving a range back
// always succeeds. The refused call is recorded with " refused" at its end, which
// Expect_Holds_Nothing relies on.
int Fake_Permit(unsigned long first, unsigned long count, int on)
{
    const std::string call = "permit " + Hex(first) + " " + std::to_string(count) + " " + std::to_string(on);
    const auto refused = fake.refused_ranges.find(first);
    if (on && refused != fake.refused_ranges.end()) {
        fake.Record(call + " refused");
        // Set after Record, whose string work may change errno before the driver reads it.
        errno = refused->second;
        return -1;
    }
    fake.Record(call);
    return 0;
}

// Every port gives the same value whatever was written before, so tests on the port route check
// the recorded calls and not a stored byte.
Byte Fake_In(Port port)
{
    fake.Record("in " + Hex(port));
    return fake.register_value;
}

void Fake_Out(Port port, Byte value)
{
    fake.Record("out " + Hex(port) + " " + Hex(value));
}

int Fake_Holds(Port port)
{
    fake.Record("holds " + Hex(port) + (fake.inherited ? "" : " not"));
    return fake.inherited;
}

// A path not listed as refused goes to the real open, so the missing file fails with the system's
// own ENOENT and needs no entry in refused_files.
int Fake_Open(const char *path)
{
    const auto refused = fake.refused_files.find(path);
    if (refused != fake.refused_files.end())
        errno = refused->second;
    const int fd = refused == fake.refused_files.end() ? open(path, O_RDWR | O_CLOEXEC) : -1;
    fake.Record(std::string("open ") + path + (fd < 0 ? " refused" : ""));
    return fd;
}

int Fake_Close(int fd)
{
    fake.Record("close");
    return close(fd);
}

// The offset is that of the file, where index 0x0E lies at 0. With read_error set the file is not
// touched.
ssize_t Fake_Read_At(int fd, Byte *byte, off_t offset)
{
    if (fake.read_error) {
        errno = fake.read_error;
        return -1;
    }
    return pread(fd, byte, 1, offset);
}

ssize_t Fake_Write_At(int fd, Byte byte, off_t offset)
{
    return pwrite(fd, &byte, 1, offset);
}

// The entries go by position. Backend copies this table and fills in cmos_files and lock_folder,
// which are null here; the tests use such copies only.
const Port_Backend FAKE_PORTS = {Fake_Permit,  Fake_In,       Fake_Out,   nullptr, Fake_Open,
                                 Fake_Close,   Fake_Read_At,  Fake_Write_At, Fake_Holds, nullptr};

// A port read as the library makes it: the byte, or -1 for a failed access.
int Read(Port_Access &ports, unsigned short port)
{
    Byte byte = 0;
    // -1 lies outside the range of a byte, so a failed access differs from a register that reads
    // 0xFF.
    return ports.Read(port, byte) ? byte : -1;
}

// 31 ports from 0xED1 on, so the last one is 0xED1 + 30 = 0xEEF. The final 1 asks for access; a 0
// there gives it back.
const std::string REGISTER_GRANT = "permit 0xED1 31 1";
const std::string CMOS_PORT_GRANT = "permit 0x70 2 1";
const std::string PROBE = "in 0xED1"; // the first register that answers ends the check

// Gives each test a fresh fake kernel, a zeroed CMOS file and an empty lock folder. Tests that
// loop over several cases call SetUp themselves before each one, since the fake is a global and
// would carry calls and refusals over.
class HwDriverTest : public ::testing::Test {
protected:
    // A backend whose CMOS interfaces are `files` in this order; by default
    // one temporary file of the interface's size, all bytes 0x00.
    Port_Backend Backend(std::vector<std::string> files)
    {
        // The strings must be in their final place before c_str is taken, as moving or adding
        // strings later could leave the pointers dangling.
        fake.cmos_files = std::move(files);
        fake.cmos_list.clear();
        for (const std::string &file : fake.cmos_files)
            fake.cmos_list.push_back(file.c_str());
        // The list carries no length; the null pointer ends it.
        fake.cmos_list.push_back(nullptr);
        Port_Backend backend = FAKE_PORTS;
        backend.cmos_files = fake.cmos_list.data();
        backend.lock_folder = lock_folder.c_str();
        return backend;
    }

    void SetUp() override
    {
        // Held to the end of SetUp, so Backend, called below, must not call Record: the mutex is
        // not recursive and the test would lock itself out.
        std::lock_guard<std::mutex> lock(fake.mutex);
        fake.calls.clear();
        fake.refused_ranges.clear();
        fake.refused_files.clear();
        fake.read_error = 0;
        fake.inherited = false;
        fake.register_value = 0x5A;
        std::filesystem::create_directories(lock_folder);
        // Opening truncates, so a repeated SetUp clears the bytes of the case before. The unnamed
        // stream closes at the end of the statement, which puts the bytes in the file before a
        // driver opens it.
        std::ofstream(cmos_file, std::ios::binary) << std::string(CMOS_END - CMOS_FIRST_BYTE, '\0');
        // The interface's usual place holds nothing here; the next one does.
        kernel = Backend({missing_file, cmos_file});
    }

    void TearDown() override
    {
        std::filesystem::remove(cmos_file);
        std::filesystem::remove_all(lock_folder);
    }

    // Reads the file directly, past the driver, so a write is checked independently of the
    // driver's own read. Index 0x47 is at offset 0x47 - 0x0E = 57. An index below CMOS_FIRST_BYTE
    // has no place in the file.
    Byte Cmos_Byte(unsigned index)
    {
        std::ifstream in(cmos_file, std::ios::binary);
        in.seekg(index - CMOS_FIRST_BYTE);
        return static_cast<Byte>(in.get());
    }

    // Looks at the start of each call only. Grants, opened files and "holds" questions do not
    // count as touching a port.
    static bool Touched_A_Port()
    {
        for (const std::string &call : fake.calls)
            if (call.rfind("in ", 0) == 0 || call.rfind("out ", 0) == 0)
                return true;
        return false;
    }

    // Every grant given was given back, every file opened was closed.
    static void Expect_Holds_Nothing()
    {
        int ranges = 0, files = 0;
        for (const std::string &call : fake.calls) {
            // " refused" has 8 characters. A refused call gave nothing, so it must not count as
            // something to give back.
            const bool refused = call.size() > 8 && call.compare(call.size() - 8, 8, " refused") == 0;
            // The last character is the on argument: "permit 0x70 2 1" adds one range, "permit
            // 0x70 2 0" takes one away.
            if (call.rfind("permit", 0) == 0 && !refused)
                ranges += call.back() == '1' ? 1 : -1;
            if ((call.rfind("open ", 0) == 0 && !refused) || call == "close")
                files += call == "close" ? -1 : 1;
        }
        EXPECT_EQ(ranges, 0) << ::testing::PrintToString(fake.calls);
        EXPECT_EQ(files, 0) << ::testing::PrintToString(fake.calls);
    }

    // The process id keeps test programs that run at the same time off each other's files. The two
    // names below derive from this one, so it must be declared before them.
    const std::string cmos_file =
        (std::filesystem::temp_directory_path() / ("hw_driver_cmos." + std::to_string(getpid()))).string();
    const std::string missing_file = cmos_file + ".missing";
    const std::string lock_folder = cmos_file + ".locks";
    Port_Backend kernel{}; // valid until the next call of Backend
};

// The real driver file, loaded as the library loads it.
struct Real_Driver {
    void *handle = dlopen(HW_DRIVER, RTLD_NOW | RTLD_LOCAL);
    ~Real_Driver()
    {
        if (handle)
            dlclose(handle);
    }
    // The caller names the function type, which nothing checks against the library. A missing
    // entry gives null, so the tests assert the result before calling it. The pointers are valid
    // only while this object lives.
    template <typename Entry> Entry Find(const char *name) const
    {
        return reinterpret_cast<Entry>(dlsym(handle, name));
    }
};

} // namespace

// The second Open adds no call: the four expected ones all come from the first. Their order is
// part of the check, with the registers granted first, then CMOS settled, and the board probed
// last.
TEST_F(HwDriverTest, WithTheKernelsInterfaceAsksForTheRegisterBlockOnly)
{
    Port_Access ports(kernel);
    EXPECT_TRUE(ports.Open());
    EXPECT_TRUE(ports.Open());
    EXPECT_EQ(fake.calls, (Calls{REGISTER_GRANT, "open " + missing_file + " refused", "open " + cmos_file, PROBE}));
    EXPECT_EQ(ports.Fault(), nullptr);
    EXPECT_EQ(std::string(ports.CMOS_Route()), "CMOS through the kernel's interface " + cmos_file);
}

// An absent interface is no fault: Open succeeds and Fault stays null, so only the CMOS_Route text
// tells the user that the unguarded ports are in use.
TEST_F(HwDriverTest, WithoutAnInterfaceFallsBackToTheCmosPortsAndSaysSo)
{
    Port_Access ports(Backend({missing_file}));
    EXPECT_TRUE(ports.Open());
    EXPECT_EQ(fake.calls, (Calls{REGISTER_GRANT, "open " + missing_file + " refused", CMOS_PORT_GRANT, PROBE}));
    EXPECT_EQ(ports.Fault(), nullptr);
    EXPECT_NE(std::string(ports.CMOS_Route()).find("through ports 0x70-0x71, unguarded"), std::string::npos);
}

TEST_F(HwDriverTest, CmosBytesGoThroughTheInterfaceAtIndexLessFourteen)
{
    Port_Access ports(kernel);
    ASSERT_TRUE(ports.Open());
    fake.calls.clear();
    // 0x0E and 0x7F are the first and last index allowed. The exclusive or gives each byte its own
    // non-zero value, which the zeroed file cannot hold by chance: for 0x0E it is 0xCD, written as
    // 0xABCD and stored as 0xCD.
    for (Byte index : {Byte{0x0E}, CMOS_WAKE, CMOS_DELAY, CMOS_VOLTAGE, CMOS_RTC_HOUR, CMOS_RTC_MINUTE, Byte{0x7F}}) {
        ports.Write(CMOS_INDEX_PORT, 0x1200 | index); // upper byte: no meaning
        ports.Write(CMOS_DATA_PORT, 0xAB00 | static_cast<Byte>(index ^ 0xC3));
        EXPECT_EQ(Cmos_Byte(index), index ^ 0xC3) << Hex(index);
        ports.Write(CMOS_INDEX_PORT, index);
        EXPECT_EQ(Read(ports, CMOS_DATA_PORT), index ^ 0xC3) << Hex(index);
    }
    // The index stays selected: a read-modify-write needs no second index.
    ports.Write(CMOS_INDEX_PORT, CMOS_DELAY);
    ports.Write(CMOS_DATA_PORT, 0x81);
    EXPECT_EQ(Read(ports, CMOS_DATA_PORT), 0x81);
    EXPECT_FALSE(Touched_A_Port()) << ::testing::PrintToString(fake.calls);
    EXPECT_EQ(ports.Fault(), nullptr);
}

TEST_F(HwDriverTest, ClockRegistersAndIndicesFromEightyAreRefusedOnBothRoutes)
{
    for (bool with_interface : {true, false}) {
        SCOPED_TRACE(with_interface ? "kernel interface" : "CMOS ports");
        SetUp();
        // Only the chosen side is evaluated. Calling Backend in both cases would refill the list
        // that kernel points to.
        Port_Access ports(with_interface ? kernel : Backend({missing_file}));
        ASSERT_TRUE(ports.Open());
        fake.calls.clear();
        const std::string before = [&] {
            std::ifstream in(cmos_file, std::ios::binary);
            return std::string(std::istreambuf_iterator<char>(in), {});
        }();
        EXPECT_EQ(Read(ports, CMOS_DATA_PORT), -1) << "no index written yet";
        // Clock registers below 0x0E, then indices from 0x80 up. A driver that dropped the top bit
        // would take 0xC6 for 0x46 and let it pass, so these must be refused as written.
        for (unsigned index : {0x00u, 0x0Au, 0x0Bu, 0x0Cu, 0x0Du, 0x80u, 0xC6u, 0xC9u, 0xFFu}) {
            EXPECT_FALSE(ports.Write(CMOS_INDEX_PORT, index)) << Hex(index);
            // No valid index is selected anywhere in this test, so the data port has no byte to
            // reach and must fail too.
            EXPECT_FALSE(ports.Write(CMOS_DATA_PORT, 0x33)) << Hex(index);
            EXPECT_EQ(Read(ports, CMOS_DATA_PORT), -1) << Hex(index);
        }
        // The index port reads nothing of the board.
        EXPECT_EQ(Read(ports, CMOS_INDEX_PORT), -1);
        std::ifstream in(cmos_file, std::ios::binary);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), before);
        EXPECT_FALSE(Touched_A_Port()) << ::testing::PrintToString(fake.calls);
    }
}

TEST_F(HwDriverTest, FallbackSelectsTheByteRightBeforeEachAccess)
{
    Port_Access ports(Backend({missing_file}));
    ASSERT_TRUE(ports.Open());
    fake.calls.clear();
    EXPECT_TRUE(ports.Write(CMOS_INDEX_PORT, 0x1200 | CMOS_DELAY)); // upper byte: no meaning
    EXPECT_TRUE(ports.Write(CMOS_DATA_PORT, 0x81));
    EXPECT_EQ(Read(ports, CMOS_DATA_PORT), 0x5A);
    // Writing the index reaches no port by itself; the driver keeps it and sends it before each
    // data access. So one index write gives two "out 0x70 0x47", and an index changed by someone
    // else in between does no harm.
    EXPECT_EQ(fake.calls, (Calls{"out 0x70 0x47", "out 0x71 0x81", "out 0x70 0x47", "in 0x71"}));
}

TEST_F(HwDriverTest, ReachesOnlyTheBoardsPorts)
{
    Port_Access ports(Backend({missing_file}));
    ASSERT_TRUE(ports.Open());
    // Both ends of the register block and two ports within it. Of 0xAB01 only the low byte may
    // reach the port, recorded as 0x1.
    for (unsigned short port : {0xED1, 0xED3, 0xEE9, 0xEEF}) {
        fake.calls.clear();
        EXPECT_EQ(Read(ports, port), 0x5A) << Hex(port);
        EXPECT_TRUE(ports.Write(port, 0xAB01));
        EXPECT_EQ(fake.calls, (Calls{"in " + Hex(port), "out " + Hex(port) + " 0x1"}));
    }
    fake.calls.clear();
    // Includes the direct neighbours of both granted ranges: 0x6F and 0x72 around the CMOS pair,
    // 0xED0 and 0xEF0 around the registers. The empty call list shows that the refusal comes
    // before any backend call.
    for (unsigned short port : {0x0, 0x6F, 0x72, 0x80, 0xCF8, 0xED0, 0xEF0, 0xFFFF}) {
        EXPECT_EQ(Read(ports, port), -1) << Hex(port);
        EXPECT_FALSE(ports.Write(port, 0x01));
    }
    EXPECT_EQ(fake.calls, Calls{});
}

// One way for Open to fail. arrange changes the fake after SetUp and before Open, and gets the
// CMOS path because lambdas in the table cannot reach the fixture.
struct Refusal {
    const char *what;
    std::function<void(const std::string &cmos_file)> arrange;
    const char *fault; // the start of what Port_Driver_Fault says
    bool asks_for_cmos_ports = false;
};

TEST_F(HwDriverTest, EachRefusalHoldsNothingAndSaysItsOwnCause)
{
    const Refusal refusals[] = {
        {"kernel without port I/O", [](const std::string &) { fake.refused_ranges[0xED1] = ENOSYS; },
         "this kernel offers no port I/O (ioperm: Function not implemented)"},
        {"no privilege", [](const std::string &) { fake.refused_ranges[0xED1] = EPERM; },
         "no access to the I/O ports (ioperm: Operation not permitted); run as root or give the program "
         "CAP_SYS_RAWIO"},
        {"no CMOS interface and no privilege for its ports",
         [](const std::string &file) {
             // ENOENT makes the interface absent rather than refused. Only then does the driver
             // turn to the CMOS ports, whose refusal is the fault expected here.
             fake.refused_files[file] = ENOENT;
             fake.refused_ranges[0x70] = EPERM;
         },
         "no access to the I/O ports (ioperm: Operation not permitted)", true},
        {"no access to the CMOS interface", [](const std::string &file) { fake.refused_files[file] = EACCES; },
         "no access to the kernel's CMOS interface "},
        {"CMOS interface held by another writer", [](const std::string &file) { fake.refused_files[file] = EBUSY; },
         "the kernel's CMOS interface "},
        {"CMOS interface that fails", [](const std::string &) { fake.read_error = EIO; },
         "the kernel's CMOS interface "},
        {"no board", [](const std::string &) { fake.register_value = 0xFF; },
         "no board answers at ports 0xED1-0xEEF (every register reads 0xFF)"},
    };
    for (const Refusal &refusal : refusals) {
        SCOPED_TRACE(refusal.what);
        SetUp();
        refusal.arrange(cmos_file);
        Port_Access ports(kernel);
        EXPECT_FALSE(ports.Open());
        ASSERT_NE(ports.Fault(), nullptr);
        // Matches the start only, since some messages go on with a path or an error text that the
        // table leaves out.
        EXPECT_EQ(std::string(ports.Fault()).rfind(refusal.fault, 0), 0u) << ports.Fault();
        EXPECT_EQ(std::strchr(ports.Fault(), '\n'), nullptr);
        Expect_Holds_Nothing();
        // A refused interface is never bypassed through the ports.
        EXPECT_EQ(std::count(fake.calls.begin(), fake.calls.end(), CMOS_PORT_GRANT + " refused"),
                  refusal.asks_for_cmos_ports ? 1 : 0);
        // A granted call has no " refused" at its end, so this counts grants alone.
        EXPECT_EQ(std::count(fake.calls.begin(), fake.calls.end(), CMOS_PORT_GRANT), 0);

        // Each access tries to bind again, and none gets through.
        fake.calls.clear();
        EXPECT_EQ(Read(ports, CMOS_DATA_PORT), -1);
        EXPECT_EQ(Read(ports, REG_GPO), -1);
        ports.Write(REG_GPO, 0x01);
        ports.Write(CMOS_INDEX_PORT, CMOS_DELAY);
        ports.Write(CMOS_DATA_PORT, 0x01);
        EXPECT_EQ(Cmos_Byte(CMOS_DELAY), 0x00);
        // Reads are allowed here: in the case without a board, each new attempt to bind probes the
        // registers again. Writes are not, in any case.
        for (const std::string &call : fake.calls)
            EXPECT_NE(call.rfind("out ", 0), 0u) << call;
        Expect_Holds_Nothing();
    }
}

TEST_F(HwDriverTest, ARefusedInterfaceGivesWayToTheNextOne)
{
    const std::string second = cmos_file + ".second";
    std::ofstream(second, std::ios::binary) << std::string(CMOS_END - CMOS_FIRST_BYTE, '\0');
    // The same refusal makes Open fail when no other interface follows. Here the second one works,
    // so no fault may remain from the first.
    fake.refused_files[cmos_file] = EACCES;
    Port_Access ports(Backend({cmos_file, second}));
    EXPECT_TRUE(ports.Open());
    EXPECT_EQ(ports.Fault(), nullptr);
    EXPECT_EQ(std::string(ports.CMOS_Route()), "CMOS through the kernel's interface " + second);
    // Closed before the file is removed. TearDown does not know this second file, so the test
    // removes it itself.
    ports.Close();
    std::filesystem::remove(second);
}

TEST_F(HwDriverTest, CloseGivesBackTheGrantAndTheInterfaceAndOpenAsksAgain)
{
    for (bool with_interface : {true, false}) {
        SCOPED_TRACE(with_interface ? "kernel interface" : "CMOS ports");
        SetUp();
        Port_Access ports(with_interface ? kernel : Backend({missing_file}));
        ASSERT_TRUE(ports.Open());
        ports.Close();
        Expect_Holds_Nothing();
        fake.calls.clear();
        ASSERT_TRUE(ports.Open());
        // After Close nothing is remembered as granted, so the second Open starts with the
        // register grant again.
        EXPECT_EQ(fake.calls.front(), REGISTER_GRANT);
        ports.Write(CMOS_INDEX_PORT, CMOS_VOLTAGE);
        ports.Write(CMOS_DATA_PORT, 0x03);
        // The fake ports store nothing, so only the interface route has a byte to compare.
        EXPECT_EQ(with_interface ? Cmos_Byte(CMOS_VOLTAGE) : 0x03, 0x03);
    }
}

TEST_F(HwDriverTest, EachThreadUsesTheGrantItInheritedOrAsksForItsOwn)
{
    // The kernel grants port access per thread, and a thread inherits the
    // grant of the thread that made it; asking again would fail once the
    // program has dropped its capability.
    for (bool with_interface : {true, false}) {
        for (bool inherited : {true, false}) {
            SCOPED_TRACE(std::string(with_interface ? "interface" : "ports") + (inherited ? ", inherited" : ""));
            SetUp();
            Port_Access ports(with_interface ? kernel : Backend({missing_file}));
            ASSERT_TRUE(ports.Open());
            // Drops the calls of Open, made on the main thread, so that the list holds the
            // worker's calls only.
            fake.calls.clear();
            fake.inherited = inherited;
            std::thread([&] { EXPECT_EQ(Read(ports, REG_GPI), 0x5A); }).join();
            // The shortest case is "holds 0xED1" and "in 0xED1". The longest, on the port route
            // without an inherited grant, has both grants in between. The CMOS file needs no new
            // grant, as an open file serves all threads of the process.
            Calls expected = {inherited ? "holds 0xED1" : "holds 0xED1 not"};
            if (!inherited)
                expected.push_back(REGISTER_GRANT);
            if (!inherited && !with_interface)
                expected.push_back(CMOS_PORT_GRANT);
            expected.push_back("in 0xED1");
            EXPECT_EQ(fake.calls, expected);
        }
    }
}

TEST_F(HwDriverTest, AThreadWithoutTheGrantFailsHonestly)
{
    Port_Access ports(kernel);
    ASSERT_TRUE(ports.Open());
    fake.calls.clear();
    // Refused only after Open, so the binding stands and just the new thread's own request fails.
    fake.refused_ranges[0xED1] = EPERM; // the capability was dropped
    std::thread([&] {
        EXPECT_EQ(Read(ports, REG_MCU_GPIO), -1);
        EXPECT_FALSE(ports.Write(REG_GPO, 0x01));
    }).join();
    EXPECT_FALSE(Touched_A_Port()) << ::testing::PrintToString(fake.calls);
    // The fault arose on the worker thread and is read on this one.
    ASSERT_NE(ports.Fault(), nullptr);
    EXPECT_EQ(std::string(ports.Fault()).rfind("no access to the I/O ports (ioperm: ", 0), 0u);
}

TEST_F(HwDriverTest, BoardLockIsHeldAgainstOthersAndNamesItsHolder)
{
    Port_Access holder(kernel);
    Port_Access other(kernel); // opens lock files of its own: as another process would
    ASSERT_TRUE(holder.Lock(PORT_LOCK_ACCESSES));
    // The single Lock call above has already made both files. The mode is compared exactly: read
    // and write for owner and group, nothing for others.
    for (const char *name : {"qdx5100-io.lock", "qdx5100-io.queue.lock"}) {
        struct stat about {};
        ASSERT_EQ(stat((lock_folder + "/" + name).c_str(), &about), 0) << name;
        EXPECT_EQ(about.st_mode & 07777, 0660u) << name;
    }
    // The two locks are apart: a commit's wait does not hold up a setter.
    ASSERT_TRUE(other.Lock(PORT_LOCK_HANDSHAKE));
    other.Unlock(PORT_LOCK_HANDSHAKE);

    EXPECT_FALSE(other.Lock(PORT_LOCK_ACCESSES));
    ASSERT_NE(other.Fault(), nullptr);
    char comm[32] = "";
    std::ifstream("/proc/self/comm").getline(comm, sizeof comm);
    // Both objects belong to this process, so the holder named in the message is the test program
    // itself.
    EXPECT_EQ(std::string(other.Fault()), std::string(PORT_LOCK_BUSY) + ": process " + std::to_string(getpid()) +
                                              " (" + comm + ") holds its lock");

    holder.Unlock(PORT_LOCK_ACCESSES);
    EXPECT_TRUE(other.Lock(PORT_LOCK_ACCESSES));
    // A lock that succeeds clears the fault of the failed attempt before it.
    EXPECT_EQ(other.Fault(), nullptr);
    other.Unlock(PORT_LOCK_ACCESSES);
}

TEST_F(HwDriverTest, BoardLockThatCannotBeOpenedSaysWhich)
{
    std::filesystem::remove_all(lock_folder); // as before the system made its lock files
    Port_Access ports(kernel);
    // Lock works without Open, so the fault can only come from the lock file.
    EXPECT_FALSE(ports.Lock(PORT_LOCK_ACCESSES));
    ASSERT_NE(ports.Fault(), nullptr);
    EXPECT_EQ(std::string(ports.Fault()),
              "cannot open the board's lock file " + lock_folder + "/qdx5100-io.lock (open: No such file or directory)");
}

TEST_F(HwDriverTest, ALostCmosAccessIsToldAndFails)
{
    Port_Access ports(kernel);
    ASSERT_TRUE(ports.Open());
    // Set after Open, which reads the interface as well and would fail with this error.
    fake.read_error = EIO;
    ports.Write(CMOS_INDEX_PORT, CMOS_VOLTAGE);
    EXPECT_EQ(Read(ports, CMOS_DATA_PORT), -1);
    ASSERT_NE(ports.Fault(), nullptr);
    // The message names the byte by its CMOS index 0x48, not by its file offset 0x48 - 0x0E =
    // 0x3A.
    EXPECT_EQ(std::string(ports.Fault()), "lost CMOS byte 0x48 at the kernel's CMOS interface " + cmos_file +
                                              " (pread: Input/output error)");
}

TEST(HwDriverOnThisMachine, IsClosedWithoutPortAccessAndSaysWhy)
{
    Real_Driver driver;
    ASSERT_NE(driver.handle, nullptr) << dlerror();
    const auto is_open = driver.Find<IsInpOutDriverOpen_Entry>("IsInpOutDriverOpen");
    const auto inp32 = driver.Find<Inp32_Entry>("Inp32");
    const auto out32 = driver.Find<Out32_Entry>("Out32");
    const auto fault = driver.Find<Port_Driver_Fault_Entry>("Port_Driver_Fault");
    ASSERT_TRUE(is_open && inp32 && out32 && fault && driver.Find<IsXP64Bit_Entry>("IsXP64Bit"));
    ASSERT_TRUE(driver.Find<Port_Driver_CMOS_Route_Entry>("Port_Driver_CMOS_Route"));
    if (is_open() != 0)
        GTEST_SKIP() << "this machine grants port access; tests touch no real port";
    ASSERT_NE(fault(), nullptr);
    const std::string why = fault();
    // The reason depends on the machine: a kernel may refuse ioperm or not have it at all.
    EXPECT_TRUE(why.rfind("no access to the I/O ports (ioperm: ", 0) == 0 ||
                why.rfind("this kernel offers no port I/O", 0) == 0)
        << why;
    // These entries have no separate error result, so a failed read gives 0xFF, both for a board
    // register and for a port outside the allowed ranges.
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
    // Compares the files themselves and not the path texts, so a link or another spelling of the
    // path still matches.
    ASSERT_TRUE(std::filesystem::equivalent(map->l_name, HW_DRIVER)) << map->l_name;
    if (bare.Find<IsInpOutDriverOpen_Entry>("IsInpOutDriverOpen")() != 0)
        GTEST_SKIP() << "this machine grants port access; tests touch no real port";

    EXPECT_EQ(Library_Initial(), 0);
    EXPECT_EQ(GPIO_ReadGPI_1(), -1);
    EXPECT_EQ(MCU_GPIO_ReadPANIC_Status(), -1);
    EXPECT_EQ(GPIO_SetGPO_1(1), 0);
    // Nothing is read, so the function returns the 0 its byte started with.
    EXPECT_EQ(WDT_Clear_Timer(), 0);
    EXPECT_EQ(Power_On_Delay_Setting(1, 3), 0);
    EXPECT_EQ(Voltage_Get(), -1);
    EXPECT_EQ(Voltage_Get_Value(), -1);
    Library_Release();
}
