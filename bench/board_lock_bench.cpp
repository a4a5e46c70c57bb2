// What the board lock adds to an export, uncontended: the hardware driver's
// lock and unlock (its lock files under a folder of the benchmark's own),
// beside one port access of the real board (about 1 us) and the export's
// own cost in the library (export_cost_bench). The lock holds a sequence of
// accesses, so it is paid once per export, not per access.
//
//   bench/board_lock_bench --benchmark_repetitions=9 --benchmark_report_aggregates_only=true
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/file.h>
#include <time.h>
#include <unistd.h>

#include <filesystem>
#include <stdexcept>
#include <string>

#include "file_lock.h"
#include "port_access.h"

namespace {

using namespace qdx;
using namespace qdx::hw;

// A backend whose lock folder is a new temporary folder; no port is reached.
class Lock_Folder {
public:
    Lock_Folder()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "qdx5100-lock-bench-XXXXXX").string();
        if (!mkdtemp(pattern.data()))
            throw std::runtime_error("cannot make a folder");
        folder_ = pattern;
        backend_ = SYSTEM_PORTS;
        backend_.lock_folder = folder_.c_str();
    }
    ~Lock_Folder() { std::filesystem::remove_all(folder_); }
    const std::string &Path() const { return folder_; }
    const Port_Backend &Backend() const { return backend_; }

private:
    std::string folder_;
    Port_Backend backend_{};
};

// The floor: the two system calls of any lock file, on the same machine.
void Flock_Pair(benchmark::State &state)
{
    Lock_Folder folder;
    const int fd = open((folder.Path() + "/floor.lock").c_str(), O_RDONLY | O_CREAT | O_CLOEXEC, 0600);
    for (auto _ : state) {
        flock(fd, LOCK_EX | LOCK_NB);
        flock(fd, LOCK_UN);
    }
    close(fd);
}

// A lone export: the lock was given up long ago (a program that calls now
// and then: the metrics timer, a script).
void Hw_Lock_Lone(benchmark::State &state)
{
    Lock_Folder folder;
    Port_Access ports(folder.Backend());
    for (auto _ : state) {
        state.PauseTiming();
        timespec gap{0, (FILE_LOCK_AGAIN_US + 100) * 1000L};
        nanosleep(&gap, nullptr);
        state.ResumeTiming();
        if (!ports.Lock(PORT_LOCK_ACCESSES))
            state.SkipWithError(ports.Fault());
        ports.Unlock(PORT_LOCK_ACCESSES);
    }
}

// Exports back to back: each asks again at once, and queues.
void Hw_Lock_Accesses(benchmark::State &state)
{
    Lock_Folder folder;
    Port_Access ports(folder.Backend());
    for (auto _ : state) {
        if (!ports.Lock(PORT_LOCK_ACCESSES))
            state.SkipWithError(ports.Fault());
        ports.Unlock(PORT_LOCK_ACCESSES);
    }
}

// A commit or a measurement takes both.
void Hw_Lock_Both(benchmark::State &state)
{
    Lock_Folder folder;
    Port_Access ports(folder.Backend());
    for (auto _ : state) {
        if (!ports.Lock(PORT_LOCK_HANDSHAKE) || !ports.Lock(PORT_LOCK_ACCESSES))
            state.SkipWithError(ports.Fault());
        ports.Unlock(PORT_LOCK_ACCESSES);
        ports.Unlock(PORT_LOCK_HANDSHAKE);
    }
}

} // namespace

BENCHMARK(Flock_Pair);
BENCHMARK(Hw_Lock_Lone)->Iterations(1000);
BENCHMARK(Hw_Lock_Accesses);
BENCHMARK(Hw_Lock_Both);

BENCHMARK_MAIN();
