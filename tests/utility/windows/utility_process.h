// QDX5100_IO_Utility.exe started and driven from this process, as a person
// at the board would use it: its windows are found by caption, controls are
// read and pressed by ID with window messages, which Wine, like Windows,
// carries across processes.
#ifndef QDX5100_TESTS_UTILITY_PROCESS_H
#define QDX5100_TESTS_UTILITY_PROCESS_H

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <string>
#include <vector>

namespace utility_test {

std::wstring Widen(const std::string &text);
std::string Narrow(const std::wstring &text);

// The folder of this test program, with a trailing backslash.
std::wstring TestFolder();

// A window's text read with WM_GETTEXT, which crosses processes.
std::string TextOf(HWND window);
std::string ClassOf(HWND window);

// The message box or dialog that a window of the utility opened.
struct Box {
    HWND window = nullptr;
    std::string caption;
    std::vector<std::string> texts; // of its visible static controls
    std::vector<std::string> buttons;
    bool icon = false; // shows an icon
};

class UtilityProcess
{
public:
    // Starts folder\QDX5100_IO_Utility.exe with the simulated board's state
    // in statePath and waits for its main window. A message box that opens
    // before the main window is kept for startupBox().
    UtilityProcess(const std::wstring &folder, const std::wstring &statePath);
    ~UtilityProcess();
    UtilityProcess(const UtilityProcess &) = delete;
    UtilityProcess &operator=(const UtilityProcess &) = delete;

    HWND window() const { return m_window; }
    HWND item(int id) const;
    const Box &startupBox() const { return m_startupBox; }

    std::string text(int id) const;
    // Waits for a control to show the text; false when it did not in time.
    bool waitText(int id, const std::string &text) const;
    std::vector<std::string> items(int listId) const;
    int selection(int listId) const;
    void select(int listId, int index);
    // Replaces the text of an edit field or of a list's text part as typing
    // would, with the notifications that typing sends.
    void type(int id, const std::string &text);
    // Presses a button and returns once its handler has run.
    void click(int id);
    // Presses a button whose handler opens a box and returns the box, open.
    Box clickForBox(int id);
    // Posts a key to a control, as the keyboard would with the focus there.
    void key(HWND control, WPARAM virtualKey);
    // Gives a control the focus with a click on it, and waits until it has.
    void focusByClick(int id);
    // The control that has the keyboard focus (a list for its text part).
    HWND focus() const;
    // Waits for the focus to leave `from`.
    HWND waitFocusChange(HWND from) const;
    // Waits for a new top-level window of the process other than the ones
    // already known, with the given caption.
    Box waitBox(const std::string &caption) const;
    static void dismiss(const Box &box);

    // True when the process ended within the time allowed.
    bool waitExit(DWORD milliseconds = 10000);
    bool running() const;

private:
    HWND findWindow(const std::string &caption, HWND except, DWORD milliseconds) const;

    PROCESS_INFORMATION m_process{};
    HWND m_window = nullptr;
    Box m_startupBox;
};

// Reads a box: caption, static texts, buttons, icon.
Box ReadBox(HWND window);

} // namespace utility_test

#endif
