// The state file that holds the simulated board between accesses, so that
// every process using the board sees the same one, as they would the real
// board.
//
// Each access locks "<state>.lock" beside the file, reads the board, applies
// the change and, only if the board changed, writes it to a new temporary
// file beside it and renames that over the state file. A program that dies
// mid-access thus leaves either the old or the new board, never a part of
// one. A change of the CMOS bytes or of the commit state is also flushed to
// disk with its folder, like the board's battery-backed memory; live
// registers may be lost if the machine itself crashes, as at a power-off.
//
// Only a file that holds a board state is ever replaced: text of another
// kind, a damaged state, a write-protected file, a FIFO, a device or a
// folder are refused with a message, and left as they are. The lock file and
// the folder stay open between accesses (board_file_os.h).
#ifndef QDX5100_SIM_BOARD_FILE_H
#define QDX5100_SIM_BOARD_FILE_H

#include <memory>
#include <string>

#include "board_file_os.h"
#include "sim_board.h"

namespace qdx::sim {

class Board_File {
public:
    // The file named by QDX5100_SIM_STATE; without it
    // $XDG_STATE_HOME/qdx5100-sim/board.state, and without that
    // ~/.local/state/qdx5100-sim/board.state; on Windows
    // %LOCALAPPDATA%\qdx5100-sim\board.state. Only the default folder is
    // created when missing.
    static Board_File From_Environment();

    // `path` is UTF-8.
    explicit Board_File(std::string path, bool create_folder = false);

    // As it was given.
    const std::string &path() const { return path_; }

    // One access: `change(board)` on the board under the lock. A missing file
    // stands for a fresh board and is created. False with a message when the
    // file cannot be locked, read, understood or written; the file is then
    // left as it was and `change` may not have run.
    template <typename Change> bool Access(Change &&change, std::string &error);

    // An access that changes nothing but fails, as a changing one would,
    // when the board could not be stored.
    bool Check(std::string &error);

    // Takes the board's lock for a sequence of accesses, without waiting:
    // until Release, Access and Check use the held lock, and the board as
    // this process last read or wrote it (no one else can change it
    // meanwhile). Busy when another process holds it, then `error` names
    // the holder.
    os::Lock_Result Hold(std::string &error);
    void Release();

    // The handshake lock (board_file_os.h), without waiting; Busy names the
    // holder in `error`.
    os::Lock_Result Hold_Handshake(std::string &error);
    void Release_Handshake();

    // Gives up waiting for the board's lock or the handshake lock.
    void Stop_Waiting(bool handshake) { file_->Stop_Waiting(handshake); }

    // Puts a fresh board in place of a missing file or of a board state.
    // With `force` also in place of a damaged state; never in place of
    // anything else.
    bool Reset(bool force, std::string &error);

private:
    class Lock;

    bool Take_Lock(bool damaged_too, std::string &error);
    bool Is_Damaged_State();
    bool Load(Board &board, bool &exists, std::string &error);
    bool Store(const Board &board, bool flush, std::string &error);

    std::string path_;
    std::unique_ptr<os::State_File> file_;
    std::string text_; // the text being read or written, its memory reused
    bool held_ = false; // by Hold
    bool current_ = false; // held, and known_board_ is the board in the file
    // The board of the last text read or written: the same text again,
    // which is most accesses, needs no parsing.
    bool known_ = false;
    std::string known_text_;
    Board known_board_;
};

// Holds the board's lock for one access.
class Board_File::Lock {
public:
    Lock(Board_File &board, std::string &error, bool damaged_too = false)
        : file_(*board.file_), held_(board.held_), taken_(!held_ && board.Take_Lock(damaged_too, error))
    {
        held_ = held_ || taken_;
    }
    Lock(const Lock &) = delete;
    Lock &operator=(const Lock &) = delete;
    ~Lock()
    {
        if (taken_)
            file_.Unlock();
    }
    bool held() const { return held_; }

private:
    os::State_File &file_;
    bool held_;
    bool taken_; // here, not by Hold
};

template <typename Change> bool Board_File::Access(Change &&change, std::string &error)
{
    Lock lock(*this, error);
    Board board;
    bool exists = current_;
    if (current_)
        board = known_board_;
    else if (!lock.held() || !Load(board, exists, error))
        return false;
    current_ = held_ && exists;
    const Board before = board;
    change(board);
    if (exists && board == before)
        return true;
    const bool keep = !exists || board.cmos != before.cmos || board.committed != before.committed;
    return Store(board, keep, error);
}

} // namespace qdx::sim

#endif
