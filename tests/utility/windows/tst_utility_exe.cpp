// QDX5100_IO_Utility.exe under Wine, driven from this process on the
// simulated board: the window's controls as Windows sees them, the keyboard,
// the population, the buttons end to end with the board read back, the
// boxes, the About box and the start without a driver.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "board_file.h"
#include "main_dialog_template.h"
#include "register_map.h"
#include "resource.h"
#include "sim_board.h"
#include "utility_process.h"

namespace {

using namespace utility_test;
using qdx::sim::Board;

const std::string CAPTION = "QDX5100_IO_Utility";

// The program's folder with the simulated board's driver beside it, and one
// without any driver.
std::wstring BoardFolder()
{
    return TestFolder() + L"board-run\\";
}

std::wstring NoDriverFolder()
{
    return TestFolder() + L"no-driver-run\\";
}

// A board state file of this test's own, with a fresh board changed by
// `setUp`.
class BoardState
{
public:
    // The file takes its name from the running test, so an object can be made only inside a test,
    // and two in one test would share a file, the second resetting the first.
    explicit BoardState(const std::function<void(Board &)> &setUp = {})
        : m_path(Narrow(TestFolder()) + ::testing::UnitTest::GetInstance()->current_test_info()->name()
                 + ".state"),
          m_file(m_path)
    {
        // The whole board is replaced before `setUp` runs, so nothing left in the file by an
        // earlier run gets through, and `setUp` needs to state only what differs from a fresh
        // board.
        change([&](Board &board) {
            board = qdx::sim::Fresh_Board();
            if (setUp)
                setUp(board);
        });
    }

    // Runs `how` on the board kept in the file. This also works while the utility is open, which
    // is how a test alters the hardware under it. A failed access marks the test as failed but
    // does not end it, so the caller carries on.
    void change(const std::function<void(Board &)> &how)
    {
        std::string error;
        if (!m_file.Access(how, error))
            ADD_FAILURE() << "cannot change the board: " << error;
    }

    // Returns a copy, so a board read before a click can be compared with one read after it. If
    // the access fails, the copy may be no more than a default-built board.
    Board read()
    {
        Board copy;
        change([&](Board &board) { copy = board; });
        return copy;
    }

    std::wstring path() const { return Widen(m_path); }

private:
    // Has to be declared before m_file, which is constructed from it: members are initialised in
    // order of declaration.
    std::string m_path;
    qdx::sim::Board_File m_file;
};

// Base units of "MS Shell Dlg" at 8 points, from a dialog of this process:
// MapDialogRect does not cross processes.
struct BaseUnits {
    // Pixels that 4 horizontal dialog units take; `y` holds the pixels for 8 vertical ones.
    int x;
    int y;
};

// Creates an empty dialog with the wanted font, lets Windows convert a known rectangle and
// destroys the dialog again. It has no WS_VISIBLE, so it does not appear on the screen.
BaseUnits ShellDialogBaseUnits()
{
    // An extended template with no controls, written out here rather than
    // with the program's own code, which the test is to check.
    std::vector<WORD> words = {1, 0xFFFF, 0, 0, 0, 0};
    // DS_SETFONT announces the size, weight, style and face name at the end of the template;
    // without it Windows would not read them and would measure another font.
    const DWORD style = WS_POPUP | DS_SETFONT | DS_FIXEDSYS;
    // The template is a run of 16-bit words, so a 32-bit value goes in as its low word and then
    // its high word.
    words.push_back(LOWORD(style));
    words.push_back(HIWORD(style));
    for (WORD value : {0, 0, 0, 100, 100, 0, 0, 0}) // count, x, y, w, h, menu, class, title
        words.push_back(value);
    words.push_back(8);         // points
    words.push_back(FW_NORMAL); // weight
    words.push_back(0x0100);    // not italic, DEFAULT_CHARSET
    for (wchar_t c : std::wstring(L"MS Shell Dlg"))
        words.push_back(c);
    // Ends the face name, which Windows reads up to the zero.
    words.push_back(0);
    HWND dialog = CreateDialogIndirectParamW(GetModuleHandleW(nullptr), reinterpret_cast<LPCDLGTEMPLATEW>(words.data()),
                                             nullptr, [](HWND, UINT, WPARAM, LPARAM) -> INT_PTR { return FALSE; }, 0);
    // One base unit is 4 dialog units across and 8 down, so the converted right and bottom edges
    // are the base units themselves, with no division and no rounding loss.
    RECT rect{0, 0, 4, 8};
    MapDialogRect(dialog, &rect);
    DestroyWindow(dialog);
    return {rect.right, rect.bottom};
}

// Template positions count from the dialog's client area, but GetWindowRect answers in screen
// coordinates. The null source window means the screen, and the count of 2 converts the rectangle
// as its two corner points.
RECT ClientRectOf(HWND control, HWND dialog)
{
    RECT rect{};
    GetWindowRect(control, &rect);
    MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT *>(&rect), 2);
    return rect;
}

// Window class and style of each kind of control.
struct KindStyle {
    const char *className;
    LONG style;
};

// Gives what Windows should report for a control made from the template. A kind not listed gets an
// empty class name, which no window has, so the comparison fails instead of passing unnoticed.
KindStyle Expected(ui::Kind kind)
{
    constexpr LONG CHILD = WS_CHILD | WS_VISIBLE;
    switch (kind) {
    case ui::Kind::PushButton:
        return {"Button", CHILD | WS_TABSTOP | BS_PUSHBUTTON};
    case ui::Kind::Edit:
        return {"Edit", CHILD | WS_BORDER | WS_TABSTOP | ES_LEFT | ES_AUTOHSCROLL};
    case ui::Kind::List:
        return {"ComboBox", CHILD | WS_VSCROLL | WS_TABSTOP | CBS_DROPDOWN | CBS_SORT};
    case ui::Kind::Label:
        return {"Static", CHILD | WS_GROUP | SS_LEFT};
    case ui::Kind::CentredLabel:
        return {"Static", CHILD | WS_GROUP | SS_CENTER};
    case ui::Kind::GroupBox:
        return {"Button", CHILD | BS_GROUPBOX};
    default:
        return {"", 0};
    }
}

// The style bits the template sets: the common ones and the class's own.
constexpr LONG STYLE_CHECKED = WS_CHILD | WS_VISIBLE | WS_DISABLED | WS_TABSTOP | WS_GROUP | WS_BORDER | WS_VSCROLL
    | 0xFFFF;

// Compares the running window with the program's template table in two passes: controls with an ID
// are looked up by it, the others are paired with the remaining child windows by order.
// WS_DISABLED is among the checked style bits and in no expected style, so a disabled control
// fails too.
TEST(UtilityExe, EveryControlByIdWithClassStyleTextAndRectangle)
{
    // Mode 3 is the one the window shows as "12V", with the voltage threshold button enabled; with
    // an unknown mode the threshold list is disabled and the style check would fail.
    BoardState board([](Board &b) { qdx::sim::Set_Voltage_Mode(b, 3); });
    UtilityProcess utility(BoardFolder(), board.path());
    const BaseUnits units = ShellDialogBaseUnits();
    // Checked first because every pixel figure below rests on these two values; with another font
    // or scaling all rectangles would differ, and this shows why.
    EXPECT_EQ(units.x, 6);
    EXPECT_EQ(units.y, 13);
    // Converts dialog units to pixels, rounded to the nearest. The axis is recognised by the base
    // passed in, which works because the two bases differ. The width 716 gives 716 * 6 / 4 = 1074
    // and the height 310 gives 310 * 13 / 8 = 503.75, so 504.
    const auto px = [&](int du, int base) { return MulDiv(du, base, base == units.x ? 4 : 8); };

    HWND window = utility.window();
    EXPECT_EQ(TextOf(window), CAPTION);
    const LONG style = GetWindowLongW(window, GWL_STYLE);
    const LONG wanted = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | DS_MODALFRAME | DS_SETFONT | DS_FIXEDSYS;
    // Extra style bits are allowed here, since Windows and the scrolling case add some; the next
    // check names the ones that must be absent, so that the window can be neither resized nor
    // maximised.
    EXPECT_EQ(style & wanted, wanted);
    EXPECT_EQ(style & (WS_MAXIMIZEBOX | WS_THICKFRAME), 0);
    EXPECT_TRUE(GetWindowLongW(window, GWL_EXSTYLE) & WS_EX_APPWINDOW);
    // The template's size where the screen has room for it; else the room
    // there is, with scroll bars (the controls' places are checked below).
    RECT client{};
    GetClientRect(window, &client);
    if (!(style & (WS_HSCROLL | WS_VSCROLL))) {
        EXPECT_EQ(client.right, px(716, units.x));
        EXPECT_EQ(client.bottom, px(310, units.y));
    } else {
        RECT outer{};
        GetWindowRect(window, &outer);
        MONITORINFO monitor{};
        monitor.cbSize = sizeof monitor;
        GetMonitorInfoW(MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST), &monitor);
        EXPECT_LE(outer.right - outer.left, monitor.rcWork.right - monitor.rcWork.left);
        EXPECT_LE(outer.bottom - outer.top, monitor.rcWork.bottom - monitor.rcWork.top);
        // Scroll bars are justified only if at least one direction is short of room.
        EXPECT_TRUE(client.right < px(716, units.x) || client.bottom < px(310, units.y));
    }

    int seen = 0;
    for (const ui::ControlTemplate &control : MAIN_DIALOG_TEMPLATE) {
        if (control.id == ui::IDC_STATIC)
            continue; // labels and group boxes: checked below by position
        SCOPED_TRACE("control " + std::to_string(control.id));
        HWND item = utility.item(control.id);
        ASSERT_TRUE(item);
        ++seen;
        const KindStyle kind = Expected(control.kind);
        EXPECT_EQ(ClassOf(item), kind.className);
        // The dialog manager draws an edit field's border as a sunken edge.
        const LONG exStyle = GetWindowLongW(item, GWL_EXSTYLE);
        // The bit is given back only where the sunken edge is present, so an edit field with
        // neither kind of border still fails.
        const LONG border = control.kind == ui::Kind::Edit && (exStyle & WS_EX_CLIENTEDGE) ? WS_BORDER : 0;
        // A list hands its scroll bar on to the list it drops down.
        const LONG scrollBar = control.kind == ui::Kind::List ? WS_VSCROLL : 0;
        EXPECT_EQ((GetWindowLongW(item, GWL_STYLE) | border | scrollBar) & STYLE_CHECKED, kind.style);
        EXPECT_EQ(exStyle & ~(WS_EX_CLIENTEDGE | WS_EX_NOPARENTNOTIFY), 0);
        // Only a button's text is fixed by the template; edit fields and lists show what the
        // program puts there, which other tests check.
        if (control.kind == ui::Kind::PushButton) {
            EXPECT_EQ(TextOf(item), control.caption);
        }
        const RECT rect = ClientRectOf(item, window);
        EXPECT_EQ(rect.left, px(control.rect.x, units.x));
        EXPECT_EQ(rect.top, px(control.rect.y, units.y));
        EXPECT_EQ(rect.right - rect.left, px(control.rect.w, units.x));
        if (control.kind != ui::Kind::List) { // a closed list is one line high
            EXPECT_EQ(rect.bottom - rect.top, px(control.rect.h, units.y));
        }
    }
    // The loop goes by the template and would not notice an entry missing from it. The fixed total
    // of 123 does.
    EXPECT_EQ(seen, 59 + 26 + 38);

    // Labels and group boxes have no ID: they are the window's other
    // children, in template order.
    std::vector<HWND> unnamed;
    for (HWND child = GetWindow(window, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        // An ID of -1 comes back either as it is or cut to 16 bits, as 0xFFFF, so both forms count
        // as unnamed.
        if (GetDlgCtrlID(child) == 0xFFFF || GetDlgCtrlID(child) == -1)
            unnamed.push_back(child);
    }
    std::size_t next = 0;
    for (const ui::ControlTemplate &control : MAIN_DIALOG_TEMPLATE) {
        if (control.id != ui::IDC_STATIC)
            continue;
        SCOPED_TRACE(std::string("unnamed control ") + control.caption);
        // Stops the test when the window has fewer unnamed children than the template, before the
        // next line would read past the end of the vector.
        ASSERT_LT(next, unnamed.size());
        HWND item = unnamed[next++];
        const KindStyle kind = Expected(control.kind);
        EXPECT_EQ(ClassOf(item), kind.className);
        EXPECT_EQ(GetWindowLongW(item, GWL_STYLE) & STYLE_CHECKED, kind.style);
        EXPECT_EQ(TextOf(item), control.caption);
        const RECT rect = ClientRectOf(item, window);
        EXPECT_EQ(rect.left, px(control.rect.x, units.x));
        EXPECT_EQ(rect.top, px(control.rect.y, units.y));
        EXPECT_EQ(rect.right - rect.left, px(control.rect.w, units.x));
        EXPECT_EQ(rect.bottom - rect.top, px(control.rect.h, units.y));
    }
    // The reverse case: unnamed children left over that the template does not know.
    EXPECT_EQ(next, unnamed.size());
}

TEST(UtilityExe, TabVisitsEveryControlWithATabStopInTemplateOrder)
{
    // Tab passes over disabled controls, while the wanted list holds every button, edit field and
    // list. The board therefore needs a voltage mode that leaves all of them enabled.
    BoardState board([](Board &b) { qdx::sim::Set_Voltage_Mode(b, 2); });
    UtilityProcess utility(BoardFolder(), board.path());
    std::vector<int> wanted;
    for (const ui::ControlTemplate &control : MAIN_DIALOG_TEMPLATE) {
        if (control.kind == ui::Kind::PushButton || control.kind == ui::Kind::Edit || control.kind == ui::Kind::List)
            wanted.push_back(control.id);
    }
    std::vector<int> visited;
    HWND focus = utility.focus();
    // Each pass records the focus before pressing Tab, so the control focused at the start comes
    // first. With three controls A, B and C the passes record A, B, C, and the third Tab returns
    // to A, which the last check expects.
    for (std::size_t i = 0; i < wanted.size(); ++i) {
        visited.push_back(GetDlgCtrlID(focus));
        utility.key(GetParent(focus) == utility.window() ? focus : GetWindow(focus, GW_CHILD), VK_TAB);
        // The key is handled in the other process, some time after it is sent. Going on without
        // waiting could record the same control twice.
        focus = utility.waitFocusChange(focus);
    }
    EXPECT_EQ(visited, wanted);
    EXPECT_EQ(GetDlgCtrlID(focus), wanted.front()); // and round again
}

TEST(UtilityExe, OpensWithListsFilledAndTheBoardReadBack)
{
    BoardState board([](Board &b) {
        qdx::sim::Set_Voltage_Mode(b, 3);
        // GPIO n is bit n - 1: bits 0, 2, 6 and 7 are set, so lists 1 and 8 must show "GPO" below,
        // and list 2, whose bit 1 is clear, "GPI".
        b.reg(qdx::REG_GPIO_DIR) = 0b11000101; // GPIO 1, 3, 7, 8 outputs
        b.reg(qdx::REG_GPO) = 0b00000100;      // GPO 3 high
        qdx::sim::Set_GPI(b, 1, true);
        qdx::sim::Set_CAN_Data_Link(b, true);
    });
    UtilityProcess utility(BoardFolder(), board.path());

    EXPECT_EQ(utility.text(IDC_VOLTAGE_MODE_FIELD), "12V");
    EXPECT_EQ(utility.items(IDC_VOLTAGE_THRESHOLD_LIST),
              (std::vector<std::string>{"11.5V 10.5V", "12.0V 11.0V", "12.5V 11.0V", "12.5V 11.5V"}));
    EXPECT_EQ(utility.text(IDC_VOLTAGE_THRESHOLD_LIST), "11.5V 10.5V");
    // The order matters as much as the items. The lists carry CBS_SORT, under which strings added
    // with CB_ADDSTRING are sorted as text and "128 sec" would come before "2 sec"; here the times
    // must run by length.
    EXPECT_EQ(utility.items(IDC_WDT_TIME_LIST), (std::vector<std::string>{"1 sec", "2 sec", "4 sec", "8 sec", "16 sec",
                                                                          "32 sec", "64 sec", "128 sec", "256 sec"}));
    // A sample of the lists with the item each must show before anything is clicked. GPO 3 is high
    // through bit 2 of the output register set above, and GPO 4 is low because bit 3 is clear.
    const struct {
        int list;
        std::string shown;
    } FIRST[] = {
        {IDC_WDT_ENABLE_LIST, "Disable"}, {IDC_WDT_TIME_LIST, "1 sec"}, {IDC_SIM_SOURCE_LIST, "Internal SIM CARD"},
        {IDC_SIM_SLOT_LIST, "SIM Card 1"}, {IDC_EXTERNAL_12V_LIST, "Enable"}, {IDC_BYPASS_LIST, "Enable"},
        {IDC_POWER_ON_TIME_LIST, "10 sec"}, {IDC_POWER_OFF_TIME_LIST, "20 sec"}, {IDC_CAN_RESET_LIST, "Don't care"},
        {IDC_USB13_LIST, "Enable"}, {IDC_MCU_GPO2_LIST, "MCU GPO 2 Low"}, {IDC_CN19_LIST, "Enable"},
        {IDC_GPIO1_DIRECTION_LIST, "GPO"}, {IDC_GPIO2_DIRECTION_LIST, "GPI"}, {IDC_GPIO8_DIRECTION_LIST, "GPO"},
        {IDC_GPO3_LIST, "GPO 3 High"}, {IDC_GPO4_LIST, "GPO 4 Low"},
    };
    for (const auto &list : FIRST)
        EXPECT_EQ(utility.text(list.list), list.shown) << "list " << list.list;
    EXPECT_EQ(utility.text(IDC_GPI1_FIELD), "GPI-1 : High");
    EXPECT_EQ(utility.text(IDC_GPI2_FIELD), "GPI-2 : Low");
    EXPECT_EQ(utility.text(IDC_GPO3_FIELD), "GPO-3 : High");
    EXPECT_EQ(utility.text(IDC_CAN_LINK_FIELD), "Data link");
    EXPECT_EQ(utility.text(IDC_WAKE_HOUR), "00");
    EXPECT_EQ(utility.text(IDC_WAKE_MINUTE), "00");
    // The ignition state is not shown on opening; its own button fills the field, as the button
    // cases check.
    EXPECT_EQ(utility.text(IDC_IGNITION_FIELD), "");
    EXPECT_TRUE(IsWindowEnabled(utility.item(IDC_VOLTAGE_THRESHOLD_SET)));
}

// One button case: the world and the lists before, the click, then the field
// and the board.
struct HandlerCase {
    const char *name;
    int button;
    // Changes the board while the program is already open, so the click has to fetch the new
    // state; empty leaves the board as the case before left it.
    std::function<void(Board &)> world;
    // Applied before the typed texts. A list not named here keeps what it shows, from the opening
    // or from an earlier case.
    std::vector<std::pair<int, int>> selections; // list ID, index
    std::vector<std::pair<int, std::string>> typed;
    int field; // 0: shows nothing
    std::string text;
    // Looks at the board read back after the click; empty where the shown text is the whole
    // result.
    std::function<void(const Board &)> check;
};

// All cases run in order on one window and one board, so each starts from what the earlier ones
// left. The bit that the GPO 1 case sets, for instance, is cleared again when the last case writes
// 0x02 to the whole output register. A new case must set what it depends on and check only what it
// changes.
TEST(UtilityExe, ButtonsChangeAndReadTheBoard)
{
    using namespace qdx;
    // Takes one field's value out of a register, so that a check is not disturbed by neighbouring
    // fields that other cases have changed.
    const auto bit = [](const Board &b, Port port, Field field) { return field.get(b.reg(port)); };
    const HandlerCase CASES[] = {
        {"ignition", IDC_IGNITION_READ, [](Board &b) { sim::Set_Ignition(b, true); }, {}, {}, IDC_IGNITION_FIELD,
         "ON", {}},
        {"battery low", IDC_BATTERY_READ, [](Board &b) { sim::Set_Car_Battery_OK(b, false); }, {}, {},
         IDC_BATTERY_FIELD, "Low voltage", {}},
        {"GPO 1 set high", IDC_GPO1_SET, {}, {{IDC_GPO1_LIST, 1}}, {}, IDC_GPO1_FIELD, "GPO-1 : High",
         [&](const Board &b) { EXPECT_EQ(b.reg(REG_GPO) & 0x01, 0x01); }},
        {"GPI 2 read into the lower field", IDC_GPI2_READ, [](Board &b) { sim::Set_GPI(b, 2, true); }, {}, {},
         IDC_GPI2_FIELD, "GPI-2 : High", {}},
        {"GPIO 5 to output", IDC_GPIO5_SELECT, {}, {{IDC_GPIO5_DIRECTION_LIST, 1}}, {}, 0, "",
         [&](const Board &b) { EXPECT_EQ(b.reg(REG_GPIO_DIR) & 0x10, 0x10); }},
        {"MCU GPO 2 high", IDC_MCU_GPO2_SET, {}, {{IDC_MCU_GPO2_LIST, 1}}, {}, 0, "",
         [&](const Board &b) { EXPECT_EQ(bit(b, REG_MCU_GPIO, MCU_GPO_2), 1); }},
        {"watchdog 8 s on", IDC_WDT_SET, {}, {{IDC_WDT_TIME_LIST, 3}, {IDC_WDT_ENABLE_LIST, 1}}, {}, 0, "",
         [&](const Board &b) {
             // The list index itself is the code: the times start 1, 2, 4, 8 seconds, so index 3
             // is 8 seconds.
             EXPECT_EQ(bit(b, REG_WDT, WDT_TIME_CODE), 3);
             EXPECT_EQ(bit(b, REG_WDT, WDT_ENABLE), 1);
         }},
        {"external SIM card 1", IDC_SIM_SET, {}, {{IDC_SIM_SOURCE_LIST, 1}, {IDC_SIM_SLOT_LIST, 0}}, {}, 0, "",
         [&](const Board &b) {
             EXPECT_EQ(bit(b, REG_POWER_CTRL, POWER_SIM_EXTERNAL), 1);
             // Index 0 is "SIM Card 1". The external source is accepted with this card only; card
             // 2 is refused with a box, which would block this test.
             EXPECT_EQ(bit(b, REG_POWER_CTRL, POWER_SIM_SLOT), 0);
         }},
        {"power-on delay 1 min", IDC_POWER_ON_SET, {}, {{IDC_POWER_ON_ENABLE_LIST, 1}, {IDC_POWER_ON_TIME_LIST, 2}},
         {}, 0, "",
         [&](const Board &b) {
             EXPECT_EQ(bit(b, REG_DELAY, DELAY_ON_ENABLE), 1);
             EXPECT_EQ(bit(b, REG_DELAY, DELAY_ON_CODE), 2);
             // The delay must be in CMOS as well as in the register, and as the same whole byte,
             // not just the two fields checked above.
             EXPECT_EQ(b.cmos[CMOS_DELAY], b.reg(REG_DELAY));
         }},
        {"RTC wake-up at 12:30", IDC_WAKE_RTC_SET, {}, {{IDC_WAKE_RTC_LIST, 1}},
         {{IDC_WAKE_HOUR, "12"}, {IDC_WAKE_MINUTE, "30"}}, 0, "",
         [&](const Board &b) {
             EXPECT_EQ(bit(b, REG_POWER_CTRL, POWER_WAKE_RTC), 1);
             // The typed digits are stored as a plain number: 12 is 0x0C here, not the 0x12 of a
             // BCD clock.
             EXPECT_EQ(b.reg(REG_RTC_HOUR), 12);
             EXPECT_EQ(b.reg(REG_RTC_MINUTE), 30);
             EXPECT_EQ(b.cmos[CMOS_RTC_HOUR], 12);
             EXPECT_EQ(b.cmos[CMOS_RTC_MINUTE], 30);
         }},
        {"external 12 V on", IDC_EXTERNAL_12V_SET, {}, {}, {}, 0, "",
         [&](const Board &b) { EXPECT_EQ(bit(b, REG_POWER_CTRL, POWER_EXTERNAL_12V), 1); }},
        {"GPS power on", IDC_GPS_SET, {}, {}, {}, 0, "",
         [&](const Board &b) { EXPECT_EQ(bit(b, REG_MODULE_POWER, MODULE_GPS_POWER), 1); }},
        {"12 V thresholds 12.5 V 11.0 V", IDC_VOLTAGE_THRESHOLD_SET, {}, {{IDC_VOLTAGE_THRESHOLD_LIST, 2}}, {}, 0, "",
         [&](const Board &b) { EXPECT_EQ(VOLTAGE_THRESHOLD.get(b.cmos[CMOS_VOLTAGE]), 2); }},
        {"input voltage", IDC_VOLTAGE_GET, [](Board &b) { sim::Set_Input_Voltage(b, 135); }, {}, {},
         IDC_VOLTAGE_FIELD, "13.5 V", {}},
        {"CAN data link", IDC_CAN_LINK_GET, [](Board &b) { sim::Set_CAN_Data_Link(b, true); }, {}, {},
         IDC_CAN_LINK_FIELD, "Data link", {}},
        {"event record cleared", IDC_PANIC_CLEAR, [](Board &b) { sim::Press_Event_Button(b); }, {}, {},
         IDC_PANIC_FIELD, "MCU PANIC : Low",
         [&](const Board &b) { EXPECT_EQ(bit(b, REG_MCU_GPIO, MCU_PANIC), 0); }},
        {"typed list passes no selection", IDC_GPO2_SET, [](Board &b) { b.reg(REG_GPO) = 0x02; }, {},
         {{IDC_GPO2_LIST, "High"}}, IDC_GPO2_FIELD, "GPO-2 : High",
         [&](const Board &b) { EXPECT_EQ(b.reg(REG_GPO) & 0x02, 0x02); }},
    };

    // The threshold case selects index 2, which means 12.5 V and 11.0 V only in the 12 V list that
    // this mode brings up.
    BoardState board([](Board &b) { sim::Set_Voltage_Mode(b, 3); });
    UtilityProcess utility(BoardFolder(), board.path());
    for (const HandlerCase &test : CASES) {
        SCOPED_TRACE(test.name);
        if (test.world)
            board.change(test.world);
        for (const auto &[list, index] : test.selections)
            utility.select(list, index);
        // Text typed into a list is not a choice of an item. The last case types "High" into the
        // GPO 2 list with the bit already set, and the bit must still be set after the click.
        for (const auto &[id, text] : test.typed)
            utility.type(id, text);
        utility.click(test.button);
        if (test.field) {
            EXPECT_EQ(utility.text(test.field), test.text);
        }
        if (test.check)
            test.check(board.read());
    }
}

// Each case makes an invalid input, clicks, and compares the board before and after. Hour 24 is
// the first value past the allowed range.
TEST(UtilityExe, RefusedCombinationsWarnAndWriteNothing)
{
    const struct {
        const char *name;
        std::vector<std::pair<int, int>> selections;
        std::vector<std::pair<int, std::string>> typed;
        int button;
        std::string text;
    } CASES[] = {
        {"RTC hour 24", {{IDC_WAKE_RTC_LIST, 1}}, {{IDC_WAKE_HOUR, "24"}}, IDC_WAKE_RTC_SET,
         "The wake-up time needs an hour from 0 to 23 and a minute from 0 to 59."},
        {"external SIM card 2", {{IDC_SIM_SOURCE_LIST, 1}, {IDC_SIM_SLOT_LIST, 1}}, {}, IDC_SIM_SET,
         "When select External SIM CARD, can't select SIM CARD 2."},
    };
    BoardState board;
    UtilityProcess utility(BoardFolder(), board.path());
    for (const auto &test : CASES) {
        SCOPED_TRACE(test.name);
        for (const auto &[list, index] : test.selections)
            utility.select(list, index);
        for (const auto &[id, text] : test.typed)
            utility.type(id, text);
        // Read after the inputs are made, so the comparison covers what the click does.
        const Board before = board.read();
        // The handler does not return while its box is open, so the click and the wait for the box
        // are one step.
        const Box box = utility.clickForBox(test.button);
        EXPECT_EQ(box.caption, CAPTION);
        EXPECT_EQ(box.texts, std::vector<std::string>{test.text});
        EXPECT_EQ(box.buttons, std::vector<std::string>{"OK"});
        EXPECT_TRUE(box.icon);
        EXPECT_FALSE(IsWindowEnabled(utility.window())); // the box is modal
        // The box is closed before the board is read again, so a write made after the warning
        // would be found too. The next case also needs the window enabled again.
        UtilityProcess::dismiss(box);
        const Board after = board.read();
        EXPECT_EQ(after.registers, before.registers);
        EXPECT_EQ(after.cmos, before.cmos);
    }
}

TEST(UtilityExe, AboutBoxFromTheSystemMenuCommand)
{
    BoardState board;
    UtilityProcess utility(BoardFolder(), board.path());
    // The system menu of another process is out of reach; its item sends
    // this command.
    PostMessageW(utility.window(), WM_SYSCOMMAND, IDM_ABOUTBOX, 0);
    // The command is posted because a sent message would not return until the modal box was
    // closed, and the test could not get here to look at it.
    const Box about = utility.waitBox("About QDX5100_IO_Utility");
    EXPECT_EQ(about.texts, std::vector<std::string>{"QDX5100_IO_Utility, Version 1.9 x64"});
    EXPECT_EQ(about.buttons, std::vector<std::string>{"OK"});
    EXPECT_TRUE(about.icon);
    // The owner keeps the box above the main window and is the window disabled while it is open.
    EXPECT_EQ(GetWindow(about.window, GW_OWNER), utility.window());
    EXPECT_FALSE(IsWindowEnabled(utility.window()));
    UtilityProcess::dismiss(about);
    EXPECT_TRUE(IsWindowEnabled(utility.window()));
    // OK must end the About box only, not the program.
    EXPECT_TRUE(utility.running());
}

// Two separate runs, because the first one ends with the program closed.
TEST(UtilityExe, EnterPressesTheFocusedButtonElseEndsLikeEsc)
{
    {
        BoardState board;
        UtilityProcess utility(BoardFolder(), board.path());
        HWND first = utility.focus();
        // The rest of this run assumes that Enter reaches the ignition button, so another starting
        // focus stops the test here.
        ASSERT_EQ(GetDlgCtrlID(first), IDC_IGNITION_READ);
        utility.key(first, VK_RETURN);
        // A fresh board has the ignition on. The key is handled in the other process, hence the
        // wait; the text shows that Enter pressed the button instead of closing the window.
        EXPECT_TRUE(utility.waitText(IDC_IGNITION_FIELD, "ON"));
        EXPECT_TRUE(utility.running());
        // An edit field has no press of its own, so Enter there must close the program.
        utility.focusByClick(IDC_IGNITION_FIELD);
        utility.key(utility.focus(), VK_RETURN);
        EXPECT_TRUE(utility.waitExit());
    }
    {
        BoardState board;
        UtilityProcess utility(BoardFolder(), board.path());
        utility.key(utility.focus(), VK_ESCAPE);
        EXPECT_TRUE(utility.waitExit());
    }
}

TEST(UtilityExe, WithoutADriverTheFailureBoxComesFirst)
{
    BoardState board;
    UtilityProcess utility(NoDriverFolder(), board.path());
    const Box &box = utility.startupBox();
    // Without the box there is nothing to compare, so the test stops.
    ASSERT_TRUE(box.window);
    EXPECT_EQ(box.caption, CAPTION);
    EXPECT_EQ(box.texts, std::vector<std::string>{"Initial Library failed!!!"});
    EXPECT_EQ(box.buttons, std::vector<std::string>{"OK"});
    // Unlike the warnings for refused input, which have an icon.
    EXPECT_FALSE(box.icon);
    // The window opens anyway, with the reads' error texts.
    EXPECT_EQ(utility.text(IDC_VOLTAGE_MODE_FIELD), "Unknown");
    EXPECT_EQ(utility.text(IDC_GPI1_FIELD), "Function Error");
    // With the mode unknown there is no set of thresholds to offer, so the list must not be
    // usable.
    EXPECT_FALSE(IsWindowEnabled(utility.item(IDC_VOLTAGE_THRESHOLD_LIST)));
}

} // namespace
