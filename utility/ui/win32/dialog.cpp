/*
 * Runs a dialog template as a modal window and routes its messages to the virtual methods and
 * click handlers of Dialog. DoModal() builds the in-memory template and enters the dialog manager,
 * which calls Window::Procedure; WM_INITDIALOG ties the window handle to the object, and Handle()
 * dispatches from then on. The item methods find their control through that handle, so before and
 * after the modal run they do nothing or return a default. FitToScreen() decides whether the
 * window scrolls, and ScrollBy() does the scrolling for the bars, the wheel and the focus alike.
 */
#include "windows_api.h"

#include "dialog.h"

#include <algorithm>

#include "dialog_template_builder.h"
#include "utf.h"

namespace ui {

namespace {

// Sent to the dialog by a control that took the focus; wParam: the control.
constexpr UINT WM_APP_CONTROL_FOCUSED = WM_APP + 1;

// Dialog units kept in view around the control that takes the focus: the
// room between a group box and its controls.
constexpr int FOCUS_MARGIN = 5;

// Wheel notches scroll three lines of 8 dialog units each.
constexpr int WHEEL_LINE_UNITS = 8;

// Tells the dialog when one of its controls takes the focus, also a list's
// text part, which stands for its list.
LRESULT CALLBACK FocusWatch(HWND control, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR id, DWORD_PTR dialog)
{
    if (message == WM_SETFOCUS) {
        HWND parent = GetParent(control);
        HWND shown = parent == reinterpret_cast<HWND>(dialog) ? control : parent;
        // Posted, not sent, so that the scrolling happens after the focus change has run its
        // course and not in the middle of it.
        PostMessageW(reinterpret_cast<HWND>(dialog), WM_APP_CONTROL_FOCUSED, reinterpret_cast<WPARAM>(shown), 0);
    } else if (message == WM_NCDESTROY) {
        // A subclass has to be removed before its window is gone; WM_NCDESTROY is the last message
        // the window gets.
        RemoveWindowSubclass(control, FocusWatch, id);
    }
    return DefSubclassProc(control, message, wParam, lParam);
}

std::wstring WindowText(HWND window)
{
    const int length = GetWindowTextLengthW(window);
    // One more character than the length, for the terminating zero that GetWindowTextW writes. The
    // reported length can exceed the real one, so the text is then cut to the count copied.
    std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
    const int copied = GetWindowTextW(window, text.data(), length + 1);
    text.resize(static_cast<std::size_t>(std::max(copied, 0)));
    return text;
}

} // namespace

// The Win32 side of a Dialog, which keeps Windows types out of the header. It is created with its
// Dialog and refers back to it; hwnd is set from WM_INITDIALOG until DoModal() returns.
struct Dialog::Window {
    explicit Window(Dialog &dialog) : dialog(dialog) {}

    static INT_PTR CALLBACK Procedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    INT_PTR Handle(UINT message, WPARAM wParam, LPARAM lParam);
    void OnCommand(int id);
    void WatchFocus();
    void FitToScreen();
    void ScrollBy(int dx, int dy);
    void OnScroll(int bar, WORD request);
    void ScrollIntoView(HWND control);
    void PaintIcon();
    HWND Item(int id) const;

    Dialog &dialog;
    HWND hwnd = nullptr;
    HICON bigIcon = nullptr;
    HICON smallIcon = nullptr;
    // Set by the base OnSysCommand() and read by Handle() right after the call: true means that
    // Windows still has to carry out the command.
    bool sysCommandDefault = false;
    SIZE full{};     // the client area the template asks for, in pixels
    POINT origin{};  // how far the controls are scrolled
    // Set once FitToScreen() has found the controls too large for the screen; while false, neither
    // the wheel nor the focus scrolls.
    bool scrolls = false;
};

// The template is kept by reference, so it must outlive the dialog.
Dialog::Dialog(const DialogTemplate &dialogTemplate)
    : m_template(dialogTemplate), m_window(std::make_unique<Window>(*this))
{
}

// Defined here, where Window is a complete type: unique_ptr needs that to delete it.
Dialog::~Dialog() = default;

int Dialog::DoModal()
{
    // The vector of 32-bit words gives the DWORD alignment that Windows demands of a template.
    const std::vector<std::uint32_t> memoryTemplate = BuildDialogTemplate(m_template);
    const INT_PTR result = DialogBoxIndirectParamW(
        GetModuleHandleW(nullptr), reinterpret_cast<LPCDLGTEMPLATEW>(memoryTemplate.data()), GetActiveWindow(),
        &Window::Procedure, reinterpret_cast<LPARAM>(this));
    // The window is gone by now; with the handle cleared, later item calls return defaults instead
    // of addressing a dead window.
    m_window->hwnd = nullptr;
    return static_cast<int>(result);
}

void Dialog::EndDialog(int result)
{
    // The global function only marks the modal loop to end, so the handler that called this still
    // finishes with a live window.
    if (m_window->hwnd)
        ::EndDialog(m_window->hwnd, result);
}

void Dialog::SendSysCommand(int command)
{
    // Sent, not posted: OnSysCommand() has run by the time this returns.
    if (m_window->hwnd)
        SendMessageW(m_window->hwnd, WM_SYSCOMMAND, static_cast<WPARAM>(command), 0);
}

bool Dialog::OnInitDialog()
{
    DoDataExchange();
    return true;
}

void Dialog::OnSysCommand(int)
{
    // An override that deals with a command itself leaves out the call to this method; the flag
    // then stays false and Handle() suppresses the default action.
    m_window->sysCommandDefault = true;
}

void Dialog::OnOK()
{
    EndDialog(IDOK);
}

void Dialog::OnCancel()
{
    EndDialog(IDCANCEL);
}

void Dialog::OnClicked(int id, std::function<void()> handler)
{
    // One handler per ID: a second registration replaces the first. A handler for IDOK or IDCANCEL
    // runs in place of OnOK() or OnCancel().
    m_clickHandlers[id] = std::move(handler);
}

HWND Dialog::Window::Item(int id) const
{
    return hwnd ? GetDlgItem(hwnd, id) : nullptr;
}

std::string Dialog::ItemText(int id) const
{
    HWND item = m_window->Item(id);
    return item ? Narrow(WindowText(item)) : std::string();
}

void Dialog::SetItemText(int id, const std::string &text)
{
    if (HWND item = m_window->Item(id))
        SetWindowTextW(item, Widen(text).c_str());
}

void Dialog::ClearList(int id)
{
    if (HWND item = m_window->Item(id)) {
        SendMessageW(item, CB_RESETCONTENT, 0, 0);
        SetWindowTextW(item, L"");
    }
}

int Dialog::InsertListItem(int id, int index, const std::string &text)
{
    HWND item = m_window->Item(id);
    if (!item)
        return -1;
    const std::wstring wide = Widen(text);
    // CB_INSERTSTRING keeps the given position even in a list with CBS_SORT, where CB_ADDSTRING
    // would sort the item in. An index of -1 appends.
    const LRESULT result = SendMessageW(item, CB_INSERTSTRING, static_cast<WPARAM>(index),
                                        reinterpret_cast<LPARAM>(wide.c_str()));
    // CB_ERR (-1) and CB_ERRSPACE (-2) both become -1.
    return result < 0 ? -1 : static_cast<int>(result);
}

int Dialog::SelectListItem(int id, int index)
{
    HWND item = m_window->Item(id);
    if (!item)
        return -1;
    // An index of -1 clears the selection and the text part. CB_SETCURSEL answers that with CB_ERR
    // too, so a result of -1 need not mean a failure.
    const LRESULT result = SendMessageW(item, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
    return result < 0 ? -1 : static_cast<int>(result);
}

int Dialog::SelectedListItem(int id) const
{
    HWND item = m_window->Item(id);
    if (!item)
        return -1;
    const LRESULT result = SendMessageW(item, CB_GETCURSEL, 0, 0);
    return result < 0 ? -1 : static_cast<int>(result);
}

std::vector<std::string> Dialog::ListItems(int id) const
{
    std::vector<std::string> items;
    HWND item = m_window->Item(id);
    if (!item)
        return items;
    const LRESULT count = SendMessageW(item, CB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < count; ++i) {
        const LRESULT length = SendMessageW(item, CB_GETLBTEXTLEN, static_cast<WPARAM>(i), 0);
        // CB_GETLBTEXTLEN does not count the terminating zero that CB_GETLBTEXT writes: an item of
        // 5 characters needs 6. A failed query counts as length 0 and gives an empty string.
        std::wstring text(static_cast<std::size_t>(std::max<LRESULT>(length, 0)) + 1, L'\0');
        SendMessageW(item, CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text.data()));
        text.resize(static_cast<std::size_t>(std::max<LRESULT>(length, 0)));
        items.push_back(Narrow(text));
    }
    return items;
}

void Dialog::EnableItem(int id, bool enabled)
{
    if (HWND item = m_window->Item(id))
        EnableWindow(item, enabled ? TRUE : FALSE);
}

bool Dialog::IsItemEnabled(int id) const
{
    HWND item = m_window->Item(id);
    return item && IsWindowEnabled(item);
}

// A plain message box has no place for details that the user unfolds; the
// text is left as it stands rather than run together with them.
void Dialog::ShowMessage(const std::string &text, const std::string &caption, MessageIcon icon,
                         const std::string &)
{
    const UINT type = MB_OK | (icon == MessageIcon::Warning ? MB_ICONWARNING : 0);
    // Outside the modal run the handle is null and the box has no owner.
    MessageBoxW(m_window->hwnd, Widen(text).c_str(), Widen(caption).c_str(), type);
}

void Dialog::AppendSystemMenuSeparator()
{
    // FALSE asks for this window's own copy of the system menu, so the additions do not show in
    // other windows.
    if (HMENU menu = m_window->hwnd ? GetSystemMenu(m_window->hwnd, FALSE) : nullptr)
        AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
}

void Dialog::AppendSystemMenuItem(const std::string &text, int command)
{
    if (HMENU menu = m_window->hwnd ? GetSystemMenu(m_window->hwnd, FALSE) : nullptr)
        AppendMenuW(menu, MF_STRING, static_cast<UINT_PTR>(command), Widen(text).c_str());
}

// Icons loaded from the program's resources are shared: the system owns them.
void Dialog::SetIcon(int iconId)
{
    HWND hwnd = m_window->hwnd;
    if (!hwnd)
        return;
    HINSTANCE module = GetModuleHandleW(nullptr);
    // Kept beyond this call because PaintIcon() and WM_QUERYDRAGICON use the big icon later.
    m_window->bigIcon = static_cast<HICON>(LoadImageW(module, MAKEINTRESOURCEW(iconId), IMAGE_ICON,
                                                      GetSystemMetrics(SM_CXICON), GetSystemMetrics(SM_CYICON),
                                                      LR_SHARED));
    m_window->smallIcon = static_cast<HICON>(LoadImageW(module, MAKEINTRESOURCEW(iconId), IMAGE_ICON,
                                                        GetSystemMetrics(SM_CXSMICON),
                                                        GetSystemMetrics(SM_CYSMICON), LR_SHARED));
    SendMessageW(hwnd, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(m_window->bigIcon));
    SendMessageW(hwnd, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(m_window->smallIcon));
}

INT_PTR CALLBACK Dialog::Window::Procedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_INITDIALOG) {
        // lParam is the Dialog pointer that DoModal() passed; stored in the window, it lets later
        // messages find their object.
        SetWindowLongPtrW(hwnd, DWLP_USER, lParam);
        reinterpret_cast<Dialog *>(lParam)->m_window->hwnd = hwnd;
    }
    auto *dialog = reinterpret_cast<Dialog *>(GetWindowLongPtrW(hwnd, DWLP_USER));
    // Windows sends some messages, WM_SETFONT among them, before WM_INITDIALOG. The slot is still
    // zero then, and they get the default handling.
    if (!dialog)
        return FALSE;
    return dialog->m_window->Handle(message, wParam, lParam);
}

INT_PTR Dialog::Window::Handle(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_INITDIALOG:
        // Size and focus watch come before OnInitDialog(), so that it finds the window at its
        // final size and the first focus change is already noticed.
        FitToScreen();
        WatchFocus();
        return dialog.OnInitDialog() ? TRUE : FALSE;
    case WM_COMMAND:
        switch (HIWORD(wParam)) {
        case BN_CLICKED: // also Enter (IDOK) and Esc (IDCANCEL)
            OnCommand(LOWORD(wParam));
            return TRUE;
        default:
            return FALSE;
        }
    case WM_SYSCOMMAND:
        // Cleared first, so that the answer to an earlier command does not count for this one.
        // FALSE lets the dialog manager do the default action; TRUE with a result of 0 ends the
        // command here.
        sysCommandDefault = false;
        dialog.OnSysCommand(static_cast<int>(wParam));
        if (sysCommandDefault)
            return FALSE;
        SetWindowLongPtrW(hwnd, DWLP_MSGRESULT, 0);
        return TRUE;
    case WM_PAINT:
        if (!IsIconic(hwnd))
            return FALSE;
        PaintIcon();
        return TRUE;
    case WM_QUERYDRAGICON:
        // One of the few messages whose result a dialog procedure returns directly and not through
        // DWLP_MSGRESULT.
        return reinterpret_cast<INT_PTR>(bigIcon);
    case WM_HSCROLL:
    case WM_VSCROLL:
        if (lParam)
            return FALSE; // a control's own scroll bar
        OnScroll(message == WM_HSCROLL ? SB_HORZ : SB_VERT, LOWORD(wParam));
        return TRUE;
    case WM_MOUSEWHEEL:
        if (!scrolls)
            return FALSE;
        {
            RECT line{0, 0, 0, 3 * WHEEL_LINE_UNITS};
            MapDialogRect(hwnd, &line);
            const int notches = GET_WHEEL_DELTA_WPARAM(wParam) / WHEEL_DELTA;
            // A turn towards the user has a negative delta and must move the view down, hence the
            // minus: -120 is -1 notch and scrolls by +24 vertical dialog units, converted to
            // pixels.
            ScrollBy(0, -notches * line.bottom);
        }
        return TRUE;
    case WM_APP_CONTROL_FOCUSED:
        ScrollIntoView(reinterpret_cast<HWND>(wParam));
        return TRUE;
    case WM_DESTROY:
        if (!dialog.m_destroyed) {
            // Set before the call, so that IsWindowDestroyed() is already true inside OnDestroy(),
            // which runs at most once per Dialog.
            dialog.m_destroyed = true;
            dialog.OnDestroy();
        }
        return FALSE;
    default:
        return FALSE;
    }
}

void Dialog::Window::OnCommand(int id)
{
    // Enter presses the push button that has the focus, however the focus
    // got there; the dialog manager does so only for one it made the default.
    if (id == IDOK && !GetDlgItem(hwnd, IDOK)) {
        HWND focus = GetFocus();
        const LONG type = focus ? GetWindowLongW(focus, GWL_STYLE) & BS_TYPEMASK : -1;
        wchar_t kind[16] = {};
        // The class must be compared as well, because the low style bits differ in meaning between
        // classes: BS_PUSHBUTTON is 0, and so are those bits in an edit field with ES_LEFT and
        // ES_AUTOHSCROLL.
        if (focus && IsChild(hwnd, focus) && GetClassNameW(focus, kind, 16) && lstrcmpiW(kind, L"Button") == 0
            && (type == BS_PUSHBUTTON || type == BS_DEFPUSHBUTTON))
            id = GetDlgCtrlID(focus);
    }
    // The id may by now be that of the focused button, so Enter and a click reach the same
    // handler. An ID with no handler does nothing unless it is IDOK or IDCANCEL.
    const auto handler = dialog.m_clickHandlers.find(id);
    if (handler != dialog.m_clickHandlers.end())
        handler->second();
    else if (id == IDOK)
        dialog.OnOK();
    else if (id == IDCANCEL)
        dialog.OnCancel();
}

void Dialog::Window::WatchFocus()
{
    for (HWND child = GetWindow(hwnd, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        // The dialog's handle goes along as reference data: FocusWatch uses it to recognise direct
        // children and as the target of its message.
        SetWindowSubclass(child, FocusWatch, 1, reinterpret_cast<DWORD_PTR>(hwnd));
        // A list's text part is a window of its own.
        if (HWND part = GetWindow(child, GW_CHILD))
            SetWindowSubclass(part, FocusWatch, 1, reinterpret_cast<DWORD_PTR>(hwnd));
    }
}

// The template's size where the screen's work area has room for it; else
// the room there is, with a scroll bar for each direction that does not fit.
void Dialog::Window::FitToScreen()
{
    // The template's size: the window manager may already have cut the
    // window down to the screen.
    RECT page{0, 0, dialog.m_template.width, dialog.m_template.height};
    MapDialogRect(hwnd, &page);
    full = {page.right, page.bottom};
    RECT client{};
    GetClientRect(hwnd, &client);
    RECT outer{};
    GetWindowRect(hwnd, &outer);
    // Caption and borders: what the window needs beyond its client area.
    const int frameWidth = (outer.right - outer.left) - client.right;
    const int frameHeight = (outer.bottom - outer.top) - client.bottom;

    MONITORINFO monitor{};
    monitor.cbSize = sizeof monitor;
    if (!GetMonitorInfoW(MonitorFromWindow(hwnd, MONITOR_DEFAULTTONEAREST), &monitor))
        return;
    const RECT &work = monitor.rcWork;
    const int roomWidth = (work.right - work.left) - frameWidth;
    const int roomHeight = (work.bottom - work.top) - frameHeight;
    const int bar = GetSystemMetrics(SM_CXVSCROLL);
    const int barHeight = GetSystemMetrics(SM_CYHSCROLL);
    bool across = false;
    bool down = false;
    // A scroll bar for one direction takes room from the other.
    for (int pass = 0; pass < 2; ++pass) {
        // The second pass is needed when one bar causes the other. With 400 x 300 pixels of room,
        // content of 395 x 310 and bars of 17, the first pass finds only the height too large; in
        // the second, 395 + 17 = 412 no longer fits across either.
        across = full.cx + (down ? bar : 0) > roomWidth;
        down = full.cy + (across ? barHeight : 0) > roomHeight;
    }
    if (!across && !down)
        return;
    scrolls = true;
    const int width = std::min<int>(full.cx + (down ? bar : 0), roomWidth) + frameWidth;
    const int height = std::min<int>(full.cy + (across ? barHeight : 0), roomHeight) + frameHeight;
    SetWindowPos(hwnd, nullptr, work.left, work.top, width, height, SWP_NOZORDER | SWP_NOACTIVATE);

    // The part of the client area left beside the bars: 400 - 17 = 383 pixels across in the
    // example above.
    const int pageWidth = width - frameWidth - (down ? bar : 0);
    const int pageHeight = height - frameHeight - (across ? barHeight : 0);
    SCROLLINFO info{};
    info.cbSize = sizeof info;
    info.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
    info.nMin = 0;
    info.nPos = 0;
    if (across) {
        // The range includes its last value, so 395 pixels run from 0 to 394.
        info.nMax = full.cx - 1;
        info.nPage = static_cast<UINT>(pageWidth);
        SetScrollInfo(hwnd, SB_HORZ, &info, TRUE);
    }
    if (down) {
        info.nMax = full.cy - 1;
        info.nPage = static_cast<UINT>(pageHeight);
        SetScrollInfo(hwnd, SB_VERT, &info, TRUE);
    }
}

// Moves the view by dx and dy pixels, positive values showing more of the right and the bottom.
// Each direction is clamped here, so callers may ask for more than there is.
void Dialog::Window::ScrollBy(int dx, int dy)
{
    POINT wanted{origin.x + dx, origin.y + dy};
    for (int bar : {SB_HORZ, SB_VERT}) {
        SCROLLINFO info{};
        info.cbSize = sizeof info;
        info.fMask = SIF_RANGE | SIF_PAGE;
        LONG &position = bar == SB_HORZ ? wanted.x : wanted.y;
        // A direction without a scroll bar has no page size and stays at 0.
        if (!GetScrollInfo(hwnd, bar, &info) || info.nPage == 0) {
            position = 0;
            continue;
        }
        // At the last position the page ends where the content ends: nMax 394 and a page of 383
        // give 394 - 0 + 1 - 383 = 12.
        const int last = std::max(0, info.nMax - info.nMin + 1 - static_cast<int>(info.nPage));
        position = std::clamp<LONG>(position, 0, last);
        SetScrollPos(hwnd, bar, position, TRUE);
    }
    // The controls move against the view. The origin has to change by just the distance the child
    // windows are shifted, or later scrolling would start from a wrong position.
    const int moveX = origin.x - wanted.x;
    const int moveY = origin.y - wanted.y;
    if (moveX == 0 && moveY == 0)
        return;
    origin = wanted;
    ScrollWindowEx(hwnd, moveX, moveY, nullptr, nullptr, nullptr, nullptr,
                   SW_SCROLLCHILDREN | SW_INVALIDATE | SW_ERASE);
}

void Dialog::Window::OnScroll(int bar, WORD request)
{
    SCROLLINFO info{};
    info.cbSize = sizeof info;
    // SIF_ALL includes nTrackPos, the thumb's position in full; the message itself carries only 16
    // bits of it.
    info.fMask = SIF_ALL;
    GetScrollInfo(hwnd, bar, &info);
    RECT line{0, 0, WHEEL_LINE_UNITS, WHEEL_LINE_UNITS};
    MapDialogRect(hwnd, &line);
    const int step = bar == SB_HORZ ? line.right : line.bottom;
    int target = info.nPos;
    switch (request) {
    // The horizontal codes equal their vertical counterparts (SB_LINELEFT is SB_LINEUP), so one
    // switch serves both bars.
    case SB_LINELEFT: target -= step; break;
    case SB_LINERIGHT: target += step; break;
    case SB_PAGELEFT: target -= static_cast<int>(info.nPage); break;
    case SB_PAGERIGHT: target += static_cast<int>(info.nPage); break;
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION: target = info.nTrackPos; break;
    case SB_LEFT: target = info.nMin; break;
    // Lies beyond the last valid position; ScrollBy() cuts it back.
    case SB_RIGHT: target = info.nMax; break;
    default: return;
    }
    const int current = bar == SB_HORZ ? origin.x : origin.y;
    if (bar == SB_HORZ)
        ScrollBy(target - current, 0);
    else
        ScrollBy(0, target - current);
}

// The whole control with a margin around it: an edit field on its own would
// show no more than its text cursor.
void Dialog::Window::ScrollIntoView(HWND control)
{
    if (!scrolls || !control)
        return;
    RECT rect{};
    GetWindowRect(control, &rect);
    // Maps both corners from screen to client coordinates. These already include the current
    // scrolling, so dx and dy below are relative moves.
    MapWindowPoints(nullptr, hwnd, reinterpret_cast<POINT *>(&rect), 2);
    RECT margin{0, 0, FOCUS_MARGIN, FOCUS_MARGIN};
    MapDialogRect(hwnd, &margin);
    RECT client{};
    GetClientRect(hwnd, &client);
    int dx = 0;
    int dy = 0;
    if (rect.right + margin.right > client.right)
        dx = rect.right + margin.right - client.right;
    // Tested second, so that the left edge wins when the control is wider than the window. With a
    // client width of 300, a margin of 8 and a control from 10 to 400, dx is first 108, which
    // would push the left edge out of view, and then becomes 2.
    if (rect.left - margin.right - dx < 0)
        dx = rect.left - margin.right;
    if (rect.bottom + margin.bottom > client.bottom)
        dy = rect.bottom + margin.bottom - client.bottom;
    if (rect.top - margin.bottom - dy < 0)
        dy = rect.top - margin.bottom;
    ScrollBy(dx, dy);
}

// A minimised window draws its icon centred in its client area.
void Dialog::Window::PaintIcon()
{
    PAINTSTRUCT paint;
    HDC dc = BeginPaint(hwnd, &paint);
    SendMessageW(hwnd, WM_ICONERASEBKGND, reinterpret_cast<WPARAM>(dc), 0);
    const int iconWidth = GetSystemMetrics(SM_CXICON);
    const int iconHeight = GetSystemMetrics(SM_CYICON);
    RECT rect;
    GetClientRect(hwnd, &rect);
    // The added 1 rounds an odd remainder up: 37 pixels for an icon of 32 give (5 + 1) / 2 = 3.
    const int x = (rect.right - rect.left - iconWidth + 1) / 2;
    const int y = (rect.bottom - rect.top - iconHeight + 1) / 2;
    DrawIcon(dc, x, y, bigIcon);
    EndPaint(hwnd, &paint);
}

} // namespace ui
