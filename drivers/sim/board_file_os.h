// What the state file needs from the operating system: one implementation
// for POSIX (board_file_posix.cpp), one for Windows (board_file_win32.cpp).
// Paths are UTF-8. Errors come back as whole messages, e.g.
// "cannot open the lock file /tmp/board.state.lock: Permission denied".
#ifndef QDX5100_SIM_BOARD_FILE_OS_H
#define QDX5100_SIM_BOARD_FILE_OS_H

#include <cstddef>
#include <memory>
#include <string>

namespace qdx::sim::os {

// The variable's value, empty when it is not set.
std::string Environment(const char *name);

// Where the board is kept unless QDX5100_SIM_STATE names a file.
std::string Default_State_Path();

// Appends `line` to the regular file `path`, created when missing; a link
// is not followed.
bool Append_To_File(const std::string &path, const std::string &line, std::string &error);

enum class Read { Done, Missing, Failed };
enum class Lock_Result { Locked, No_Lock_File, Busy, Failed };

// The state file of one board, its folder and its lock file
// "<state>.lock", kept open from the first access on, so that an access
// makes only the system calls it needs. A child process after fork opens
// its own: a lock shared with the parent would lock nothing.
//
// Only regular files are used, and no link is followed but the state path's
// own, which is resolved once: a link and its target are one board with one
// lock. Nothing is created in /dev. New files get the mode 0666 less the
// umask, so a group can share a board in a group folder.
class State_File {
public:
    State_File(std::string path, bool make_folders);
    ~State_File();
    State_File(const State_File &) = delete;
    State_File &operator=(const State_File &) = delete;

    // Waits for the exclusive lock of the board; Unlock gives it up. Without
    // `may_create` a missing lock file is not created but reported. Without
    // `wait`, Busy when another process holds it or waits for it first; the
    // caller then keeps its place in the queue until it has the lock or
    // calls Stop_Waiting.
    Lock_Result Lock(bool may_create, std::string &error, bool wait = true);
    void Unlock();

    // The lock of the board's commit handshakes and measurements, held
    // across their wait, "<state>.handshake.lock" (on Windows a named mutex
    // of the same name): Busy, without waiting, when another process holds
    // it (after waiting 2 ms on Windows). Taken only while the board's lock
    // is not held by this thread. Queued as the board's lock without `wait`.
    Lock_Result Lock_Handshake(std::string &error);
    void Unlock_Handshake();

    // Gives up the place in the queue of a lock not had.
    void Stop_Waiting(bool handshake);

    // Who holds the board's lock or the handshake lock, e.g. "process 4711
    // (qdx5100-io)", or "another process" where the system does not tell.
    std::string Holder(bool handshake);

    // Under the lock, or before the lock file exists: the whole state file, which must be a regular file of
    // at most `limit` bytes.
    Read Read_State(std::size_t limit, std::string &text, std::string &error);

    // Under the lock: puts `text` in place of the state file in one step
    // through a new temporary file beside it; with `flush` the file and the
    // folder are on the disk before it returns. Refuses a state file that is
    // write-protected. On failure the state file is left as it was.
    bool Replace(const std::string &text, bool flush, std::string &error);

    // Under the lock: whether Replace could store `text` now (the state file
    // may be changed, the folder takes a new file with room for the text),
    // without changing the state file.
    bool Check_Writable(const std::string &text, std::string &error);

private:
    struct Handles;
    std::unique_ptr<Handles> handles_;
};

} // namespace qdx::sim::os

#endif
