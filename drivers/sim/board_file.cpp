#include "board_file.h"

#include <utility>

#include "state_text.h"

namespace qdx::sim {
namespace {

// Far more than any state of this format; a bigger file is not one.
constexpr size_t MAX_STATE_SIZE = 64 * 1024;

const char RESET_HINT[] = "; 'qdx5100-sim reset --force' replaces it with a fresh board";

} // namespace

Board_File Board_File::From_Environment()
{
    const std::string chosen = os::Environment("QDX5100_SIM_STATE");
    if (!chosen.empty())
        return Board_File(chosen);
    return Board_File(os::Default_State_Path(), true);
}

Board_File::Board_File(std::string path, bool create_folder)
    : path_(std::move(path)), file_(std::make_unique<os::State_File>(path_, create_folder))
{
}

bool Board_File::Take_Lock(bool damaged_too, std::string &error)
{
    switch (file_->Lock(false, error)) {
    case os::Lock_Result::Locked:
        return true;
    case os::Lock_Result::Busy: // not when waiting
    case os::Lock_Result::Failed:
        return false;
    case os::Lock_Result::No_Lock_File:
        break;
    }
    // The board's first use here: the lock file appears only beside a file
    // that may become a board. Reading without the lock is safe, as the
    // state is always replaced whole.
    Board board;
    bool exists = false;
    if (!Load(board, exists, error) && !(damaged_too && Is_Damaged_State()))
        return false;
    return file_->Lock(true, error) == os::Lock_Result::Locked;
}

// After a failed Load: whether the file is a damaged board state, which
// 'reset --force' may replace.
bool Board_File::Is_Damaged_State()
{
    std::string ignored;
    return file_->Read_State(MAX_STATE_SIZE, text_, ignored) == os::Read::Done && Looks_Like_State(text_);
}

bool Board_File::Load(Board &board, bool &exists, std::string &error)
{
    switch (file_->Read_State(MAX_STATE_SIZE, text_, error)) {
    case os::Read::Missing:
        exists = false;
        board = Fresh_Board();
        return true;
    case os::Read::Failed:
        return false;
    case os::Read::Done:
        break;
    }
    exists = true;
    if (known_ && text_ == known_text_) {
        board = known_board_;
        return true;
    }
    std::string problem;
    if (Parse_State(text_, board, problem)) {
        known_ = true;
        known_text_ = text_;
        known_board_ = board;
        return true;
    }
    if (Looks_Like_State(text_))
        error = path_ + ": damaged board state: " + problem + RESET_HINT;
    else
        error = path_ + ": not a board state file (" + problem + "); it is left alone";
    return false;
}

bool Board_File::Store(const Board &board, bool flush, std::string &error)
{
    Format_State(board, text_);
    if (!file_->Replace(text_, flush, error))
        return false;
    known_ = true;
    known_text_ = text_;
    known_board_ = board;
    return true;
}

os::Lock_Result Board_File::Hold(std::string &error)
{
    if (held_)
        return os::Lock_Result::Locked;
    // The first hold may have to make the lock file, as a first access does.
    os::Lock_Result result = file_->Lock(false, error, false);
    if (result == os::Lock_Result::No_Lock_File)
        result = Take_Lock(false, error) ? os::Lock_Result::Locked : os::Lock_Result::Failed;
    if (result == os::Lock_Result::Busy)
        error = file_->Holder(false);
    held_ = result == os::Lock_Result::Locked;
    current_ = false;
    return result;
}

void Board_File::Release()
{
    if (held_)
        file_->Unlock();
    held_ = false;
    current_ = false;
}

os::Lock_Result Board_File::Hold_Handshake(std::string &error)
{
    const os::Lock_Result result = file_->Lock_Handshake(error);
    if (result == os::Lock_Result::Busy)
        error = file_->Holder(true);
    return result;
}

void Board_File::Release_Handshake()
{
    file_->Unlock_Handshake();
}

bool Board_File::Check(std::string &error)
{
    Lock lock(*this, error);
    Board board;
    bool exists = false;
    if (!lock.held() || !Load(board, exists, error))
        return false;
    Format_State(board, text_);
    return file_->Check_Writable(text_, error);
}

bool Board_File::Reset(bool force, std::string &error)
{
    Lock lock(*this, error, force);
    if (!lock.held())
        return false;
    Board board;
    bool exists = false;
    if (!Load(board, exists, error)) {
        // Only a damaged state may be forced; anything else stays refused.
        if (!force || !Is_Damaged_State())
            return false;
        error.clear();
    }
    return Store(Fresh_Board(), true, error);
}

} // namespace qdx::sim
