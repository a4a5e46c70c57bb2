/*
 * Drives another process's dialog from outside through window handles and messages, keeping text
 * as UTF-8 for the caller and UTF-16 towards Windows. The constructor starts the program and polls
 * its top-level windows until the main dialog shows; the control methods then look up their target
 * under that window by ID. Sent messages return after the receiver has handled them, while a press
 * that opens a modal box is posted and the box is awaited by polling. What a box shows is copied
 * into a Box, whose strings outlive the window.
 */
#include "utility_process.h"

#include <chrono>
#include <stdexcept>
#include <thread>

namespace utility_test {

namespace {

constexpr DWORD STARTUP_WAIT_MS = 30000;
constexpr DWORD WAIT_MS = 10000;
constexpr auto POLL = std::chrono::milliseconds(10);

std::wstring WindowTextW(HWND window)
{
    const LRESULT length = SendMessageW(window, WM_GETTEXTLENGTH, 0, 0);
    // The length leaves out the terminator, so the buffer has one more place, and the count
    // WM_GETTEXT returns cuts it off again: "OK" gives length 2, a buffer of 3 and a result of 2
    // characters.
    std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
    const LRESULT copied = SendMessageW(window, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()));
    text.resize(static_cast<std::size_t>(copied));
    return text;
}

bool IsDialogWindow(HWND window)
{
    // #32770 is the class Windows gives to dialogs, message boxes included.
    return ClassOf(window) == "#32770";
}

// Asks ready() before looking at the clock, so it is called at least once, even with 0
// milliseconds, and a condition met during the last sleep still counts. A slow ready() can stretch
// the wait past the limit.
template <typename Ready> bool WaitFor(Ready &&ready, DWORD milliseconds)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    while (!ready()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(POLL);
    }
    return true;
}

} // namespace

std::wstring Widen(const std::string &text)
{
    // The conversion call treats a length of 0 as an error, so empty text is answered here. The
    // size is passed explicitly, so the count it returns includes no terminator.
    if (text.empty())
        return std::wstring();
    const int length = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(), length);
    return wide;
}

std::string Narrow(const std::wstring &text)
{
    if (text.empty())
        return std::string();
    const int length = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0,
                                           nullptr, nullptr);
    std::string narrow(static_cast<std::size_t>(length), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), narrow.data(), length, nullptr,
                        nullptr);
    return narrow;
}

std::wstring TestFolder()
{
    std::wstring path(MAX_PATH * 4, L'\0');
    path.resize(GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size())));
    // Keeps the separator: C:\t\a.exe has its last one at index 4, so 5 characters remain, C:\t\.
    return path.substr(0, path.find_last_of(L"\\/") + 1);
}

std::string TextOf(HWND window)
{
    return Narrow(WindowTextW(window));
}

std::string ClassOf(HWND window)
{
    wchar_t name[256] = {};
    GetClassNameW(window, name, 256);
    return Narrow(name);
}

Box ReadBox(HWND window)
{
    Box box;
    box.window = window;
    box.caption = TextOf(window);
    // Walks the direct children in their Z order, which is therefore the order of texts and
    // buttons.
    for (HWND child = GetWindow(window, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        if (!IsWindowVisible(child))
            continue;
        const std::string kind = ClassOf(child);
        const LONG style = GetWindowLongW(child, GWL_STYLE);
        if (_stricmp(kind.c_str(), "Static") == 0) {
            // The static type is a number in the low bits, not a set of flags: SS_ICON is 3 and
            // SS_CENTER 1, so the masked value must be compared whole.
            if ((style & SS_TYPEMASK) == SS_ICON) {
                box.icon = box.icon || SendMessageW(child, STM_GETICON, 0, 0) != 0;
            } else {
                const std::string text = TextOf(child);
                if (!text.empty())
                    box.texts.push_back(text);
            }
        } else if (_stricmp(kind.c_str(), "Button") == 0) {
            box.buttons.push_back(TextOf(child));
        }
    }
    return box;
}

UtilityProcess::UtilityProcess(const std::wstring &folder, const std::wstring &statePath)
{
    // Must be set before CreateProcessW, which passes no environment block and so lets the child
    // inherit this process's variables.
    SetEnvironmentVariableW(L"QDX5100_SIM_STATE", statePath.c_str());
    std::wstring program = folder + L"QDX5100_IO_Utility.exe";
    // CreateProcessW may write to the command line, hence a buffer of its own; the quotes keep a
    // folder with spaces in one argument.
    std::wstring commandLine = L"\"" + program + L"\"";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    if (!CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, folder.c_str(),
                        &startup, &m_process))
        throw std::runtime_error("cannot start " + Narrow(program));

    // The main window is shown once its initialisation has returned; a box
    // during the initialisation comes first.
    const bool ready = WaitFor(
        [this] {
            struct Search {
                DWORD process;
                HWND main;
                HWND box;
            } search{m_process.dwProcessId, nullptr, nullptr};
            EnumWindows(
                [](HWND window, LPARAM data) -> BOOL {
                    auto &search = *reinterpret_cast<Search *>(data);
                    DWORD process = 0;
                    GetWindowThreadProcessId(window, &process);
                    if (process != search.process || !IsWindowVisible(window) || !IsDialogWindow(window))
                        return TRUE;
                    // Both kinds of window are dialogs of the same process; having a control 1000
                    // is what marks the main one.
                    if (GetDlgItem(window, 1000))
                        search.main = window;
                    else
                        search.box = window;
                    return TRUE;
                },
                reinterpret_cast<LPARAM>(&search));
            if (search.main) {
                m_window = search.main;
                return true;
            }
            // The stored handle stays set after the box has closed, so a single startup box is
            // read and dismissed. Its contents are copied first, as they go with the window.
            if (search.box && !m_startupBox.window) {
                m_startupBox = ReadBox(search.box);
                dismiss(m_startupBox);
            }
            // A process that has ended also stops the wait, rather than using up the whole
            // timeout; m_window is then still null and the check below throws.
            return !running();
        },
        STARTUP_WAIT_MS);
    if (!ready || !m_window)
        throw std::runtime_error("the utility's main window did not open");
}

UtilityProcess::~UtilityProcess()
{
    if (running()) {
        TerminateProcess(m_process.hProcess, 1);
        // TerminateProcess only starts the ending; the wait lets it finish before the handles are
        // closed.
        WaitForSingleObject(m_process.hProcess, WAIT_MS);
    }
    CloseHandle(m_process.hThread);
    CloseHandle(m_process.hProcess);
}

bool UtilityProcess::running() const
{
    // A timeout of 0 makes this a query: the handle is signalled once the process has ended, so
    // WAIT_TIMEOUT means it still runs.
    return WaitForSingleObject(m_process.hProcess, 0) == WAIT_TIMEOUT;
}

bool UtilityProcess::waitExit(DWORD milliseconds)
{
    return WaitForSingleObject(m_process.hProcess, milliseconds) == WAIT_OBJECT_0;
}

HWND UtilityProcess::item(int id) const
{
    return GetDlgItem(m_window, id);
}

std::string UtilityProcess::text(int id) const
{
    return TextOf(item(id));
}

bool UtilityProcess::waitText(int id, const std::string &text) const
{
    return WaitFor([&] { return this->text(id) == text; }, WAIT_MS);
}

std::vector<std::string> UtilityProcess::items(int listId) const
{
    std::vector<std::string> items;
    HWND list = item(listId);
    const LRESULT count = SendMessageW(list, CB_GETCOUNT, 0, 0);
    // CB_GETCOUNT answers CB_ERR, which is -1, on failure; the loop then does not run and the list
    // comes back empty.
    for (LRESULT i = 0; i < count; ++i) {
        const LRESULT length = SendMessageW(list, CB_GETLBTEXTLEN, static_cast<WPARAM>(i), 0);
        std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
        SendMessageW(list, CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text.data()));
        text.resize(static_cast<std::size_t>(length));
        items.push_back(Narrow(text));
    }
    return items;
}

int UtilityProcess::selection(int listId) const
{
    // CB_ERR, -1, when no entry is selected.
    return static_cast<int>(SendMessageW(item(listId), CB_GETCURSEL, 0, 0));
}

void UtilityProcess::select(int listId, int index)
{
    // CB_SETCURSEL sends the parent no CBN_SELCHANGE, so this call alone does not run a handler
    // for that notification.
    SendMessageW(item(listId), CB_SETCURSEL, static_cast<WPARAM>(index), 0);
}

void UtilityProcess::type(int id, const std::string &text)
{
    HWND control = item(id);
    // A list takes typing in its text part, a window of its own.
    HWND edit = _stricmp(ClassOf(control).c_str(), "ComboBox") == 0 ? GetWindow(control, GW_CHILD) : control;
    if (!edit || _stricmp(ClassOf(edit).c_str(), "Edit") != 0)
        throw std::runtime_error("control " + std::to_string(id) + " cannot be typed into");
    // 0 to -1 selects the whole text, which WM_CLEAR then deletes, so the characters sent next
    // replace it instead of joining it.
    SendMessageW(edit, EM_SETSEL, 0, -1);
    SendMessageW(edit, WM_CLEAR, 0, 0);
    for (wchar_t c : Widen(text))
        SendMessageW(edit, WM_CHAR, c, 1);
}

void UtilityProcess::click(int id)
{
    DWORD_PTR result = 0;
    // A sent click returns after the handler does, so a handler that holds a modal box open would
    // run into this timeout; clickForBox is for those.
    if (!SendMessageTimeoutW(item(id), BM_CLICK, 0, 0, SMTO_NORMAL, WAIT_MS, &result))
        throw std::runtime_error("button " + std::to_string(id) + " did not answer");
}

Box UtilityProcess::clickForBox(int id)
{
    // Posting returns at once, leaving this thread free to look for the box while the handler is
    // still inside it. The box is expected to carry the main window's own caption, which is why
    // waitBox excludes m_window.
    PostMessageW(item(id), BM_CLICK, 0, 0);
    return waitBox(TextOf(m_window));
}

void UtilityProcess::key(HWND control, WPARAM virtualKey)
{
    PostMessageW(control, WM_KEYDOWN, virtualKey, 1);
    // Repeat count 1 with bits 30 and 31 set: the key was down before and is now being released.
    PostMessageW(control, WM_KEYUP, virtualKey, 0xC0000001);
}

void UtilityProcess::focusByClick(int id)
{
    HWND control = item(id);
    SendMessageW(control, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(2, 2));
    SendMessageW(control, WM_LBUTTONUP, 0, MAKELPARAM(2, 2));
    WaitFor([&] { return focus() == control; }, WAIT_MS);
}

HWND UtilityProcess::focus() const
{
    GUITHREADINFO info{};
    info.cbSize = sizeof info;
    // Focus belongs to a thread's input state, so GetFocus here would not see the other process's;
    // this asks for its primary thread.
    if (!GetGUIThreadInfo(m_process.dwThreadId, &info))
        return nullptr;
    HWND focus = info.hwndFocus;
    HWND parent = focus ? GetParent(focus) : nullptr;
    // The text part of a combo box is a child window without the ID callers know, so the combo box
    // is returned in its place.
    if (parent && parent != m_window && _stricmp(ClassOf(parent).c_str(), "ComboBox") == 0)
        return parent;
    return focus;
}

HWND UtilityProcess::waitFocusChange(HWND from) const
{
    HWND now = from;
    // Keeps the last reading, so a timeout returns `from` itself. A null focus counts as a change
    // too.
    WaitFor([&] { return (now = focus()) != from; }, WAIT_MS);
    return now;
}

HWND UtilityProcess::findWindow(const std::string &caption, HWND except, DWORD milliseconds) const
{
    HWND found = nullptr;
    WaitFor(
        [&] {
            struct Search {
                DWORD process;
                HWND except;
                std::wstring caption;
                HWND found;
            } search{m_process.dwProcessId, except, Widen(caption), nullptr};
            EnumWindows(
                [](HWND window, LPARAM data) -> BOOL {
                    auto &search = *reinterpret_cast<Search *>(data);
                    DWORD process = 0;
                    GetWindowThreadProcessId(window, &process);
                    // The order matters: reading the caption sends a message and waits for the
                    // answer, so it comes last and goes only to visible dialogs of this process.
                    if (process == search.process && window != search.except && IsWindowVisible(window)
                        && IsDialogWindow(window) && WindowTextW(window) == search.caption) {
                        search.found = window;
                        return FALSE;
                    }
                    return TRUE;
                },
                reinterpret_cast<LPARAM>(&search));
            found = search.found;
            return found != nullptr;
        },
        milliseconds);
    // Null when no window with exactly this caption showed up in time.
    return found;
}

Box UtilityProcess::waitBox(const std::string &caption) const
{
    HWND window = findWindow(caption, m_window, WAIT_MS);
    if (!window)
        throw std::runtime_error("no window \"" + caption + "\" opened");
    return ReadBox(window);
}

void UtilityProcess::dismiss(const Box &box)
{
    for (HWND child = GetWindow(box.window, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        if (GetDlgCtrlID(child) == IDOK) {
            PostMessageW(child, BM_CLICK, 0, 0);
            break;
        }
    }
    // Waits until the handle is gone, so that a later search by caption does not find the same box
    // again.
    WaitFor([&] { return !IsWindow(box.window); }, WAIT_MS);
}

} // namespace utility_test
