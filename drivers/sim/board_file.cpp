#include "board_file.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "state_text.h"

namespace qdx::sim {
namespace {

// Far more than any state of this format; a bigger file is not one.
constexpr size_t MAX_STATE_SIZE = 64 * 1024;

std::string Reason(const std::string &what, const std::string &path)
{
    return what + " " + path + ": " + std::strerror(errno);
}

std::string Home_Folder()
{
    const char *home = std::getenv("HOME");
    if (home && *home)
        return home;
    const passwd *user = getpwuid(getuid());
    return user && user->pw_dir ? user->pw_dir : "";
}

bool Make_Folders(const std::string &path)
{
    for (size_t slash = path.find('/', 1); slash != std::string::npos;
         slash = path.find('/', slash + 1)) {
        if (mkdir(path.substr(0, slash).c_str(), 0700) != 0 && errno != EEXIST)
            return false;
    }
    return true;
}

bool Write_All(int fd, const std::string &text)
{
    size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

// The whole of a regular file of at most MAX_STATE_SIZE bytes, or why not.
bool Read_Text(int fd, std::string &text, std::string &reason)
{
    struct stat about {};
    if (fstat(fd, &about) != 0) {
        reason = std::strerror(errno);
        return false;
    }
    if (!S_ISREG(about.st_mode)) {
        reason = "not a regular file";
        return false;
    }
    if (about.st_size > static_cast<off_t>(MAX_STATE_SIZE)) {
        reason = "too large to be a board state";
        return false;
    }
    text.resize(static_cast<size_t>(about.st_size));
    size_t size = 0;
    while (size < text.size()) {
        const ssize_t n = read(fd, &text[size], text.size() - size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            reason = std::strerror(errno);
            return false;
        }
        if (n == 0)
            break;
        size += static_cast<size_t>(n);
    }
    text.resize(size);
    return true;
}

} // namespace

Board_File::Lock::~Lock()
{
    if (fd_ >= 0)
        close(fd_); // releases the flock
}

Board_File Board_File::From_Environment()
{
    const char *chosen = std::getenv("QDX5100_SIM_STATE");
    if (chosen && *chosen)
        return Board_File(chosen);
    const char *state_home = std::getenv("XDG_STATE_HOME");
    // Relative values are to be ignored, as the base directory rules say.
    const std::string base = state_home && state_home[0] == '/' ? std::string(state_home)
                                                                 : Home_Folder() + "/.local/state";
    return Board_File(base + "/qdx5100-sim/board.state", true);
}

Board_File::Board_File(std::string path, bool create_folder)
    : path_(std::move(path)), create_folder_(create_folder)
{
}

bool Board_File::Take_Lock(Lock &lock, std::string &error)
{
    const std::string lock_path = path_ + ".lock";
    lock.fd_ = open(lock_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (lock.fd_ < 0 && errno == ENOENT && create_folder_ && Make_Folders(path_))
        lock.fd_ = open(lock_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (lock.fd_ < 0) {
        error = Reason("cannot open", lock_path);
        return false;
    }
    while (flock(lock.fd_, LOCK_EX) != 0) {
        if (errno != EINTR) {
            error = Reason("cannot lock", lock_path);
            return false;
        }
    }
    return true;
}

bool Board_File::Load(Board &board, bool &exists, std::string &error) const
{
    const int fd = open(path_.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0 && errno == ENOENT) {
        exists = false;
        board = Fresh_Board();
        return true;
    }
    if (fd < 0) {
        error = Reason("cannot read", path_);
        return false;
    }
    exists = true;
    std::string text;
    std::string problem;
    const bool read_whole = Read_Text(fd, text, problem);
    close(fd);
    if (!read_whole) {
        error = "cannot read " + path_ + ": " + problem;
        return false;
    }
    if (!Parse_State(text, board, problem)) {
        error = path_ + ": not a board state: " + problem;
        return false;
    }
    return true;
}

bool Board_File::Store(const Board &board, bool flush, std::string &error) const
{
    const std::string temporary = path_ + ".tmp";
    const int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        error = Reason("cannot write", temporary);
        return false;
    }
    bool written = Write_All(fd, Format_State(board)) && (!flush || fsync(fd) == 0);
    written = close(fd) == 0 && written;
    if (written && rename(temporary.c_str(), path_.c_str()) == 0)
        return true;
    error = written ? Reason("cannot replace", path_) : Reason("cannot write", temporary);
    unlink(temporary.c_str());
    return false;
}

bool Board_File::Replace(const Board &board, std::string &error)
{
    Lock lock;
    return Take_Lock(lock, error) && Store(board, true, error);
}

} // namespace qdx::sim
