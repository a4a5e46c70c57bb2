// The state file on POSIX systems: flock, openat without following links,
// renameat and fsync.
#include "board_file_os.h"
#include "file_lock.h"

#include <fcntl.h>
#include <pthread.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>

namespace qdx::sim::os {
namespace {

// Counts the forks this process came from; descriptors opened in an earlier
// generation are the parent's.
std::atomic<unsigned> fork_generation{0};

// Registered for the child side of fork only, so the parent's count stays as it was and its
// descriptors remain valid there. Relaxed order is enough, since the number is only compared and
// publishes no other data.
void Count_Fork() { fork_generation.fetch_add(1, std::memory_order_relaxed); }

// Each generation stored beside a lock descriptor comes from this function, so the fork handler is
// registered by the time there is a stamp to compare with. A descriptor stamped 0 in the parent is
// seen in the child as stale, because the child counts 1.
unsigned Generation()
{
    // The static runs the registration once even when several threads come here first; a second
    // registration would count each fork twice.
    static const bool registered = pthread_atfork(nullptr, nullptr, Count_Fork) == 0;
    (void)registered;
    return fork_generation.load(std::memory_order_relaxed);
}

// The error code is a parameter because cleanup calls such as close or unlinkat may overwrite
// errno between the failure and the message.
std::string Reason(const std::string &what, const std::string &path, int code)
{
    return what + " " + path + ": " + std::strerror(code);
}

std::string Home_Folder()
{
    const std::string home = Environment("HOME");
    if (!home.empty())
        return home;
    const passwd *user = getpwuid(getuid());
    return user && user->pw_dir ? user->pw_dir : "";
}

std::string Owner_Name(uid_t uid)
{
    const passwd *user = getpwuid(uid);
    return user && user->pw_name ? user->pw_name : "uid " + std::to_string(uid);
}

// "owner alice, mode 0600"
std::string Owner_And_Mode(const struct stat &about)
{
    char mode[8];
    // The mask drops the file type and keeps the permission, set-id and sticky bits: a st_mode of
    // 0100600 prints as 0600. Four octal digits and the terminator fit the buffer.
    std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(about.st_mode & 07777));
    return "owner " + Owner_Name(about.st_uid) + ", mode " + mode;
}

const char *Kind_Of(mode_t mode)
{
    if (S_ISDIR(mode))
        return "a folder";
    if (S_ISFIFO(mode))
        return "a FIFO";
    if (S_ISCHR(mode))
        return "a character device";
    if (S_ISBLK(mode))
        return "a block device";
    if (S_ISSOCK(mode))
        return "a socket";
    if (S_ISLNK(mode))
        return "a symbolic link";
    return "not a regular file";
}

std::string Not_Regular(const std::string &path, mode_t mode)
{
    return path + " is " + Kind_Of(mode) + ", not a board state file";
}

// Makes each folder whose name ends before a slash, from the outermost inwards, so the last
// component is made only if the path ends in a slash: "/a/b/" makes "/a" and then "/a/b". The
// search starts at 1 to skip the root's own slash. EEXIST is accepted, so folders already there,
// or made by another process meanwhile, do not stop the loop.
bool Make_Folders(const std::string &path)
{
    for (size_t slash = path.find('/', 1); slash != std::string::npos; slash = path.find('/', slash + 1)) {
        if (mkdir(path.substr(0, slash).c_str(), 0700) != 0 && errno != EEXIST)
            return false;
    }
    return true;
}

// A single write may take only part of the text, so the loop goes on from where the last one
// stopped. On false, errno holds the reason for the caller's message.
bool Write_All(int fd, const std::string &text)
{
    size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false;
        // A write that returns 0 sets no errno, so one is supplied; otherwise the loop could spin
        // and the message would carry a stale reason.
        if (n == 0) {
            errno = ENOSPC;
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return true;
}

mode_t Process_Umask()
{
    // Read where the system shows it, so that no thread sees it changed.
    if (FILE *status = std::fopen("/proc/self/status", "re")) {
        char line[256];
        unsigned mask = 0;
        bool found = false;
        while (!found && std::fgets(line, sizeof line, status))
            found = std::sscanf(line, "Umask: %o", &mask) == 1;
        std::fclose(status);
        if (found)
            return static_cast<mode_t>(mask);
    }
    // The call returns the old mask only while setting a new one, so the old one is put back at
    // once.
    const mode_t mask = umask(022);
    umask(mask);
    return mask;
}

// Whether `folder` is on the file system mounted at /dev, where nothing is
// ever created.
bool In_Device_Folder(int folder)
{
    // Comparing /dev with the root first matters where /dev is a plain folder of the root file
    // system: without it, every folder on that file system would count as /dev. If one of the stat
    // calls fails, the answer is false.
    struct stat dev {}, root {}, here {};
    return stat("/dev", &dev) == 0 && stat("/", &root) == 0 && dev.st_dev != root.st_dev &&
           fstat(folder, &here) == 0 && here.st_dev == dev.st_dev;
}

// Resetting the variable to -1 makes a second Close harmless and tells the callers' "fd >= 0"
// tests to open the file anew.
void Close(int &fd)
{
    if (fd >= 0)
        close(fd);
    fd = -1;
}

} // namespace

// What a State_File keeps between calls. Resolve fills the path fields and the folder descriptor
// once; the lock files are opened on first need and stamped with the fork generation in which that
// happened. A descriptor of -1 is not open.
struct State_File::Handles {
    std::string named;           // as given
    bool make_folders = false;
    bool resolved = false;
    std::string path;            // the state file, a link's target
    std::string folder_path;
    std::string name;            // within the folder
    std::string lock_name;
    int folder = -1;             // opened once the path is resolved
    int lock = -1;
    unsigned generation = 0;     // of `lock`
    int queue = -1;              // of the board's lock
    unsigned queue_generation = 0;
    // Remembers between calls that a Busy attempt left this process in the queue, so that the next
    // attempt continues from there.
    bool queued = false;
    std::chrono::steady_clock::time_point released{}; // when this process last gave it up
    int handshake = -1;
    unsigned handshake_generation = 0;
    int handshake_queue = -1;
    unsigned handshake_queue_generation = 0;
    bool handshake_queued = false;
    std::chrono::steady_clock::time_point handshake_released{};
    // Taken when the path is resolved, and again by Lock in a forked child.
    uid_t user = 0;              // effective user, for write checks
    mode_t umask = 022;
    // Read_State fills this and May_Replace and Create_Temporary rely on it, so a Replace has to
    // follow a Read_State made under the same lock, or it would judge the permissions of an older
    // file.
    struct stat state {};        // of the state file as last read
    bool state_exists = false;
    std::minstd_rand random;

    bool Resolve(std::string &error);
    bool Open_Beside(const char *suffix, int &fd, unsigned &fd_generation, std::string &error);
    bool Open_Folder(const std::string &folder, std::string &error);
    Lock_Result Open_Lock(bool may_create, std::string &error);
    bool May_Replace(std::string &error);
    int Create_Temporary(std::string &name, std::string &error);
};

// Leaves the folder descriptor open for the openat, renameat and unlinkat calls of the other
// methods, which name files relative to it.
bool State_File::Handles::Open_Folder(const std::string &where, std::string &error)
{
    folder_path = where;
    folder = open(where.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // A folder that may be searched but not listed refuses O_RDONLY. An O_PATH descriptor still
    // serves to reach files in it, but fsync on it fails with EBADF, which Replace therefore
    // tolerates.
    if (folder < 0 && errno == EACCES)
        folder = open(where.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    // The added slash makes Make_Folders create the last component too.
    if (folder < 0 && errno == ENOENT && make_folders && Make_Folders(where + "/"))
        folder = open(where.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0) {
        error = Reason("cannot open the folder", where, errno);
        return false;
    }
    return true;
}

// Splits the path into a folder and a name, follows the state path if it is
// a link, and refuses what is not a regular file before anything is created.
bool State_File::Handles::Resolve(std::string &error)
{
    const size_t slash = named.rfind('/');
    // "board.state" gives the folder ".", "/board.state" gives "/", and "/a/board.state" gives
    // "/a".
    const std::string where = slash == std::string::npos ? "." : slash == 0 ? "/" : named.substr(0, slash);
    name = slash == std::string::npos ? named : named.substr(slash + 1);
    // A path ending in a slash leaves an empty name, so "/a/" is refused here.
    if (name.empty() || name == "." || name == "..") {
        error = named + " names a folder, not a board state file";
        return false;
    }
    if (!Open_Folder(where, error))
        return false;
    path = named;

    struct stat about {};
    if (fstatat(folder, name.c_str(), &about, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(about.st_mode)) {
        // The kernel follows the link under its own rules for shared folders.
        const int target = openat(folder, name.c_str(), O_PATH | O_CLOEXEC);
        // O_PATH reaches the target without opening it for reading, so a FIFO does not block and a
        // device is not started. The link in /proc then tells the final path, even when several
        // links led there.
        if (target >= 0) {
            char resolved[PATH_MAX];
            const std::string proc = "/proc/self/fd/" + std::to_string(target);
            // readlink adds no terminator, so the string is built from the returned length.
            const ssize_t length = readlink(proc.c_str(), resolved, sizeof resolved - 1);
            close(target);
            if (length <= 0) {
                error = Reason("cannot follow the link", named, length < 0 ? errno : ENOENT);
                return false;
            }
            path.assign(resolved, static_cast<size_t>(length));
        } else if (errno == ENOENT && about.st_uid == geteuid()) {
            // A link of our own to a board not made yet: the board goes
            // where it points. Another user's link is never followed to
            // create a file.
            char text[PATH_MAX];
            // Only one link is read here, as the target does not exist for the kernel to follow. A
            // relative text counts from the link's folder: in /a, a link to "b/c.state" gives
            // "/a/b/c.state". If that name turns out to be another link, the regular-file check
            // below refuses it.
            const ssize_t length = readlinkat(folder, name.c_str(), text, sizeof text - 1);
            if (length <= 0) {
                error = Reason("cannot follow the link", named, length < 0 ? errno : ENOENT);
                return false;
            }
            path.assign(text, static_cast<size_t>(length));
            if (path.front() != '/')
                path = where + "/" + path;
        } else {
            error = Reason("cannot follow the link", named, errno);
            return false;
        }
        const size_t last = path.rfind('/');
        name = path.substr(last + 1);
        if (name.empty() || name == "." || name == "..") {
            error = named + " is a link to a folder, not to a board state file";
            return false;
        }
        // From here on the target's folder is used, so the lock files and temporary files lie
        // beside the real board. Staying in the link's folder would give the link and its target
        // separate locks.
        Close(folder);
        if (!Open_Folder(last == 0 ? "/" : path.substr(0, last), error))
            return false;
    }
    // A name that does not exist passes, since a missing state file stands for a fresh board.
    if (fstatat(folder, name.c_str(), &about, AT_SYMLINK_NOFOLLOW) == 0 && !S_ISREG(about.st_mode)) {
        error = Not_Regular(path, about.st_mode);
        return false;
    }
    if (In_Device_Folder(folder)) {
        error = path + " is in /dev, where no board state is kept";
        return false;
    }
    lock_name = name + ".lock";
    user = geteuid();
    umask = Process_Umask();
    // Mixing the process id with the clock makes it unlikely that two processes try the same
    // temporary names; O_EXCL settles it when they do.
    random.seed(static_cast<unsigned>(getpid()) ^
                static_cast<unsigned>(std::chrono::steady_clock::now().time_since_epoch().count()));
    // Set only at the very end, so that an attempt that failed halfway is repeated in full by the
    // next call. The callers close the folder after a failure for the same reason.
    resolved = true;
    return true;
}

Lock_Result State_File::Handles::Open_Lock(bool may_create, std::string &error)
{
    // Reading is enough for flock, so a lock file made by another member of
    // the group serves everyone who may read it.
    const int create = may_create ? O_CREAT : 0;
    // O_NONBLOCK keeps the open from hanging when a FIFO has this name; the check on the open
    // descriptor below then refuses it. O_NOFOLLOW turns a symbolic link into ELOOP.
    lock = openat(folder, lock_name.c_str(), O_RDONLY | create | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0666);
    const std::string lock_path = path + ".lock";
    if (lock < 0 && errno == ENOENT && !may_create)
        return Lock_Result::No_Lock_File;
    if (lock < 0) {
        // Saved first, because the fstatat below may change errno. That call tells two meanings of
        // EACCES apart: the file is there but may not be read, or it is not there and may not be
        // made.
        const int code = errno;
        struct stat about {};
        if (code == ELOOP)
            error = lock_path + " is a symbolic link, not a lock file";
        else if (code == EACCES && fstatat(folder, lock_name.c_str(), &about, AT_SYMLINK_NOFOLLOW) == 0)
            error = Reason("cannot open the lock file", lock_path, code) + " (" + Owner_And_Mode(about) + ")";
        else if (code == EACCES || code == EROFS)
            error = Reason("cannot create the lock file", lock_path, code);
        else
            error = Reason("cannot open the lock file", lock_path, code);
        return Lock_Result::Failed;
    }
    struct stat about {};
    if (fstat(lock, &about) != 0 || !S_ISREG(about.st_mode)) {
        error = lock_path + " is " + Kind_Of(about.st_mode) + ", not a lock file";
        Close(lock);
        return Lock_Result::Failed;
    }
    generation = Generation();
    return Lock_Result::Locked;
}

// A rename needs write permission on the folder only and would replace a read-only file without
// complaint, so the file's own protection has to be checked here.
bool State_File::Handles::May_Replace(std::string &error)
{
    if (!state_exists)
        return true;
    bool may = (state.st_mode & 0222) != 0; // write-protected for everyone, root included
    // For the user's own file the owner bit alone decides: mode 0460 is refused although its group
    // may write. For someone else's file the kernel is asked, with the effective ids, which covers
    // group membership. Root gets past this step, but not past the check above.
    if (may && user != 0)
        may = state.st_uid == user ? (state.st_mode & S_IWUSR) != 0
                                   : faccessat(folder, name.c_str(), W_OK, AT_EACCESS) == 0;
    if (!may)
        error = "cannot change the board: " + path + " is write-protected (" + Owner_And_Mode(state) + ")";
    return may;
}

// A new file beside the state file, with a name no one else has used.
int State_File::Handles::Create_Temporary(std::string &temporary, std::string &error)
{
    static const char LETTERS[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    // A replaced state keeps its mode; a new one takes the umask.
    const mode_t mode = state_exists ? state.st_mode & 0666 : 0666;
    // With 36 characters in 6 places there are about 2.2 billion names, so a second attempt is
    // rare; the limit only keeps the loop from running forever.
    for (int attempt = 0; attempt < 100; ++attempt) {
        temporary = name + ".tmp-";
        for (int i = 0; i < 6; ++i)
            temporary += LETTERS[random() % (sizeof LETTERS - 1)];
        const int fd = openat(folder, temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
        if (fd >= 0) {
            // openat has already taken the umask off the mode, so fchmod is needed only when that
            // removed a bit. A state of mode 0664 under umask 022 would come out as 0644 and is
            // set back; one of mode 0644 loses nothing and needs no call.
            if (state_exists && (mode & ~umask) != mode && fchmod(fd, mode) != 0) {
                error = Reason("cannot keep the mode of", path, errno);
                close(fd);
                unlinkat(folder, temporary.c_str(), 0);
                return -1;
            }
            return fd;
        }
        // Only a taken name is worth another try; a full disk or a forbidden folder would fail the
        // same way each time.
        if (errno != EEXIST) {
            error = Reason("cannot write the board to", folder_path, errno);
            return -1;
        }
    }
    error = "cannot write the board to " + folder_path + ": every name tried is taken";
    return -1;
}

// A lock file beside the board's own, made as that is; kept open.
bool State_File::Handles::Open_Beside(const char *suffix, int &fd, unsigned &fd_generation, std::string &error)
{
    // A flock belongs to the open file, which parent and child share after fork. Using the
    // inherited descriptor, both would count as the holder, so the child opens the file for
    // itself.
    if (fd >= 0 && fd_generation != Generation())
        Close(fd); // the parent's
    if (fd >= 0)
        return true;
    const std::string file = name + suffix;
    fd = openat(folder, file.c_str(), O_RDONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0666);
    struct stat about {};
    if (fd < 0 || fstat(fd, &about) != 0 || !S_ISREG(about.st_mode)) {
        // The message is built before Close, while errno still belongs to the failed open.
        error = fd < 0 ? Reason("cannot open the lock file", path + suffix, errno)
                       : path + suffix + " is " + Kind_Of(about.st_mode) + ", not a lock file";
        Close(fd);
        return false;
    }
    fd_generation = Generation();
    return true;
}

namespace {

using Steady = std::chrono::steady_clock;

// One attempt at a lock without waiting, shared by the board's lock and the handshake lock. The
// caller's queued flag goes in and comes back changed, so the place in the queue lasts over
// repeated Busy results.
Lock_Result Take_In_Turn(int lock, int queue, bool &queued, Steady::time_point released, const std::string &path,
                         std::string &error)
{
    int in_queue = queued;
    // Tells the lock code that this process itself gave the lock up less than FILE_LOCK_AGAIN_US
    // microseconds ago.
    const int again = Steady::now() - released < std::chrono::microseconds(FILE_LOCK_AGAIN_US);
    const int result = File_Lock_Try(lock, queue, &in_queue, again);
    // Stored before the result is looked at, so the flag is right after a failure or Busy as well.
    queued = in_queue != 0;
    if (result == FILE_LOCK_FAILED) {
        error = Reason("cannot lock", path, errno);
        return Lock_Result::Failed;
    }
    return result == FILE_LOCK_TAKEN ? Lock_Result::Locked : Lock_Result::Busy;
}

} // namespace

State_File::State_File(std::string path, bool make_folders) : handles_(std::make_unique<Handles>())
{
    handles_->named = std::move(path);
    handles_->make_folders = make_folders;
}

// Closing the last copy of a descriptor also ends its flock, so a lock still held is given up
// here, unless a forked child still has the inherited copy.
State_File::~State_File()
{
    Close(handles_->queue);
    Close(handles_->handshake_queue);
    Close(handles_->handshake);
    Close(handles_->lock);
    Close(handles_->folder);
}

// The first call also resolves the path and opens the folder, which Read_State, Replace and
// Check_Writable need. That has happened even when the result is No_Lock_File, so the state file
// can then be read before any lock file exists.
Lock_Result State_File::Lock(bool may_create, std::string &error, bool wait)
{
    Handles &h = *handles_;
    if (!h.resolved && !h.Resolve(error)) {
        Close(h.folder);
        return Lock_Result::Failed;
    }
    if (h.lock >= 0 && h.generation != Generation()) {
        // The parent's descriptor: closing our copy leaves its lock alone.
        Close(h.lock);
        // The child may have changed its user since the fork, and it inherited the parent's random
        // state, which would make both try the same temporary names.
        h.user = geteuid();
        h.random.seed(static_cast<unsigned>(getpid()));
    }
    if (h.lock < 0) {
        const Lock_Result opened = h.Open_Lock(may_create, error);
        if (opened != Lock_Result::Locked)
            return opened;
    }
    // Only attempts without waiting go through the queue file. A waiting call goes straight to the
    // blocking flock below and lets the kernel choose who is next.
    if (!wait) {
        if (!h.Open_Beside(".queue.lock", h.queue, h.queue_generation, error))
            return Lock_Result::Failed;
        return Take_In_Turn(h.lock, h.queue, h.queued, h.released, h.path + ".lock", error);
    }
    // A signal handler may interrupt the wait with EINTR, which is no failure; the wait starts
    // again.
    while (flock(h.lock, LOCK_EX) != 0) {
        if (errno != EINTR) {
            error = Reason("cannot lock", h.path + ".lock", errno);
            return Lock_Result::Failed;
        }
    }
    return Lock_Result::Locked;
}

// The descriptor stays open, so the next Lock needs no new open. The time noted here is what
// Take_In_Turn compares with the clock.
void State_File::Unlock()
{
    flock(handles_->lock, LOCK_UN);
    handles_->released = std::chrono::steady_clock::now();
}

// Uses files, a queue and a release time of its own, so it neither needs nor touches the board's
// lock. Both files are created if missing, even when there is no state file yet.
Lock_Result State_File::Lock_Handshake(std::string &error)
{
    Handles &h = *handles_;
    if (!h.resolved && !h.Resolve(error)) {
        Close(h.folder);
        return Lock_Result::Failed;
    }
    if (!h.Open_Beside(".handshake.lock", h.handshake, h.handshake_generation, error) ||
        !h.Open_Beside(".handshake.queue.lock", h.handshake_queue, h.handshake_queue_generation, error))
        return Lock_Result::Failed;
    return Take_In_Turn(h.handshake, h.handshake_queue, h.handshake_queued, h.handshake_released,
                        h.path + ".handshake.lock", error);
}

void State_File::Stop_Waiting(bool handshake)
{
    Handles &h = *handles_;
    bool &queued = handshake ? h.handshake_queued : h.queued;
    int in_queue = queued;
    File_Lock_Stop_Waiting(handshake ? h.handshake_queue : h.queue, &in_queue);
    // Cleared whatever the call left in its own copy, so the next attempt starts as a newcomer.
    queued = false;
}

void State_File::Unlock_Handshake()
{
    flock(handles_->handshake, LOCK_UN);
    handles_->handshake_released = std::chrono::steady_clock::now();
}

// Meant for right after a Busy result, when the lock file in question is open.
std::string State_File::Holder(bool handshake)
{
    char text[96];
    File_Lock_Holder(handshake ? handles_->handshake : handles_->lock, text, sizeof text);
    return text;
}

// Works on the folder opened by Lock or Lock_Handshake, so one of them must have run first. Any
// outcome but Done leaves state_exists false.
Read State_File::Read_State(size_t limit, std::string &text, std::string &error)
{
    Handles &h = *handles_;
    h.state_exists = false;
    const int fd = openat(h.folder, h.name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0 && errno == ENOENT)
        return Read::Missing;
    if (fd < 0) {
        error = errno == ELOOP ? h.path + " is a symbolic link, not a board state file"
                               : Reason("cannot read", h.path, errno);
        return Read::Failed;
    }
    std::string problem;
    // The checks are made on the open descriptor, not on the path, so the file that was checked is
    // the file that is read, even if the name is given to another one meanwhile.
    if (fstat(fd, &h.state) != 0)
        problem = Reason("cannot read", h.path, errno);
    else if (!S_ISREG(h.state.st_mode))
        problem = Not_Regular(h.path, h.state.st_mode);
    else if (h.state.st_size > static_cast<off_t>(limit))
        problem = h.path + " is too large to be a board state";
    size_t size = 0;
    if (problem.empty()) {
        text.resize(static_cast<size_t>(h.state.st_size));
        while (size < text.size()) {
            const ssize_t n = read(fd, &text[size], text.size() - size);
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0) {
                problem = Reason("cannot read", h.path, errno);
                break;
            }
            // The file became shorter after fstat; the text is then cut to the bytes really read.
            if (n == 0)
                break;
            size += static_cast<size_t>(n);
        }
        text.resize(size);
    }
    close(fd);
    if (!problem.empty()) {
        error = problem;
        return Read::Failed;
    }
    h.state_exists = true;
    return Read::Done;
}

// The steps are write, flush, close, rename, flush the folder. Until the rename, the state file is
// untouched and a failure costs only the temporary file.
bool State_File::Replace(const std::string &text, bool flush, std::string &error)
{
    Handles &h = *handles_;
    if (!h.May_Replace(error))
        return false;
    std::string temporary;
    const int fd = h.Create_Temporary(temporary, error);
    if (fd < 0)
        return false;
    // The data must be on the disk before the rename; otherwise a crash could leave the new name
    // pointing to a file whose contents never arrived.
    bool written = Write_All(fd, text) && (!flush || fsync(fd) == 0);
    int code = written ? 0 : errno;
    // Some file systems report a failed write only at close, so this counts as a write error too.
    // An earlier error keeps its own code.
    if (close(fd) != 0 && written) {
        written = false;
        code = errno;
    }
    if (written && renameat(h.folder, temporary.c_str(), h.folder, h.name.c_str()) == 0) {
        h.state_exists = true;
        // The new name is on the disk only once the folder is.
        if (flush && fsync(h.folder) != 0 && errno != EBADF) {
            error = Reason("cannot flush the folder", h.folder_path, errno);
            return false;
        }
        return true;
    }
    // When the write succeeded, the rename is what failed and errno is still its own; otherwise
    // the saved code is used, as close has run since. The message must come before unlinkat for
    // that reason.
    error = written ? Reason("cannot replace", h.path, errno) : Reason("cannot write the board to", h.folder_path, code);
    unlinkat(h.folder, temporary.c_str(), 0);
    return false;
}

// Goes through the same steps as Replace up to the rename, with the real text, so a protected
// file, a closed folder or a full disk shows up here. The temporary file is removed in either
// case.
bool State_File::Check_Writable(const std::string &text, std::string &error)
{
    Handles &h = *handles_;
    if (!h.May_Replace(error))
        return false;
    std::string temporary;
    const int fd = h.Create_Temporary(temporary, error);
    if (fd < 0)
        return false;
    const bool written = Write_All(fd, text);
    // Saved because close and unlinkat may overwrite the reason of a failed write.
    const int code = errno;
    close(fd);
    unlinkat(h.folder, temporary.c_str(), 0);
    if (!written)
        error = Reason("cannot write the board to", h.folder_path, code);
    return written;
}

// O_APPEND moves each write to the current end of the file, so processes that share it do not
// overwrite each other's lines. With O_NONBLOCK, opening a FIFO that has no reader fails at once
// instead of waiting.
bool Append_To_File(const std::string &path, const std::string &line, std::string &error)
{
    const int fd = open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0666);
    if (fd < 0) {
        error = errno == ELOOP ? path + " is a symbolic link" : Reason("cannot open", path, errno);
        return false;
    }
    struct stat about {};
    // Checked before the first byte is written, so a device or FIFO of that name receives nothing.
    bool done = fstat(fd, &about) == 0 && S_ISREG(about.st_mode);
    if (!done)
        error = path + " is " + Kind_Of(about.st_mode) + ", not a trace file";
    else if (!(done = Write_All(fd, line)))
        error = Reason("cannot write", path, errno);
    close(fd);
    return done;
}

// A variable set to an empty value and one not set look the same to callers, which treat both as
// no choice.
std::string Environment(const char *name)
{
    const char *value = std::getenv(name);
    return value ? value : "";
}

// "/var/x" in XDG_STATE_HOME gives "/var/x/qdx5100-sim/board.state"; a value of "x" falls back to
// the home folder.
std::string Default_State_Path()
{
    const std::string state_home = Environment("XDG_STATE_HOME");
    // Relative values are to be ignored, as the base directory rules say.
    const std::string base = !state_home.empty() && state_home.front() == '/'
                                 ? state_home
                                 : Home_Folder() + "/.local/state";
    return base + "/qdx5100-sim/board.state";
}

} // namespace qdx::sim::os
