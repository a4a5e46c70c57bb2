// What one access of the simulated board costs, beside its floors, in one
// run so that they share the machine's state:
//
//   Design_Floor      what any shared board file needs: lock, read the small
//                     file, unlock (and, for a write, put a new file in place)
//   Same_Calls_Floor  the very system calls the simulator makes, with no
//                     work between them
//   Simulator         Board_File::Access, as the driver runs it
//   Driver            the driver's Inp32 / Out32 entries, loaded as programs
//                     load them
//   Driver_Update     a read-modify-write of a register as the library makes
//                     it: Unlocked with a driver of its own lock per access (as
//                     a driver without the board lock), Held under the board
//                     lock, which holds the file's lock once for both
//
// Compare CPU times (they include the time in the kernel), medians of the
// repetitions:
//
//   bench/sim_access_bench --benchmark_repetitions=9 --benchmark_report_aggregates_only=true
#include <benchmark/benchmark.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>

#include "board_file.h"
#include "port_driver.h"
#include "state_text.h"

namespace {

using namespace qdx;
using namespace qdx::sim;

// A folder with a board state and its lock file, removed at the end.
class Board_Folder {
public:
    Board_Folder()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "qdx5100-bench-XXXXXX").string();
        if (!mkdtemp(pattern.data()))
            throw std::runtime_error("cannot make a folder");
        folder_ = pattern;
        std::string error;
        if (!Board_File(State()).Reset(false, error))
            throw std::runtime_error(error);
    }
    ~Board_Folder() { std::filesystem::remove_all(folder_); }

    const std::string &Folder() const { return folder_; }
    std::string State() const { return folder_ + "/board.state"; }

private:
    std::string folder_;
};

// The floors keep the folder and the lock file open, as the simulator does.
struct Floor_Files {
    explicit Floor_Files(const Board_Folder &board)
        : folder(open(board.Folder().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)),
          lock(openat(folder, "board.state.lock", O_RDONLY | O_CLOEXEC))
    {
    }
    ~Floor_Files()
    {
        close(lock);
        close(folder);
    }
    int folder;
    int lock;
    char text[2048];
};

ssize_t Read_State(Floor_Files &files)
{
    const int fd = openat(files.folder, "board.state", O_RDONLY | O_CLOEXEC);
    const ssize_t size = read(fd, files.text, sizeof files.text);
    close(fd);
    return size;
}

// The simulator's calls for reading the state: the open that follows no
// link and does not block, and the fstat that checks the kind and size.
ssize_t Read_State_Checked(Floor_Files &files)
{
    const int fd = openat(files.folder, "board.state", O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    struct stat about {};
    fstat(fd, &about);
    const ssize_t size = read(fd, files.text, static_cast<size_t>(about.st_size));
    close(fd);
    return size;
}

void Write_State(Floor_Files &files, ssize_t size)
{
    const int fd = openat(files.folder, "board.state.new", O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    benchmark::DoNotOptimize(write(fd, files.text, static_cast<size_t>(size)));
    close(fd);
    renameat(files.folder, "board.state.new", files.folder, "board.state");
}

void Design_Floor_Read(benchmark::State &state)
{
    Board_Folder board;
    Floor_Files files(board);
    for (auto _ : state) {
        flock(files.lock, LOCK_EX);
        benchmark::DoNotOptimize(Read_State(files));
        flock(files.lock, LOCK_UN);
    }
}

void Same_Calls_Floor_Read(benchmark::State &state)
{
    Board_Folder board;
    Floor_Files files(board);
    for (auto _ : state) {
        flock(files.lock, LOCK_EX);
        benchmark::DoNotOptimize(Read_State_Checked(files));
        flock(files.lock, LOCK_UN);
    }
}

void Simulator_Read(benchmark::State &state)
{
    Board_Folder board;
    Board_File file(board.State());
    std::string error;
    Byte value = 0;
    for (auto _ : state) {
        if (!file.Access([&](Board &b) { value = Read_Port(b, REG_GPI, 0); }, error))
            state.SkipWithError(error.c_str());
        benchmark::DoNotOptimize(value);
    }
}

void Design_Floor_Write(benchmark::State &state)
{
    Board_Folder board;
    Floor_Files files(board);
    for (auto _ : state) {
        flock(files.lock, LOCK_EX);
        Write_State(files, Read_State(files));
        flock(files.lock, LOCK_UN);
    }
}

void Same_Calls_Floor_Write(benchmark::State &state)
{
    Board_Folder board;
    Floor_Files files(board);
    for (auto _ : state) {
        flock(files.lock, LOCK_EX);
        Write_State(files, Read_State_Checked(files));
        flock(files.lock, LOCK_UN);
    }
}

// A register change alone: no flush, as for every register write.
void Simulator_Write(benchmark::State &state)
{
    Board_Folder board;
    Board_File file(board.State());
    std::string error;
    Byte level = 0;
    for (auto _ : state) {
        level ^= 1;
        if (!file.Access([&](Board &b) { Write_Port(b, REG_GPO, level, 0); }, error))
            state.SkipWithError(error.c_str());
    }
}

// The driver as the library loads it, on a board named by QDX5100_SIM_STATE.
class Loaded_Driver {
public:
    explicit Loaded_Driver(const Board_Folder &board)
    {
        setenv("QDX5100_SIM_STATE", board.State().c_str(), 1);
        unsetenv("QDX5100_SIM_TRACE");
        module_ = dlopen(SIM_DRIVER, RTLD_NOW | RTLD_LOCAL);
        if (!module_)
            throw std::runtime_error(dlerror());
        inp32 = reinterpret_cast<Inp32_Entry>(dlsym(module_, "Inp32"));
        out32 = reinterpret_cast<Out32_Entry>(dlsym(module_, "Out32"));
        lock = reinterpret_cast<Port_Driver_Lock_Entry>(dlsym(module_, "Port_Driver_Lock"));
        unlock = reinterpret_cast<Port_Driver_Unlock_Entry>(dlsym(module_, "Port_Driver_Unlock"));
        const auto is_open = reinterpret_cast<IsInpOutDriverOpen_Entry>(dlsym(module_, "IsInpOutDriverOpen"));
        if (!inp32 || !out32 || !lock || !unlock || !is_open || is_open() != 1)
            throw std::runtime_error("the simulated board's driver does not open");
    }
    ~Loaded_Driver() { dlclose(module_); }

    Inp32_Entry inp32 = nullptr;
    Out32_Entry out32 = nullptr;
    Port_Driver_Lock_Entry lock = nullptr;
    Port_Driver_Unlock_Entry unlock = nullptr;

private:
    void *module_ = nullptr;
};

void Driver_Read(benchmark::State &state)
{
    Board_Folder board;
    Loaded_Driver driver(board);
    for (auto _ : state)
        benchmark::DoNotOptimize(driver.inp32(REG_GPI));
}

void Driver_Write(benchmark::State &state)
{
    Board_Folder board;
    Loaded_Driver driver(board);
    unsigned short level = 0;
    for (auto _ : state)
        driver.out32(REG_GPO, level ^= 1);
}

void Driver_Update_Unlocked(benchmark::State &state)
{
    Board_Folder board;
    Loaded_Driver driver(board);
    for (auto _ : state)
        driver.out32(REG_GPO, driver.inp32(REG_GPO) ^ 1);
}

void Driver_Update_Held(benchmark::State &state)
{
    Board_Folder board;
    Loaded_Driver driver(board);
    for (auto _ : state) {
        if (driver.lock(PORT_LOCK_ACCESSES) != 1)
            state.SkipWithError("the board lock was not had");
        driver.out32(REG_GPO, driver.inp32(REG_GPO) ^ 1);
        driver.unlock(PORT_LOCK_ACCESSES);
    }
}

// Parsing and formatting alone: the simulator's own work in an access.
void Parse_State_Text(benchmark::State &state)
{
    const std::string text = Format_State(Fresh_Board());
    Board board;
    std::string error;
    for (auto _ : state)
        benchmark::DoNotOptimize(Parse_State(text, board, error));
}

void Format_State_Text(benchmark::State &state)
{
    const Board board = Fresh_Board();
    std::string text;
    for (auto _ : state) {
        Format_State(board, text);
        benchmark::DoNotOptimize(text.data());
    }
}

BENCHMARK(Design_Floor_Read);
BENCHMARK(Same_Calls_Floor_Read);
BENCHMARK(Simulator_Read);
BENCHMARK(Driver_Read);
BENCHMARK(Design_Floor_Write);
BENCHMARK(Same_Calls_Floor_Write);
BENCHMARK(Simulator_Write);
BENCHMARK(Driver_Write);
BENCHMARK(Driver_Update_Unlocked);
BENCHMARK(Driver_Update_Held);
BENCHMARK(Parse_State_Text);
BENCHMARK(Format_State_Text);

} // namespace

BENCHMARK_MAIN();
