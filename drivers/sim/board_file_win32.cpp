// The state file on Windows: LockFileEx, MoveFileExW and FlushFileBuffers.
#include "board_file_os.h"

#define WIN32_LEAN_AND_MEAN
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#include <shlobj.h>

#include <algorithm>
#include <filesystem>
#include <string>

namespace qdx::sim::os {
namespace {

constexpr DWORD SHARE_ALL = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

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
    const DWORD length = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                            FORMAT_MESSAGE_IGNORE_INSERTS,
                                        nullptr, code, 0, reinterpret_cast<wchar_t *>(&text), 0, nullptr);
    std::wstring message(text ? text : L"", length);
    LocalFree(text);
    message.erase(message.find_last_not_of(L" .\r\n") + 1);
    return message.empty() ? "error " + std::to_string(code) : Narrow(message);
}

std::string Reason(const std::string &what, const std::string &path, DWORD code)
{
    return what + " " + path + ": " + Message(code);
}

std::string Local_App_Data()
{
    std::string folder = Environment("LOCALAPPDATA");
    if (!folder.empty())
        return folder;
    wchar_t *known = nullptr;
    if (SUCCEEDED(SHGetKnownFolderPath(FOLDERID_LocalAppData, 0, nullptr, &known)))
        folder = Narrow(known);
    CoTaskMemFree(known);
    return folder;
}

HANDLE Open_Lock_File(const std::wstring &path)
{
    return CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, SHARE_ALL, nullptr, OPEN_ALWAYS,
                       FILE_ATTRIBUTE_NORMAL, nullptr);
}

bool Write_All(HANDLE file, const std::string &text)
{
    size_t done = 0;
    while (done < text.size()) {
        DWORD written = 0;
        const DWORD chunk = static_cast<DWORD>(std::min<size_t>(text.size() - done, MAXDWORD));
        if (!WriteFile(file, text.data() + done, chunk, &written, nullptr) || written == 0)
            return false;
        done += written;
    }
    return true;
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
        const DWORD length = GetEnvironmentVariableW(wide_name.c_str(), value.data(),
                                                     static_cast<DWORD>(value.size()));
        if (length < value.size()) { // fits; 0 when not set
            value.resize(length);
            return Narrow(value);
        }
        value.resize(length); // the size it needs, with the terminating zero
    }
}

std::string Default_State_Path()
{
    return Local_App_Data() + "\\qdx5100-sim\\board.state";
}

File Lock_File(const std::string &path, bool make_folders, std::string &error)
{
    const std::wstring wide = Wide(path);
    HANDLE file = Open_Lock_File(wide);
    if (file == INVALID_HANDLE_VALUE && GetLastError() == ERROR_PATH_NOT_FOUND && make_folders) {
        std::error_code ignored; // the second attempt tells what went wrong
        std::filesystem::create_directories(std::filesystem::path(wide).parent_path(), ignored);
        file = Open_Lock_File(wide);
    }
    if (file == INVALID_HANDLE_VALUE) {
        error = Reason("cannot open", path, GetLastError());
        return NO_FILE;
    }
    OVERLAPPED whole_file{};
    if (!LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK, 0, MAXDWORD, MAXDWORD, &whole_file)) {
        error = Reason("cannot lock", path, GetLastError());
        CloseHandle(file);
        return NO_FILE;
    }
    return reinterpret_cast<File>(file);
}

void Unlock_File(File file)
{
    const HANDLE handle = reinterpret_cast<HANDLE>(file);
    // Closing alone would release the lock only when the system gets round
    // to it; the next process should not have to wait for that.
    OVERLAPPED whole_file{};
    UnlockFileEx(handle, 0, MAXDWORD, MAXDWORD, &whole_file);
    CloseHandle(handle);
}

Read Read_File(const std::string &path, size_t limit, std::string &text, std::string &error)
{
    const std::wstring wide = Wide(path);
    const HANDLE file = CreateFileW(wide.c_str(), GENERIC_READ, SHARE_ALL, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        const DWORD code = GetLastError();
        if (code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND)
            return Read::Missing;
        // A folder cannot be opened as a file; say so rather than "access denied".
        const DWORD attributes = GetFileAttributesW(wide.c_str());
        error = attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)
                    ? "cannot read " + path + ": not a regular file"
                    : Reason("cannot read", path, code);
        return Read::Failed;
    }
    std::string problem;
    const bool read_whole = Read_Text(file, limit, text, problem);
    CloseHandle(file);
    if (!read_whole) {
        error = "cannot read " + path + ": " + problem;
        return Read::Failed;
    }
    return Read::Done;
}

bool Replace_File(const std::string &path, const std::string &text, bool flush, std::string &error)
{
    const std::string temporary = path + ".tmp";
    const std::wstring wide_temporary = Wide(temporary);
    const HANDLE file = CreateFileW(wide_temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        error = Reason("cannot write", temporary, GetLastError());
        return false;
    }
    bool written = Write_All(file, text) && (!flush || FlushFileBuffers(file));
    DWORD code = written ? ERROR_SUCCESS : GetLastError();
    if (!CloseHandle(file) && written) {
        written = false;
        code = GetLastError();
    }
    if (written) {
        if (MoveFileExW(wide_temporary.c_str(), Wide(path).c_str(),
                        MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
            return true;
        error = Reason("cannot replace", path, GetLastError());
    } else {
        error = Reason("cannot write", temporary, code);
    }
    DeleteFileW(wide_temporary.c_str());
    return false;
}

} // namespace qdx::sim::os
