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
};

std::mutex board_mutex;

long long Now_Ns()
{
    using namespace std::chrono;
    return duration_cast<nanoseconds>(steady_clock::now().time_since_epoch()).count();
}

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
        start = end + 1;
    }
}

Board Fresh_Board()
{
    Board board;
    if (const char *preset = std::getenv("QDX_RECORDING_PRESET"))
        Apply_Preset(board, preset);
    if (const char *closed = std::getenv("QDX_RECORDING_CLOSED"))
        board.open = std::strcmp(closed, "1") != 0;
    return board;
}

Board &The_Board()
{
    static Board board = Fresh_Board();
    return board;
}

void Record(Board &board, char kind, unsigned short port, unsigned short value)
{
    board.trace.push_back({kind, port, value, Now_Ns()});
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
        if (port == qdx::CMOS_INDEX_PORT)
            board.cmos_index = byte & 0x7F;
        else if (port == qdx::CMOS_DATA_PORT)
            board.cmos[board.cmos_index] = byte;
        board.ports[port] = byte;
        hook = board.hook;
    }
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
    return i < trace.size() ? trace[i] : Recorded_Access{0, 0, 0, 0};
}

void Recording_Clear_Trace(void)
{
    std::lock_guard<std::mutex> lock(board_mutex);
    The_Board().trace.clear();
}

} // extern "C"
