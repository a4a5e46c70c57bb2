// The state file on Windows: LockFileEx, MoveFileExW and FlushFileBuffers.
// Links are not followed; the lock file stays open between accesses.
#include "board_file_os.h"

#define WIN32_LEAN_AND_MEAN
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#include <shlobj.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cwchar>
#include <cwctype>
#include <filesystem>
#include <string>

namespace qdx::sim::os {
namespace {

// Delete sharing is included, so a handle held here does not by itself refuse another program that
// opens the file to rename or delete it.
constexpr DWORD SHARE_ALL = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// Asks for the size first, then converts into a string of that size. The length is passed
// explicitly, so no terminating zero is counted, and empty text gives an empty string.
std::wstring Wide(const std::string &text)
{
    const int length = static_cast<int>(text.size());
    std::wstring wide(MultiByteToWideChar(CP_UTF8, 0, text.data(), length, nullptr, 0), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), length, wide.data(), static_cast<int>(wide.size()));
    return wide;
}

std::string Narrow(const std::wstring &wide)
{
    const int length = static_cast<int>(wide.size());
    std::string text(WideCharToMultiByte(CP_UTF8, 0, wide.data(), length, nullptr, 0, nullptr, nullptr), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide.data(), length, text.data(), static_cast<int>(text.size()),
                        nullptr, nullptr);
    return text;
}

// The system's words for an error code, without the closing period.
std::string Message(DWORD code)
{
    wchar_t *text = nullptr;
    // With ALLOCATE_BUFFER the system allocates the text and stores its address through the
    // pointer argument, hence the cast. Inserts are ignored because no arguments are passed to
    // fill them.
    const DWORD length = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                            FORMAT_MESSAGE_IGNORE_INSERTS,
                                        nullptr, code, 0, reinterpret_cast<wchar_t *>(&text), 0, nullptr);
    // If no text is found, the pointer stays null and the length 0, so the message is empty and
    // LocalFree has nothing to free.
    std::wstring message(text ? text : L"", length);
    LocalFree(text);
    // When nothing but trimmed characters is left, find_last_not_of gives npos, and npos + 1 wraps
    // to 0, so the whole string is erased and the number is shown instead.
    message.erase(message.find_last_not_of(L" .\r\n") + 1);
    return message.empty() ? "error " + std::to_string(code) : Narrow(message);
}

std::string Reason(const std::string &what, const std::string &path, DWORD code)
{
    return what + " " + path + ": " + Message(code);
}

// The environment variable wins over the shell's folder, and an empty one counts as not set. The
// result is empty if neither source has an answer.
std::string Local_App_Data()
{
    std::string folder = Environment("LOCALAPPDATA");
    if (!folder.empty())
        return folder;
    wchar_t *known = nullptr;
    if (SUCCEEDED(SHGetKnownFolderPath(FOLDERID_LocalAppData, 0, nullptr, &known)))
        folder = Narrow(known);
    // The shell's buffer is freed whether or not the call succeeded; null is accepted.
    CoTaskMemFree(known);
    return folder;
}

// Loops because one WriteFile call takes at most a DWORD count of bytes and may write fewer than
// asked. Empty text succeeds without a write.
bool Write_All(HANDLE file, const std::string &text)
{
    size_t done = 0;
    while (done < text.size()) {
        DWORD written = 0;
        const DWORD chunk = static_cast<DWORD>(std::min<size_t>(text.size() - done, MAXDWORD));
        // A write of zero bytes counts as failure, since otherwise the loop would never advance.
        if (!WriteFile(file, text.data() + done, chunk, &written, nullptr) || written == 0)
            return false;
        done += written;
    }
    return true;
}

// What a path names, if it is not a plain file: "a folder", "a link".
const char *Not_A_File(DWORD attributes)
{
    // Tested before the folder bit because a link to a folder carries both, and it must be
    // reported as a link.
    if (attributes & FILE_ATTRIBUTE_REPARSE_POINT)
        return "a link";
    if (attributes & FILE_ATTRIBUTE_DIRECTORY)
        return "a folder";
    return nullptr;
}

// Opens `path` itself, never what a link points to.
HANDLE Open_Plain(const std::wstring &path, DWORD access, DWORD disposition, DWORD flags = 0)
{
    return CreateFileW(path.c_str(), access, SHARE_ALL, nullptr, disposition,
                       FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT | flags, nullptr);
}

// The attributes come from the open handle, not the path, so the answer holds for the file
// actually opened even if the path has since been given to another. The type test rules out
// consoles and pipes.
bool Is_Disk_File(HANDLE file)
{
    BY_HANDLE_FILE_INFORMATION about{};
    return GetFileType(file) == FILE_TYPE_DISK && GetFileInformationByHandle(file, &about) &&
           !Not_A_File(about.dwFileAttributes);
}

// The whole of a disk file of at most `limit` bytes, or why not.
bool Read_Text(HANDLE file, size_t limit, std::string &text, std::string &reason)
{
    LARGE_INTEGER size{};
    if (GetFileType(file) != FILE_TYPE_DISK) {
        reason = "not a regular file";
        return false;
    }
    if (!GetFileSizeEx(file, &size)) {
        reason = Message(GetLastError());
        return false;
    }
    // Checked before the buffer is sized, so an oversized file costs no memory. A file of exactly
    // `limit` bytes is accepted.
    if (size.QuadPart > static_cast<LONGLONG>(limit)) {
        reason = "too large to be a board state";
        return false;
    }
    text.resize(static_cast<size_t>(size.QuadPart));
    size_t done = 0;
    while (done < text.size()) {
        DWORD read = 0;
        if (!ReadFile(file, &text[done], static_cast<DWORD>(text.size() - done), &read, nullptr)) {
            reason = Message(GetLastError());
            return false;
        }
        // The file has become shorter since its size was taken; the resize below drops the
        // unfilled tail.
        if (read == 0)
            break;
        done += read;
    }
    text.resize(done);
    return true;
}

} // namespace

std::string Environment(const char *name)
{
    const std::wstring wide_name = Wide(name);
    std::wstring value(64, L'\0');
    for (;;) {
        // The result has two meanings: the length without the zero if the value fits, otherwise
        // the size needed with it. A value of 100 characters first returns 101, which is not below
        // 64; the buffer grows to 101, and the second call returns 100. It loops because the
        // variable may grow between calls.
        const DWORD length = GetEnvironmentVariableW(wide_name.c_str(), value.data(),
                                                     static_cast<DWORD>(value.size()));
        if (length < value.size()) { // fits; 0 when not set
            value.resize(length);
            return Narrow(value);
        }
        value.resize(length); // the size it needs, with the terminating zero
    }
}

// Only composes the name. The folder is created by State_File::Lock, and only for an object
// constructed with make_folders.
std::string Default_State_Path()
{
    return Local_App_Data() + "\\qdx5100-sim\\board.state";
}

// What one State_File keeps between calls. It owns the three handles, which are opened on first
// need and closed by the destructor. The lock file rests at INVALID_HANDLE_VALUE and the mutexes
// at null, matching what CreateFileW and CreateMutexW return on failure.
struct State_File::Handles {
    std::string path;
    std::wstring wide;
    bool make_folders = false;
    HANDLE lock = INVALID_HANDLE_VALUE;
    HANDLE handshake = nullptr; // a mutex
    HANDLE queue = nullptr;     // a mutex: the waiters for the board's lock
    // True while this object owns the queue mutex, which may last over several calls of Lock.
    bool queued = false;
    std::chrono::steady_clock::time_point released{}; // when this process last gave the lock up

    // A named mutex of this board, one for every session: the state's full
    // path, in lower case as the file system compares it, hashed (a name
    // may not hold a backslash).
    HANDLE Board_Mutex(const wchar_t *kind, std::string &error) const
    {
        wchar_t full[MAX_PATH];
        const DWORD length = GetFullPathNameW(wide.c_str(), MAX_PATH, full, nullptr);
        // A path that cannot be resolved, or does not fit the buffer, is hashed as it was given.
        const std::wstring whole = length > 0 && length < MAX_PATH ? std::wstring(full, length) : wide;
        // Each character is XORed in and the product wraps modulo 2^64. Every process must compute
        // the same name, so changing the constants or the lowering would separate programs that
        // use the same board. C:\Sim\A.state and c:\sim\a.STATE give one name.
        std::uint64_t hash = 14695981039346656037ull;
        for (wchar_t c : whole)
            hash = (hash ^ static_cast<std::uint64_t>(towlower(c))) * 1099511628211ull;
        wchar_t name[96];
        swprintf(name, 96, L"Global\\qdx5100-sim-%ls-%016llx", kind, static_cast<unsigned long long>(hash));
        // Opens the mutex if another process has already made it, and does not take ownership; the
        // callers wait for it separately.
        const HANDLE mutex = CreateMutexW(nullptr, FALSE, name);
        if (!mutex)
            error = Reason("cannot make a lock of", path, GetLastError());
        return mutex;
    }
    // Set by Read_State and Replace and consulted by May_Replace, which therefore judges the state
    // as last seen, not as it is now.
    bool state_exists = false;
    DWORD state_attributes = 0;
    unsigned counter = 0;

    // A new file beside the state, with a name no one else has used.
    HANDLE Create_Temporary(std::wstring &temporary, DWORD flags, std::string &error)
    {
        for (int attempt = 0; attempt < 100; ++attempt) {
            // The tick count can repeat within one process, so the counter keeps successive names
            // apart.
            temporary = wide + L".tmp-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
                        std::to_wstring(GetTickCount64()) + L"-" + std::to_wstring(++counter);
            // CREATE_NEW never opens an existing file, and share mode 0 keeps others out while it
            // is written. DELETE access is required for the delete-on-close flag that
            // Check_Writable passes.
            const HANDLE file = CreateFileW(temporary.c_str(), GENERIC_WRITE | DELETE, 0, nullptr, CREATE_NEW,
                                            FILE_ATTRIBUTE_NORMAL | flags, nullptr);
            if (file != INVALID_HANDLE_VALUE)
                return file;
            const DWORD code = GetLastError();
            // Only a name already taken is worth another try; other errors end the loop at once.
            if (code != ERROR_FILE_EXISTS) {
                error = Reason("cannot write the board beside", path, code);
                return INVALID_HANDLE_VALUE;
            }
        }
        error = "cannot write the board beside " + path + ": every name tried is taken";
        return INVALID_HANDLE_VALUE;
    }

    // Check_Writable never touches the state itself, so this test is what lets it notice a
    // read-only one. A state that is missing or has not been read passes.
    bool May_Replace(std::string &error) const
    {
        if (state_exists && (state_attributes & FILE_ATTRIBUTE_READONLY)) {
            error = "cannot change the board: " + path + " is write-protected (read-only)";
            return false;
        }
        return true;
    }
};

State_File::State_File(std::string path, bool make_folders) : handles_(std::make_unique<Handles>())
{
    handles_->path = std::move(path);
    // Converted from the stored copy, because the parameter has just been moved from.
    handles_->wide = Wide(handles_->path);
    handles_->make_folders = make_folders;
}

State_File::~State_File()
{
    if (handles_->queue)
        CloseHandle(handles_->queue);
    if (handles_->handshake)
        CloseHandle(handles_->handshake);
    if (handles_->lock != INVALID_HANDLE_VALUE)
        CloseHandle(handles_->lock);
}

// Opens the lock file once, then tries to lock it. With `wait` it blocks; without, it answers Busy
// after a few milliseconds at most and expects to be called again. A Busy answer may leave this
// object holding the queue mutex, so a caller that gives up must call Stop_Waiting. A mutex
// belongs to a thread, so these calls must come from the same one.
Lock_Result State_File::Lock(bool may_create, std::string &error, bool wait)
{
    Handles &h = *handles_;
    const std::string lock_path = h.path + ".lock";
    if (h.lock == INVALID_HANDLE_VALUE) {
        // Looked at first, so that no lock file is created beside a folder or a link. A state that
        // does not exist yet is no obstacle.
        const DWORD attributes = GetFileAttributesW(h.wide.c_str());
        if (attributes != INVALID_FILE_ATTRIBUTES && Not_A_File(attributes)) {
            error = h.path + " is " + Not_A_File(attributes) + ", not a board state file";
            return Lock_Result::Failed;
        }
        const std::wstring wide = h.wide + L".lock";
        const DWORD disposition = may_create ? OPEN_ALWAYS : OPEN_EXISTING;
        HANDLE file = Open_Plain(wide, GENERIC_READ | GENERIC_WRITE, disposition);
        if (file == INVALID_HANDLE_VALUE && GetLastError() == ERROR_PATH_NOT_FOUND && may_create &&
            h.make_folders) {
            std::error_code ignored; // the second attempt tells what went wrong
            std::filesystem::create_directories(std::filesystem::path(wide).parent_path(), ignored);
            file = Open_Plain(wide, GENERIC_READ | GENERIC_WRITE, disposition);
        }
        if (file == INVALID_HANDLE_VALUE) {
            const DWORD code = GetLastError();
            // A caller that may not create the file gets its absence as an ordinary answer, with
            // `error` untouched. A missing folder counts as such only if this object would make
            // folders itself; otherwise it is a failure.
            if (!may_create && (code == ERROR_FILE_NOT_FOUND || (code == ERROR_PATH_NOT_FOUND && h.make_folders)))
                return Lock_Result::No_Lock_File;
            error = Reason("cannot open the lock file", lock_path, code);
            return Lock_Result::Failed;
        }
        if (!Is_Disk_File(file)) {
            error = lock_path + " is not a plain file, not a lock file";
            CloseHandle(file);
            return Lock_Result::Failed;
        }
        // Kept only after the checks have passed, since later calls skip them when a handle is
        // present.
        h.lock = file;
    }
    auto try_lock = [&](DWORD flags) {
        // The range starts at offset 0 and has the greatest length. It may extend past the end of
        // the file, so an empty lock file can be locked.
        OVERLAPPED whole_file{};
        if (LockFileEx(h.lock, LOCKFILE_EXCLUSIVE_LOCK | flags, 0, MAXDWORD, MAXDWORD, &whole_file))
            return Lock_Result::Locked;
        const DWORD code = GetLastError();
        if (code == ERROR_LOCK_VIOLATION)
            return Lock_Result::Busy;
        error = Reason("cannot lock", lock_path, code);
        return Lock_Result::Failed;
    };
    // A blocking caller waits inside LockFileEx and does not join the queue.
    if (wait)
        return try_lock(0);
    // In turn, as on POSIX (file_lock.h): a waiter keeps the queue mutex,
    // which Windows hands on to the next waiter; a lone caller goes straight
    // to the lock.
    const bool again = std::chrono::steady_clock::now() - h.released < std::chrono::milliseconds(2);
    // The shortcut is closed to a process that has just released the lock: after 0.5 ms it must
    // pass through the queue, after 5 ms it may try directly. Without this, a program that locks
    // in a loop could keep overtaking the waiters.
    if (!h.queued && !again) {
        const Lock_Result result = try_lock(LOCKFILE_FAIL_IMMEDIATELY);
        if (result != Lock_Result::Busy)
            return result;
    }
    if (!h.queued) {
        if (!h.queue && !(h.queue = h.Board_Mutex(L"queue", error)))
            return Lock_Result::Failed;
        // Busy here means that another waiter is ahead; nothing is held, and the next call tries
        // again.
        const DWORD turn = WaitForSingleObject(h.queue, 2);
        if (turn == WAIT_TIMEOUT)
            return Lock_Result::Busy;
        // An abandoned mutex is owned like any other: its previous holder ended without releasing
        // it.
        if (turn != WAIT_OBJECT_0 && turn != WAIT_ABANDONED) {
            error = Reason("cannot wait for the lock of", h.path, GetLastError());
            return Lock_Result::Failed;
        }
        // Remembered so that the next call goes straight to the lock instead of taking the mutex a
        // second time, which would need a second release.
        h.queued = true;
    }
    const Lock_Result result = try_lock(LOCKFILE_FAIL_IMMEDIATELY);
    // Failure ends the turn as well as success, so the next waiter is not held up.
    if (result != Lock_Result::Busy) {
        ReleaseMutex(h.queue);
        h.queued = false;
    }
    return result;
}

void State_File::Unlock()
{
    OVERLAPPED whole_file{};
    // Must name the same range that Lock took. The handle stays open for the next Lock.
    UnlockFileEx(handles_->lock, 0, MAXDWORD, MAXDWORD, &whole_file);
    handles_->released = std::chrono::steady_clock::now();
}

// Independent of the lock file: it needs no earlier Lock and works before any file exists. The
// mutex is made on first use and kept.
Lock_Result State_File::Lock_Handshake(std::string &error)
{
    Handles &h = *handles_;
    if (!h.handshake && !(h.handshake = h.Board_Mutex(L"handshake", error)))
        return Lock_Result::Failed;
    // A short wait rather than a look: Windows hands a released mutex to the
    // thread that waits for it, so a program that asks again at once cannot
    // pass one that waits.
    switch (WaitForSingleObject(h.handshake, 2)) {
    case WAIT_OBJECT_0:
    case WAIT_ABANDONED: // its holder died: the lock is ours
        return Lock_Result::Locked;
    case WAIT_TIMEOUT:
        return Lock_Result::Busy;
    default:
        error = Reason("cannot take the handshake lock of", h.path, GetLastError());
        return Lock_Result::Failed;
    }
}

// Must run on the thread that got Locked from Lock_Handshake, because a mutex can be released only
// by its owner.
void State_File::Unlock_Handshake()
{
    ReleaseMutex(handles_->handshake);
}

// Gives up the place in the queue kept by a Busy answer from Lock. The handshake keeps nothing
// between calls, so there is nothing to give up for it.
void State_File::Stop_Waiting(bool handshake)
{
    Handles &h = *handles_;
    if (!handshake && h.queued)
        ReleaseMutex(h.queue);
    if (!handshake)
        h.queued = false;
}

std::string State_File::Holder(bool)
{
    return "another process";
}

Read State_File::Read_State(size_t limit, std::string &text, std::string &error)
{
    Handles &h = *handles_;
    // Cleared first, so that after a missing or failed read May_Replace does not act on old
    // attributes.
    h.state_exists = false;
    const HANDLE file = Open_Plain(h.wide, GENERIC_READ, OPEN_EXISTING);
    if (file == INVALID_HANDLE_VALUE) {
        const DWORD code = GetLastError();
        if (code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND)
            return Read::Missing;
        // Opening a folder this way fails with a mere access error, so the attributes are asked
        // for to give a clearer reason.
        const DWORD attributes = GetFileAttributesW(h.wide.c_str());
        error = attributes != INVALID_FILE_ATTRIBUTES && Not_A_File(attributes)
                    ? h.path + " is " + Not_A_File(attributes) + ", not a board state file"
                    : Reason("cannot read", h.path, code);
        return Read::Failed;
    }
    BY_HANDLE_FILE_INFORMATION about{};
    std::string problem;
    if (!Is_Disk_File(file) || !GetFileInformationByHandle(file, &about)) {
        problem = h.path + " is not a plain file, not a board state file";
    } else if (!Read_Text(file, limit, text, problem)) {
        // Compares the exact words set by Read_Text; changing them there requires the same change
        // here.
        problem = problem == "too large to be a board state" ? h.path + " is " + problem
                                                             : "cannot read " + h.path + ": " + problem;
    }
    CloseHandle(file);
    if (!problem.empty()) {
        error = problem;
        return Read::Failed;
    }
    h.state_exists = true;
    h.state_attributes = about.dwFileAttributes;
    return Read::Done;
}

// Writes a complete new file beside the state and moves it over the old one, so a failed write
// leaves the old state in place.
bool State_File::Replace(const std::string &text, bool flush, std::string &error)
{
    Handles &h = *handles_;
    if (!h.May_Replace(error))
        return false;
    std::wstring temporary;
    const HANDLE file = h.Create_Temporary(temporary, 0, error);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    bool written = Write_All(file, text) && (!flush || FlushFileBuffers(file));
    // Saved now, because CloseHandle may change the last error.
    DWORD code = written ? ERROR_SUCCESS : GetLastError();
    // The file must be closed before the move, as its share mode of 0 would refuse the rename. A
    // failed close counts as a failed write.
    if (!CloseHandle(file) && written) {
        written = false;
        code = GetLastError();
    }
    if (written) {
        if (MoveFileExW(temporary.c_str(), h.wide.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
            h.state_exists = true;
            // The new file was created with normal attributes, so those of the replaced one no
            // longer apply.
            h.state_attributes = FILE_ATTRIBUTE_NORMAL;
            return true;
        }
        error = Reason("cannot replace", h.path, GetLastError());
    } else {
        error = Reason("cannot write the board beside", h.path, code);
    }
    // Reached on failure only; after a successful move the temporary name is gone.
    DeleteFileW(temporary.c_str());
    return false;
}

// Tries out a replacement by writing the whole text to a temporary file, which also shows whether
// there is room for it. The state is not touched.
bool State_File::Check_Writable(const std::string &text, std::string &error)
{
    Handles &h = *handles_;
    if (!h.May_Replace(error))
        return false;
    std::wstring temporary;
    // The system removes the file when its handle closes, even if the process ends early.
    const HANDLE file = h.Create_Temporary(temporary, FILE_FLAG_DELETE_ON_CLOSE, error);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    const bool written = Write_All(file, text);
    if (!written)
        error = Reason("cannot write the board beside", h.path, GetLastError());
    CloseHandle(file);
    return written;
}

bool Append_To_File(const std::string &path, const std::string &line, std::string &error)
{
    // Append access without general write access makes each write go to the current end of the
    // file, so lines added by other programs are not overwritten. The line is written as given,
    // with no line break added.
    const HANDLE file = Open_Plain(Wide(path), FILE_APPEND_DATA, OPEN_ALWAYS);
    if (file == INVALID_HANDLE_VALUE) {
        error = Reason("cannot open", path, GetLastError());
        return false;
    }
    bool done = Is_Disk_File(file);
    if (!done)
        error = path + " is not a plain file, not a trace file";
    else if (!(done = Write_All(file, line)))
        error = Reason("cannot write", path, GetLastError());
    CloseHandle(file);
    return done;
}

} // namespace qdx::sim::os
