// The state file that holds the simulated board between accesses, so that
// every process using the board sees the same one, as they would the real
// board.
//
// Each access locks "<state>.lock" beside the file, reads the board, applies
// the change and, only if the board changed, writes it to "<state>.tmp" and
// renames that over the state file. A program that dies mid-access thus
// leaves either the old or the new board, never a part of one. A change of
// the CMOS bytes or of the commit state is also flushed to disk before the
// rename, like the board's battery-backed memory; live registers may be lost
// if the machine itself crashes, as at a power-off.
#ifndef QDX5100_SIM_BOARD_FILE_H
#define QDX5100_SIM_BOARD_FILE_H

#include <cstdint>
#include <string>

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

    const std::string &path() const { return path_; }

    // One access: `change(board)` on the board under the lock. A missing file
    // stands for a fresh board and is created. False with a message when the
    // file cannot be locked, read, understood or written; the file is then
    // left as it was and `change` may not have run.
    template <typename Change> bool Access(Change &&change, std::string &error);

    // Writes `board` without reading the file first: the way back from a
    // damaged state.
    bool Replace(const Board &board, std::string &error);

private:
    class Lock;

    bool Take_Lock(Lock &lock, std::string &error);
    bool Load(Board &board, bool &exists, std::string &error) const;
    bool Store(const Board &board, bool flush, std::string &error) const;

    std::string path_;
    bool create_folder_;
};

class Board_File::Lock {
public:
    Lock() = default;
    Lock(const Lock &) = delete;
    Lock &operator=(const Lock &) = delete;
    ~Lock();

private:
    friend class Board_File;
    std::intptr_t file_ = -1; // an os::File (board_file_os.h)
};

template <typename Change> bool Board_File::Access(Change &&change, std::string &error)
{
    Lock lock;
    Board board;
    bool exists = false;
    if (!Take_Lock(lock, error) || !Load(board, exists, error))
        return false;
    const Board before = board;
    change(board);
    if (exists && board == before)
        return true;
    const bool keep = !exists || board.cmos != before.cmos || board.committed != before.committed;
    return Store(board, keep, error);
}

} // namespace qdx::sim

#endif
