/*
 * Simulates the port driver in memory: one Board, guarded by board_mutex, holds the port and CMOS
 * bytes, the driver's state and the trace. Out32 and Inp32 record each access, and a write to the
 * CMOS index port picks the byte that the data port then reaches. The checked accesses are built
 * on these two, and the locks add records of their own. board_mutex is not recursive, so code that
 * holds it must not call the exported functions that take it.
 */
#include "recording_driver.h"

#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "register_map.h"

namespace {

struct Board {
    std::array<unsigned char, 0x10000> ports{};
    std::array<unsigned char, 128> cmos{};
    unsigned char cmos_index = 0;
    int open = 1;
    int open_queries = 0;
    unsigned short noise = 0;
    Recording_Write_Hook hook = nullptr;
    std::vector<Recorded_Access> trace;
    int lock_free = 1;
    unsigned short failing_port = 0;
    // One mask for the whole board, not per thread: a record also shows locks held by other
    // threads.
    unsigned locks = 0; // held now
};

std::mutex board_mutex;
#ifdef QDX_RECORDING_WITH_LOCK
std::mutex lock_mutexes[PORT_LOCK_COUNT];
#endif

long long Now_Ns()
{
    using namespace std::chrono;
    return duration_cast<nanoseconds>(steady_clock::now().time_since_epoch()).count();
}

// Numbers may be hexadecimal, decimal or octal, and text that is no number counts as 0. Addresses
// wrap, so cmos:0xC8=8 sets CMOS byte 0x48. An item without '=' is skipped.
void Apply_Preset(Board &board, const char *list)
{
    std::string items = list;
    size_t start = 0;
    while (start < items.size()) {
        size_t end = items.find(',', start);
        if (end == std::string::npos)
            end = items.size();
        std::string item = items.substr(start, end - start);
        const bool is_cmos = item.rfind("cmos:", 0) == 0;
        if (is_cmos)
            item.erase(0, 5);
        const size_t eq = item.find('=');
        if (eq != std::string::npos) {
            const unsigned long where = std::strtoul(item.substr(0, eq).c_str(), nullptr, 0);
            const unsigned long value = std::strtoul(item.substr(eq + 1).c_str(), nullptr, 0);
            if (is_cmos)
                board.cmos[where & 0x7F] = static_cast<unsigned char>(value);
            else
                board.ports[where & 0xFFFF] = static_cast<unsigned char>(value);
        }
        // After the last item end is the length of the list, so start moves past it and the loop
        // stops.
        start = end + 1;
    }
}

Board Fresh_Board()
{
    Board board;
    if (const char *preset = std::getenv("QDX_RECORDING_PRESET"))
        Apply_Preset(board, preset);
    // Only the exact text "1" closes the driver.
    if (const char *closed = std::getenv("QDX_RECORDING_CLOSED"))
        board.open = std::strcmp(closed, "1") != 0;
    return board;
}

Board &The_Board()
{
    // Built on first use, so the environment has to be set before the first call that reaches the
    // board.
    static Board board = Fresh_Board();
    return board;
}

// The caller must hold board_mutex. The file is opened and closed for each record, so lines
// already written survive if the process ends abruptly.
void Record(Board &board, char kind, unsigned short port, unsigned short value)
{
    board.trace.push_back({kind, port, value, Now_Ns(), board.locks});
    if (const char *path = std::getenv("QDX_RECORDING_TRACE")) {
        if (FILE *file = std::fopen(path, "a")) {
            std::fprintf(file, "%c 0x%04X 0x%04X\n", kind, port, value);
            std::fclose(file);
        }
    }
}

} // namespace

extern "C" {

#ifndef QDX_RECORDING_WITHOUT_OUT32
void Out32(unsigned short port, unsigned short value)
{
    Recording_Write_Hook hook = nullptr;
    {
        std::lock_guard<std::mutex> lock(board_mutex);
        Board &board = The_Board();
        Record(board, 'W', port, value);
        const auto byte = static_cast<unsigned char>(value & 0xFF);
        // Only seven bits select a CMOS byte: writing 0xC8 selects 0x48. The trace keeps the full
        // value passed in.
        if (port == qdx::CMOS_INDEX_PORT)
            board.cmos_index = byte & 0x7F;
        else if (port == qdx::CMOS_DATA_PORT)
            board.cmos[board.cmos_index] = byte;
        board.ports[port] = byte;
        hook = board.hook;
    }
    // Called after board_mutex is released, so a hook can itself use the ports or the Recording
    // functions without a deadlock.
    if (hook)
        hook(port, value);
}
#endif

#ifndef QDX_RECORDING_WITHOUT_INP32
unsigned short Inp32(unsigned short port)
{
    std::lock_guard<std::mutex> lock(board_mutex);
    Board &board = The_Board();
    const unsigned char byte =
        port == qdx::CMOS_DATA_PORT ? board.cmos[board.cmos_index] : board.ports[port];
    // Recorded without the noise, so traces can be compared with plain bytes.
    Record(board, 'R', port, byte);
    return static_cast<unsigned short>(board.noise | byte);
}
#endif

#ifndef QDX_RECORDING_WITHOUT_OPEN
int IsInpOutDriverOpen(void)
{
    std::lock_guard<std::mutex> lock(board_mutex);
    Board &board = The_Board();
    ++board.open_queries;
    return board.open;
}
#endif

int IsXP64Bit(void)
{
    return 1;
}

void Recording_Reset(void)
{
    std::lock_guard<std::mutex> lock(board_mutex);
    // The environment's preset and closed state are not applied again. The lock mask is cleared
    // but the mutexes are not, so no lock should be held here.
    The_Board() = Board{};
}

void Recording_Set_Port(unsigned short port, unsigned char value)
{
    std::lock_guard<std::mutex> lock(board_mutex);
    The_Board().ports[port] = value;
}

unsigned char Recording_Get_Port(unsigned short port)
{
    std::lock_guard<std::mutex> lock(board_mutex);
    return The_Board().ports[port];
}

void Recording_Set_Cmos(unsigned char index, unsigned char value)
{
    std::lock_guard<std::mutex> lock(board_mutex);
    The_Board().cmos[index & 0x7F] = value;
}

unsigned char Recording_Get_Cmos(unsigned char index)
{
    std::lock_guard<std::mutex> lock(board_mutex);
    return The_Board().cmos[index & 0x7F];
}

void Recording_Set_Driver_Open(int open)
{
    std::lock_guard<std::mutex> lock(board_mutex);
    The_Board().open = open;
}

int Recording_Open_Queries(void)
{
    std::lock_guard<std::mutex> lock(board_mutex);
    return The_Board().open_queries;
}

void Recording_Set_Read_Noise(unsigned short upper_bits)
{
    std::lock_guard<std::mutex> lock(board_mutex);
    // The low byte is dropped so that noise cannot alter the data: 0xC3FF becomes 0xC300.
    The_Board().noise = static_cast<unsigned short>(upper_bits & 0xFF00);
}

void Recording_Set_Write_Hook(Recording_Write_Hook hook)
{
    std::lock_guard<std::mutex> lock(board_mutex);
    The_Board().hook = hook;
}

size_t Recording_Trace_Size(void)
{
    std::lock_guard<std::mutex> lock(board_mutex);
    return The_Board().trace.size();
}

Recorded_Access Recording_Trace_At(size_t i)
{
    std::lock_guard<std::mutex> lock(board_mutex);
    const auto &trace = The_Board().trace;
    // Past the end, a record of kind 0 comes back, which no real access has.
    return i < trace.size() ? trace[i] : Recorded_Access{0, 0, 0, 0, 0};
}

void Recording_Set_Lock_Free(int free)
{
    std::lock_guard<std::mutex> lock(board_mutex);
    The_Board().lock_free = free;
}

void Recording_Set_Failing_Port(unsigned short port)
{
    std::lock_guard<std::mutex> lock(board_mutex);
    The_Board().failing_port = port;
}

#ifdef QDX_RECORDING_WITH_LOCK
int Port_Driver_Lock(int lock)
{
    if (lock < 0 || lock >= PORT_LOCK_COUNT)
        return 0;
    {
        std::lock_guard<std::mutex> guard(board_mutex);
        if (!The_Board().lock_free)
            return 0;
    }
    // Waits without holding board_mutex; otherwise the holder could not get through
    // Port_Driver_Unlock and both would hang.
    lock_mutexes[lock].lock();
    std::lock_guard<std::mutex> guard(board_mutex);
    Board &board = The_Board();
    board.locks |= 1u << lock;
    Record(board, 'L', 0, static_cast<unsigned short>(lock));
    return 1;
}

// The record is made before the mutex is released, so the next owner's 'L' cannot come ahead of
// this 'U'. The number is not range-checked; pass only a lock that was obtained.
void Port_Driver_Unlock(int lock)
{
    {
        std::lock_guard<std::mutex> guard(board_mutex);
        Board &board = The_Board();
        board.locks &= ~(1u << lock);
        Record(board, 'U', 0, static_cast<unsigned short>(lock));
    }
    lock_mutexes[lock].unlock();
}

// A failing port leaves *byte and the trace untouched. The inner block ends before Inp32 because
// that takes board_mutex again.
int Port_Driver_Read(unsigned short port, unsigned char *byte)
{
    {
        std::lock_guard<std::mutex> guard(board_mutex);
        if (The_Board().failing_port == port)
            return 0;
    }
    *byte = static_cast<unsigned char>(Inp32(port) & 0xFF);
    return 1;
}

int Port_Driver_Write(unsigned short port, unsigned char byte)
{
    {
        std::lock_guard<std::mutex> guard(board_mutex);
        if (The_Board().failing_port == port)
            return 0;
    }
    Out32(port, byte);
    return 1;
}
#endif

// Contents, hook and the count of open queries stay, unlike after a reset.
void Recording_Clear_Trace(void)
{
    std::lock_guard<std::mutex> lock(board_mutex);
    The_Board().trace.clear();
}

} // extern "C"
