#include "board_file.h"

#include <utility>

#include "board_file_os.h"
#include "state_text.h"

namespace qdx::sim {
namespace {

// Far more than any state of this format; a bigger file is not one.
constexpr size_t MAX_STATE_SIZE = 64 * 1024;

} // namespace

Board_File::Lock::~Lock()
{
    if (file_ != os::NO_FILE)
        os::Unlock_File(file_);
}

Board_File Board_File::From_Environment()
{
    const std::string chosen = os::Environment("QDX5100_SIM_STATE");
    if (!chosen.empty())
        return Board_File(chosen);
    return Board_File(os::Default_State_Path(), true);
}

Board_File::Board_File(std::string path, bool create_folder)
    : path_(std::move(path)), create_folder_(create_folder)
{
}

bool Board_File::Take_Lock(Lock &lock, std::string &error)
{
    lock.file_ = os::Lock_File(path_ + ".lock", create_folder_, error);
    return lock.file_ != os::NO_FILE;
}

bool Board_File::Load(Board &board, bool &exists, std::string &error) const
{
    std::string text;
    switch (os::Read_File(path_, MAX_STATE_SIZE, text, error)) {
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
    std::string problem;
    if (!Parse_State(text, board, problem)) {
        error = path_ + ": not a board state: " + problem;
        return false;
    }
    return true;
}

bool Board_File::Store(const Board &board, bool flush, std::string &error) const
{
    return os::Replace_File(path_, Format_State(board), flush, error);
}

bool Board_File::Replace(const Board &board, std::string &error)
{
    Lock lock;
    return Take_Lock(lock, error) && Store(board, true, error);
}

} // namespace qdx::sim
