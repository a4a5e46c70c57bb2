// What the state file needs from the operating system: one implementation
// for POSIX (board_file_posix.cpp), one for Windows (board_file_win32.cpp).
// Paths are UTF-8. Errors come back as whole messages, e.g.
// "cannot open /tmp/board.state.lock: Permission denied".
#ifndef QDX5100_SIM_BOARD_FILE_OS_H
#define QDX5100_SIM_BOARD_FILE_OS_H

#include <cstddef>
#include <cstdint>
#include <string>

namespace qdx::sim::os {

// An open file: a descriptor, or a HANDLE on Windows. NO_FILE is none on both.
using File = std::intptr_t;
constexpr File NO_FILE = -1;

// The variable's value, empty when it is not set.
std::string Environment(const char *name);

// Where the board is kept unless QDX5100_SIM_STATE names a file.
std::string Default_State_Path();

// Opens `path`, creating the file (and, with `make_folders`, the folders
// leading to it), and waits for an exclusive lock on it. NO_FILE on failure.
File Lock_File(const std::string &path, bool make_folders, std::string &error);

// Gives up the lock and closes the file.
void Unlock_File(File file);

enum class Read { Done, Missing, Failed };

// The whole of the regular file `path`, which must not be bigger than `limit`.
Read Read_File(const std::string &path, std::size_t limit, std::string &text, std::string &error);

// Writes `text` to "<path>.tmp", flushes it to the disk if `flush`, and puts
// it in place of `path` in one step. On failure removes "<path>.tmp" and
// leaves `path` as it was.
bool Replace_File(const std::string &path, const std::string &text, bool flush, std::string &error);

} // namespace qdx::sim::os

#endif
