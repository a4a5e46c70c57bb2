// The state file on POSIX systems: flock, rename and fsync.
#include "board_file_os.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace qdx::sim::os {
namespace {

std::string Reason(const std::string &what, const std::string &path)
{
    return what + " " + path + ": " + std::strerror(errno);
}

std::string Home_Folder()
{
    const std::string home = Environment("HOME");
    if (!home.empty())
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

// The whole of a regular file of at most `limit` bytes, or why not.
bool Read_Text(int fd, size_t limit, std::string &text, std::string &reason)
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
    if (about.st_size > static_cast<off_t>(limit)) {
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

std::string Environment(const char *name)
{
    const char *value = std::getenv(name);
    return value ? value : "";
}

std::string Default_State_Path()
{
    const std::string state_home = Environment("XDG_STATE_HOME");
    // Relative values are to be ignored, as the base directory rules say.
    const std::string base = !state_home.empty() && state_home.front() == '/'
                                 ? state_home
                                 : Home_Folder() + "/.local/state";
    return base + "/qdx5100-sim/board.state";
}

File Lock_File(const std::string &path, bool make_folders, std::string &error)
{
    int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0 && errno == ENOENT && make_folders && Make_Folders(path))
        fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) {
        error = Reason("cannot open", path);
        return NO_FILE;
    }
    while (flock(fd, LOCK_EX) != 0) {
        if (errno != EINTR) {
            error = Reason("cannot lock", path);
            close(fd);
            return NO_FILE;
        }
    }
    return fd;
}

void Unlock_File(File file)
{
    close(static_cast<int>(file)); // releases the flock
}

Read Read_File(const std::string &path, size_t limit, std::string &text, std::string &error)
{
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0 && errno == ENOENT)
        return Read::Missing;
    if (fd < 0) {
        error = Reason("cannot read", path);
        return Read::Failed;
    }
    std::string problem;
    const bool read_whole = Read_Text(fd, limit, text, problem);
    close(fd);
    if (!read_whole) {
        error = "cannot read " + path + ": " + problem;
        return Read::Failed;
    }
    return Read::Done;
}

bool Replace_File(const std::string &path, const std::string &text, bool flush, std::string &error)
{
    const std::string temporary = path + ".tmp";
    const int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        error = Reason("cannot write", temporary);
        return false;
    }
    bool written = Write_All(fd, text) && (!flush || fsync(fd) == 0);
    written = close(fd) == 0 && written;
    if (written && rename(temporary.c_str(), path.c_str()) == 0)
        return true;
    error = written ? Reason("cannot replace", path) : Reason("cannot write", temporary);
    unlink(temporary.c_str());
    return false;
}

} // namespace qdx::sim::os
