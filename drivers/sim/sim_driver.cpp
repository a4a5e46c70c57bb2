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
// QDX5100_SIM_TRACE=path appends every access to that file, one line each:
// "R 0x0ED2 0x005A" (port and byte read) or "W 0x0070 0x0048" (port and the
// value as passed). Only a regular file is written to.
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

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
    }

    bool Closed() const { return lost_write || lost_read; }

    ~Driver() { Tell(); }
};

Driver &The_Driver()
{
    static Driver driver;
    return driver;
}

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
    Driver &driver = The_Driver();
    driver.Tell();
    if (Is_Board_Port(port)) {
        Access_Board(driver, true, port,
                     [&](Board &board) { Write_Port(board, port, static_cast<Byte>(value & 0xFF), Now()); });
    }
    Trace(driver, 'W', port, value);
}

unsigned short Inp32(unsigned short port)
{
    Driver &driver = The_Driver();
    driver.Tell();
    Byte value = 0xFF;
    if (Is_Board_Port(port)) {
        Byte read = 0;
        if (Access_Board(driver, false, port, [&](Board &board) { read = Read_Port(board, port, Now()); }))
            value = read;
    }
    Trace(driver, 'R', port, value);
    return value;
}

int IsInpOutDriverOpen(void)
{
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
    Driver &driver = The_Driver();
    if (driver.fault.empty())
        return nullptr;
    driver.must_tell = false;
    driver.told = true;
    return driver.fault.c_str();
}

} // extern "C"
