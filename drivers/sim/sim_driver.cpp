// The port driver entries of the simulated board. Every access works on the
// board in the state file (board_file.h), so that all processes share one
// board. Ports that the board does not answer read 0xFF and ignore writes.
//
// IsInpOutDriverOpen answers 1 only when the state file can be read and a
// changed board could be stored. An access that cannot be stored or read is
// lost, and the driver is closed: reads give 0xFF and writes do nothing.
// After a lost write it stays closed for the rest of the process (the
// program has been told that the write was done, so nothing after it can be
// trusted) and IsInpOutDriverOpen answers 0. After a lost read it stays
// closed until IsInpOutDriverOpen finds the file usable again, so that a
// program that binds again (Library_Release, then any call) can wait out a
// board that was briefly unreadable. The file itself is left as it is, for
// the user to look at.
//
// Port_Driver_Fault says why: the last failed check, or the first lost
// access. A program that does not ask for it is told once on stderr, at its
// next call of the driver or when the driver is unloaded; one that asks
// tells its user itself.
//
// The board lock (port_driver.h): the accesses lock is the state file's own
// lock, held from Port_Driver_Lock to Port_Driver_Unlock, so that the
// accesses between make no lock calls of their own and read the file only
// once; the handshake lock is a second lock beside it. The threads of one
// process queue for each in the process first. A caller waits at most
// PORT_LOCK_WAIT_MS; then Port_Driver_Fault names the holder, until a lock
// is had again.
//
// QDX5100_SIM_TRACE=path appends every access to that file, one line each:
// "R 0x0ED2 0x005A" (port and byte read) or "W 0x0070 0x0048" (port and the
// value as passed). Only a regular file is written to.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "board_file.h"
#include "port_driver.h"
#include "wall_clock.h"

namespace {

using namespace qdx;
using namespace qdx::sim;

struct Driver {
    std::string chosen_by;             // the environment that chose `file`
    std::unique_ptr<Board_File> file;
    std::string fault;                 // "" while accesses reach the board
    bool lost_write = false;           // closed for the rest of the process
    bool lost_read = false;            // closed until the file is usable again
    bool must_tell = false;            // a fault the program has not asked for
    bool told = false;                 // at most one line on stderr
    bool trace_refused = false;
    bool busy = false;                 // `fault` says the board is busy

    void Tell()
    {
        if (must_tell && !told)
            std::fprintf(stderr, "qdx5100 simulated board: %s%s\n", fault.c_str(),
                         lost_write ? "; no more accesses of this process reach the board" : "");
        told = told || must_tell;
        must_tell = false;
    }

    void Set_Fault(std::string why)
    {
        if (fault != why)
            must_tell = true;
        fault = std::move(why);
        busy = false;
    }

    bool Closed() const { return lost_write || lost_read; }

    ~Driver() { Tell(); }
};

Driver &The_Driver()
{
    static Driver driver;
    return driver;
}

// Every entry works on the driver under this mutex; the board locks are
// held across entries and queue the process's threads on their own.
std::mutex entry_mutex;
std::timed_mutex thread_locks[PORT_LOCK_COUNT];

// The board file that the environment names now; the same object, with its
// open lock file, as long as the environment stays as it was.
Board_File &Current_File(Driver &driver)
{
    static std::string chosen_by; // kept: no allocation on every access
    const char *state = std::getenv("QDX5100_SIM_STATE");
    chosen_by.assign(state ? state : "");
    if (chosen_by.empty()) { // the default place
        for (const char *name : {"XDG_STATE_HOME", "HOME"}) {
            const char *value = std::getenv(name);
            chosen_by += '\n';
            chosen_by += value ? value : "";
        }
    }
    if (!driver.file || chosen_by != driver.chosen_by) {
        driver.file = std::make_unique<Board_File>(Board_File::From_Environment());
        driver.chosen_by = chosen_by;
    }
    return *driver.file;
}

std::string Port_Name(unsigned short port)
{
    char name[8];
    std::snprintf(name, sizeof name, "0x%04X", port);
    return name;
}

// Runs `change` on the board; false when the access was lost, which closes
// the driver.
template <typename Change>
bool Access_Board(Driver &driver, bool write, unsigned short port, Change &&change)
{
    if (driver.Closed())
        return false;
    std::string error;
    if (Current_File(driver).Access(change, error))
        return true;
    (write ? driver.lost_write : driver.lost_read) = true;
    const char *what = write ? "a write to" : "a read of";
    driver.Set_Fault(std::string("lost ") + what + " port " + Port_Name(port) + ": " + error);
    return false;
}

void Trace(Driver &driver, char kind, unsigned short port, unsigned short value)
{
    const char *path = std::getenv("QDX5100_SIM_TRACE");
    if (!path || !*path || driver.trace_refused)
        return;
    char line[32];
    std::snprintf(line, sizeof line, "%c 0x%04X 0x%04X\n", kind, port, value);
    std::string error;
    if (!os::Append_To_File(path, line, error)) {
        driver.trace_refused = true;
        std::fprintf(stderr, "qdx5100 simulated board: no trace: %s\n", error.c_str());
    }
}

} // namespace

extern "C" {

void Out32(unsigned short port, unsigned short value)
{
    Port_Driver_Write(port, static_cast<unsigned char>(value & 0xFF));
}

unsigned short Inp32(unsigned short port)
{
    unsigned char byte = 0xFF;
    Port_Driver_Read(port, &byte);
    return byte;
}

int Port_Driver_Write(unsigned short port, unsigned char byte)
{
    const std::lock_guard<std::mutex> guard(entry_mutex);
    Driver &driver = The_Driver();
    driver.Tell();
    bool done = true;
    if (Is_Board_Port(port))
        done = Access_Board(driver, true, port, [&](Board &board) { Write_Port(board, port, byte, Now()); });
    Trace(driver, 'W', port, byte);
    return done ? 1 : 0;
}

int Port_Driver_Read(unsigned short port, unsigned char *byte)
{
    const std::lock_guard<std::mutex> guard(entry_mutex);
    Driver &driver = The_Driver();
    driver.Tell();
    Byte value = 0xFF;
    bool done = true;
    if (Is_Board_Port(port)) {
        Byte read = 0;
        done = Access_Board(driver, false, port, [&](Board &board) { read = Read_Port(board, port, Now()); });
        if (done)
            value = read;
    }
    Trace(driver, 'R', port, value);
    *byte = value;
    return done ? 1 : 0;
}

int Port_Driver_Lock(int lock)
{
    if (lock < 0 || lock >= PORT_LOCK_COUNT)
        return 0;
    using Clock = std::chrono::steady_clock;
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(PORT_LOCK_WAIT_MS);
    std::string holder = "another thread of this process";
    if (thread_locks[lock].try_lock_until(deadline)) {
        auto pause = std::chrono::microseconds(100);
        for (;;) {
            {
                const std::lock_guard<std::mutex> guard(entry_mutex);
                Driver &driver = The_Driver();
                driver.Tell();
                std::string error;
                if (driver.Closed())
                    return thread_locks[lock].unlock(), 0;
                Board_File &file = Current_File(driver);
                const os::Lock_Result result =
                    lock == PORT_LOCK_ACCESSES ? file.Hold(error) : file.Hold_Handshake(error);
                if (result == os::Lock_Result::Locked) {
                    if (driver.busy) {
                        driver.fault.clear();
                        driver.busy = false;
                        driver.must_tell = false;
                    }
                    return 1;
                }
                if (result == os::Lock_Result::Failed) {
                    driver.Set_Fault(error);
                    break;
                }
                holder = error;
            }
            if (Clock::now() >= deadline) {
                const std::lock_guard<std::mutex> guard(entry_mutex);
                Driver &driver = The_Driver();
                if (driver.file)
                    driver.file->Stop_Waiting(lock == PORT_LOCK_HANDSHAKE);
                driver.Set_Fault(std::string(PORT_LOCK_BUSY) + ": " + holder + " holds its lock");
                driver.busy = true;
                break;
            }
            std::this_thread::sleep_for(pause);
            pause = std::min(pause * 2, std::chrono::microseconds(1000));
        }
        thread_locks[lock].unlock();
        return 0;
    }
    const std::lock_guard<std::mutex> guard(entry_mutex);
    Driver &driver = The_Driver();
    driver.Set_Fault(std::string(PORT_LOCK_BUSY) + ": " + holder + " holds its lock");
    driver.busy = true;
    return 0;
}

void Port_Driver_Unlock(int lock)
{
    if (lock < 0 || lock >= PORT_LOCK_COUNT)
        return;
    {
        const std::lock_guard<std::mutex> guard(entry_mutex);
        Driver &driver = The_Driver();
        if (driver.file)
            lock == PORT_LOCK_ACCESSES ? driver.file->Release() : driver.file->Release_Handshake();
    }
    thread_locks[lock].unlock();
}

int IsInpOutDriverOpen(void)
{
    const std::lock_guard<std::mutex> guard(entry_mutex);
    Driver &driver = The_Driver();
    driver.Tell();
    if (driver.lost_write)
        return 0;
    std::string error;
    if (!Current_File(driver).Check(error)) {
        driver.Set_Fault(error);
        return 0;
    }
    driver.lost_read = false;
    driver.fault.clear();
    driver.must_tell = false;
    return 1;
}

int IsXP64Bit(void)
{
    return sizeof(void *) == 8;
}

const char *Port_Driver_Fault(void)
{
    const std::lock_guard<std::mutex> guard(entry_mutex);
    Driver &driver = The_Driver();
    if (driver.fault.empty())
        return nullptr;
    driver.must_tell = false;
    driver.told = true;
    return driver.fault.c_str();
}

} // extern "C"
