/*
 * Starts programs with CreateProcessW, their output sent to inheritable handles, and collects exit
 * code and text. Run_Child waits before it reads the temporary files, so the output is complete
 * and no pipe can fill up and block the child. Wait_Child closes the process handle, so it may be
 * called once per child.
 */
#include "child_process.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <stdexcept>

namespace {

std::wstring Wide(const std::string &text)
{
    const int length = static_cast<int>(text.size());
    std::wstring wide(MultiByteToWideChar(CP_UTF8, 0, text.data(), length, nullptr, 0), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), length, wide.data(), static_cast<int>(wide.size()));
    return wide;
}

// One argument as the C runtime of the child splits its command line.
std::wstring Quoted(const std::string &argument)
{
    // A backslash is literal to the C runtime unless a quote follows, so it alone needs no
    // quoting. An empty argument does, or it would vanish from the command line.
    if (!argument.empty() && argument.find_first_of(" \t\"") == std::string::npos)
        return Wide(argument);
    std::wstring quoted = L"\"";
    size_t backslashes = 0;
    for (wchar_t c : Wide(argument)) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        // Backslashes before a quote are doubled and one more escapes the quote: one backslash and
        // a quote become three backslashes and a quote. Before other characters they stay as they
        // are.
        quoted.append(c == L'"' ? 2 * backslashes + 1 : backslashes, L'\\');
        quoted += c;
        backslashes = 0;
    }
    // Backslashes at the end stand before the closing quote, so they are doubled to keep it a
    // delimiter.
    quoted.append(2 * backslashes, L'\\');
    return quoted + L"\"";
}

// A handle the child inherits: "NUL", or a temporary file that goes when
// the last handle to it is closed.
HANDLE Inheritable_File(bool discard)
{
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    if (discard)
        return CreateFileW(L"NUL", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                           OPEN_EXISTING, 0, nullptr);
    wchar_t folder[MAX_PATH + 1];
    wchar_t path[MAX_PATH + 1];
    if (!GetTempPathW(MAX_PATH + 1, folder) || !GetTempFileNameW(folder, L"out", 0, path))
        return INVALID_HANDLE_VALUE;
    // GetTempFileNameW has already created the file, so CREATE_ALWAYS opens it again, now
    // inheritable.
    return CreateFileW(path, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                       CREATE_ALWAYS, FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
}

// Starts the program; the system looks for a bare name in this program's
// folder first, as it does for DLLs.
HANDLE Spawn(const std::vector<std::string> &argv, HANDLE out, HANDLE err)
{
    if (out == INVALID_HANDLE_VALUE || err == INVALID_HANDLE_VALUE)
        throw std::runtime_error("cannot open the output files for " + argv[0]);
    std::wstring command_line;
    for (const std::string &argument : argv)
        command_line += (command_line.empty() ? L"" : L" ") + Quoted(argument);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = INVALID_HANDLE_VALUE;
    startup.hStdOutput = out;
    startup.hStdError = err;
    PROCESS_INFORMATION process{};
    // CreateProcessW may write into the command line, so it needs a mutable buffer. Without TRUE
    // the child would not get the output handles.
    if (!CreateProcessW(nullptr, command_line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                        &startup, &process))
        throw std::runtime_error("cannot start " + argv[0]);
    CloseHandle(process.hThread);
    return process.hProcess;
}

// What the child wrote, with its line ends read as text: "\r\n" as "\n".
std::string Contents(HANDLE file)
{
    std::string text;
    LARGE_INTEGER start{};
    // The child moved the file pointer it shares with this handle, so reading starts over from the
    // beginning.
    SetFilePointerEx(file, start, nullptr, FILE_BEGIN);
    char buffer[4096];
    for (DWORD n; ReadFile(file, buffer, sizeof buffer, &n, nullptr) && n > 0;)
        text.append(buffer, n);
    CloseHandle(file);
    // Only the "\r" of a pair goes: "a\r\r\n" becomes "a\r\n", as the search resumes at the "\n".
    for (size_t at = 0; (at = text.find("\r\n", at)) != std::string::npos;)
        text.erase(at, 1);
    return text;
}

} // namespace

Child_Result Run_Child(const std::vector<std::string> &argv)
{
    const HANDLE out = Inheritable_File(false);
    const HANDLE err = Inheritable_File(false);
    const int status = Wait_Child(reinterpret_cast<Child>(Spawn(argv, out, err)));
    return {status, Contents(out), Contents(err)};
}

Child Start_Child(const std::vector<std::string> &argv)
{
    const HANDLE null = Inheritable_File(true);
    const HANDLE child = Spawn(argv, null, null);
    CloseHandle(null);
    return reinterpret_cast<Child>(child);
}

int Wait_Child(Child child)
{
    const HANDLE process = reinterpret_cast<HANDLE>(child);
    DWORD status = 0;
    if (WaitForSingleObject(process, INFINITE) != WAIT_OBJECT_0 || !GetExitCodeProcess(process, &status))
        throw std::runtime_error("lost a child process");
    CloseHandle(process);
    return static_cast<int>(status);
}
