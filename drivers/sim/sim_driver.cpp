// The port driver entries of the simulated board. Every access works on the
// board in the state file (board_file.h), so that all processes share one
// board. Ports that the board does not answer read 0xFF and ignore writes.
//
// A state file that cannot be used (unreadable, damaged, not writable) closes
// the driver: IsInpOutDriverOpen answers 0, reads give 0xFF, writes are lost,
// and the first failure is told once on stderr. The file itself is left as it
// is, for the user to look at or to reset with qdx5100-sim.
//
// QDX5100_SIM_TRACE=path appends every access to that file, one line each:
// "R 0x0ED2 0x005A" (port and byte read) or "W 0x0070 0x0048" (port and the
// value as passed).
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "board_file.h"
#include "port_driver.h"
#include "wall_clock.h"

namespace {

using namespace qdx;
using namespace qdx::sim;

void Trace(char kind, unsigned short port, unsigned short value)
{
    const char *path = std::getenv("QDX5100_SIM_TRACE");
    if (!path || !*path)
        return;
    if (FILE *file = std::fopen(path, "a")) {
        std::fprintf(file, "%c 0x%04X 0x%04X\n", kind, port, value);
        std::fclose(file);
    }
}

// The program sees only closed-driver results; say once why.
void Report(const std::string &error)
{
    static std::atomic<bool> reported{false};
    if (!reported.exchange(true))
        std::fprintf(stderr, "qdx5100 simulated board: %s\n", error.c_str());
}

template <typename Change> bool Access_Board(Change &&change)
{
    std::string error;
    if (Board_File::From_Environment().Access(change, error))
        return true;
    Report(error);
    return false;
}

} // namespace

extern "C" {

void Out32(unsigned short port, unsigned short value)
{
    if (Is_Board_Port(port))
        Access_Board([&](Board &board) { Write_Port(board, port, static_cast<Byte>(value & 0xFF), Now()); });
    Trace('W', port, value);
}

unsigned short Inp32(unsigned short port)
{
    Byte value = 0xFF;
    if (Is_Board_Port(port)) {
        Byte read = 0;
        if (Access_Board([&](Board &board) { read = Read_Port(board, port, Now()); }))
            value = read;
    }
    Trace('R', port, value);
    return value;
}

int IsInpOutDriverOpen(void)
{
    return Access_Board([](Board &) {}) ? 1 : 0;
}

int IsXP64Bit(void)
{
    return sizeof(void *) == 8;
}

} // extern "C"
