// The main window on the recording test driver: its frame and layout, what
// it shows when it opens, the About box, and the release of the library.
#include <algorithm>
#include <memory>

#include <QAction>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointingDevice>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOption>
#include <QTest>
#include <QTimer>

#include "AboutDlg.h"
#include "QDX5100_IO.h"
#include "QDX5100_IO_UtilityApp.h"
#include "recording_trace.h"
#include "register_map.h"
#include "utility_harness.h"

namespace {

// What a control is, for comparing with the window's tables: its ID and, for
// a button, label or group box, its caption.
QString Describe(const ui::Dialog &dialog, QWidget *control)
{
    // Buttons get both parts because many share the caption "Set": 1028 becomes 1028 "Set". Labels
    // and group boxes are told by their caption alone, and edit fields and lists by their number.
    const int controlId = dialog.GetDlgCtrlID(control);
    if (auto *button = qobject_cast<QPushButton *>(control))
        return QStringLiteral("%1 \"%2\"").arg(controlId).arg(button->text());
    if (auto *label = qobject_cast<QLabel *>(control))
        return QStringLiteral("label \"%1\"").arg(label->text());
    if (auto *group = qobject_cast<QGroupBox *>(control))
        return QStringLiteral("group \"%1\"").arg(group->title());
    return QString::number(controlId);
}

// Whether the scroll area shows as much of the control as its viewport can.
bool InView(const QScrollArea *area, const QWidget *control)
{
    // Relative to the viewport, so a control scrolled off to the left or the top has negative
    // coordinates and is cut by the intersection below.
    const QRect place(control->mapTo(area->viewport(), QPoint(0, 0)), control->size());
    const QRect shown = place & area->viewport()->rect();
    // A control larger than the viewport passes once it fills it: of a control 100 pixels wide in
    // a viewport of 80, 80 have to show.
    return shown.size() == control->size().boundedTo(area->viewport()->size());
}

// A line edit keeps this many pixels free on each side of its text, inside
// its contents rectangle; Qt fixes it and gives no way to ask.
constexpr int LINE_EDIT_TEXT_MARGIN = 2;

// The room a line edit's text has, inside any frame it draws.
int LineEditTextWidth(const QLineEdit *edit)
{
    QStyleOptionFrame option;
    option.initFrom(edit);
    option.rect = edit->rect();
    // A line edit without a frame gets a line width of 0, otherwise the style would take off room
    // for a frame that is not drawn.
    option.lineWidth = edit->hasFrame() ? edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, edit) : 0;
    const QMargins margins = edit->textMargins();
    // With a contents rectangle 100 pixels wide and no text margins, 96 are left for the text.
    return edit->style()->subElementRect(QStyle::SE_LineEditContents, &option, edit).width() - margins.left() -
           margins.right() - 2 * LINE_EDIT_TEXT_MARGIN;
}

// The room a list's items have: its edit field, left of the drop-down arrow
// and inside the frame, less the text margins of the line edit in it.
int ListTextWidth(const ui::DropDownList *list)
{
    QStyleOptionComboBox option;
    option.initFrom(list);
    option.rect = list->rect();
    // Makes the style work out the edit field of an editable box, which is how these lists draw
    // their text.
    option.editable = true;
    option.frame = list->hasFrame();
    const QRect field = list->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, list);
    const QMargins margins = list->lineEdit()->textMargins();
    // The style's field and the real line edit may differ in width, and the narrower one limits
    // what can be seen.
    return std::min(field.width(), list->lineEdit()->width()) - margins.left() - margins.right() -
           2 * LINE_EDIT_TEXT_MARGIN;
}

// Every control whose text, in the control's own font, does not fit where
// the control draws it: a button's contents, a label's rectangle (wrapped
// at spaces as shown), a group box's frame, an edit field's text area, and
// for a list each of its items.
QStringList ClippedTexts(const ui::Dialog &dialog)
{
    QStringList clipped;
    // Measures one line of text; a text exactly as wide as the room still fits. Failures are
    // collected, not raised, so one run names each clipped text.
    const auto check = [&](QWidget *control, const QString &text, int room) {
        const int width = QFontMetrics(control->font()).horizontalAdvance(text);
        if (width > room)
            clipped << QStringLiteral("%1: \"%2\" is %3 px wide, room for %4").arg(Describe(dialog, control), text)
                           .arg(width).arg(room);
    };
    // Searches at any depth, so it also meets the line edits inside the lists, which are sorted
    // out further down.
    for (QWidget *control : dialog.findChildren<QWidget *>()) {
        if (auto *button = qobject_cast<QPushButton *>(control)) {
            QStyleOptionButton option;
            option.initFrom(button);
            option.text = button->text();
            const int room = button->style()->subElementRect(QStyle::SE_PushButtonContents, &option, button).width();
            // A caption with line breaks is drawn in several rows, so each row is measured by
            // itself.
            for (const QString &line : button->text().split('\n'))
                check(button, line, room);
        } else if (auto *label = qobject_cast<QLabel *>(control)) {
            if (label->text().isEmpty())
                continue;
            const QRect room = label->contentsRect();
            // The height of 10000 is no real limit, so the result tells how tall the wrapped text
            // gets. A single word wider than the label still makes the result too wide, hence the
            // check of both dimensions.
            const QRect needed = QFontMetrics(label->font())
                                     .boundingRect(QRect(0, 0, room.width(), 10000),
                                                   Qt::TextWordWrap | label->alignment(), label->text());
            if (needed.width() > room.width() || needed.height() > room.height())
                clipped << QStringLiteral("%1: needs %2 x %3 px, has %4 x %5")
                               .arg(Describe(dialog, label))
                               .arg(needed.width()).arg(needed.height()).arg(room.width()).arg(room.height());
        } else if (auto *group = qobject_cast<QGroupBox *>(control)) {
            QStyleOptionGroupBox option;
            option.initFrom(group);
            option.text = group->title();
            option.textAlignment = group->alignment();
            option.subControls = QStyle::SC_GroupBoxFrame | QStyle::SC_GroupBoxLabel;
            // The style places the title, and the title has to lie wholly within the box's own
            // rectangle.
            const QRect title = group->style()->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxLabel, group);
            if (!group->rect().contains(title))
                clipped << QStringLiteral("%1: its title does not fit").arg(Describe(dialog, group));
        } else if (auto *list = qobject_cast<ui::DropDownList *>(control)) {
            // Goes through all items, since an unselected text could be the one that does not fit.
            for (int index = 0; index < list->count(); ++index)
                check(list, list->itemText(index), ListTextWidth(list));
        } else if (auto *edit = qobject_cast<QLineEdit *>(control)) {
            // The line edit inside a list is skipped: the items of that list have been measured
            // already.
            if (!qobject_cast<ui::DropDownList *>(edit->parentWidget()))
                check(edit, edit->text(), LineEditTextWidth(edit));
        }
    }
    return clipped;
}

QScreen *ScreenNamed(const QString &name)
{
    for (QScreen *screen : QGuiApplication::screens()) {
        if (screen->name() == name)
            return screen;
    }
    // Null means that the test was started without a screen of this name.
    return nullptr;
}

void ResetBoard(int voltageMode = 0)
{
    Recording_Reset();
    // The mode goes into bits 2 and 3: mode 3 is stored as 0x0C. The two bits below stay 0, which
    // selects the first threshold. Stored after the reset so that the reset cannot undo it.
    Recording_Set_Cmos(qdx::CMOS_VOLTAGE, static_cast<unsigned char>(voltageMode << 2));
}

} // namespace

// Checks the main window against a test driver that records port accesses and answers with values
// set beforehand. The window reads the board while it opens, so a test first sets registers, CMOS
// byte or driver state and only then builds an OpenWindow. init() puts the board back to voltage
// mode 0 before each test and each data row. The layout tests share Describe(), which turns a
// control into a text that can be compared with the tables, and the release tests compare a
// running count before and after.
class TestUtilityWindow : public QObject
{
    Q_OBJECT

private slots:
    void init();

    void frame();
    void controlKinds();
    void templateOrder_data();
    void templateOrder();
    void groupsHoldTheirControls_data();
    void groupsHoldTheirControls();
    void tabOrderIsTemplateOrder();
    void fitsTheScreen_data();
    void fitsTheScreen();
    void swipeScrollsOnAPanel();

    void inputVoltageByMode_data();
    void inputVoltageByMode();
    void textsFitTheirControls_data();
    void textsFitTheirControls();
    void fixedLists_data();
    void fixedLists();
    void gpioColumnReadBack_data();
    void gpioColumnReadBack();
    void otherFieldsAtStart_data();
    void otherFieldsAtStart();
    void populationReadsInStepOrder();
    void failedInitialisationShowsBoxBeforeWindow();

    void aboutBox_data();
    void aboutBox();
    void contextMenuOnBackgroundOnly_data();
    void contextMenuOnBackgroundOnly();
    void libraryReleasedOnce_data();
    void libraryReleasedOnce();
    void programRunReleasesOnce();
};

void TestUtilityWindow::init()
{
    ResetBoard();
}

void TestUtilityWindow::frame()
{
    OpenWindow window;
    CQDX5100_IO_UtilityDlg &dialog = window.dialog();
    QCOMPARE(dialog.windowTitle(), QString("QDX5100_IO_Utility"));
    const ui::DialogUnits &units = dialog.dialogUnits();
    // The size is given in dialog units and converted with the dialog's own units, so the check
    // does not depend on how many pixels the font makes of them.
    QCOMPARE(dialog.size(), QSize(units.toPixelsX(716), units.toPixelsY(310)));
    // Equal limits mean that the user cannot resize the window.
    QCOMPARE(dialog.minimumSize(), dialog.maximumSize());
    QVERIFY(dialog.windowFlags() & Qt::WindowMinimizeButtonHint);
    QVERIFY(!(dialog.windowFlags() & Qt::WindowMaximizeButtonHint));
    const QList<QSize> sizes = dialog.windowIcon().availableSizes();
    QCOMPARE(sizes, QList<QSize>({{16, 16}, {24, 24}, {32, 32}, {48, 48}, {256, 256}}));
}

void TestUtilityWindow::controlKinds()
{
    OpenWindow window;
    int groups = 0, labels = 0, buttons = 0, edits = 0, lists = 0;
    for (QWidget *control : window.dialog().controls()) {
        groups += qobject_cast<QGroupBox *>(control) != nullptr;
        labels += qobject_cast<QLabel *>(control) != nullptr;
        buttons += qobject_cast<QPushButton *>(control) != nullptr;
        edits += qobject_cast<QLineEdit *>(control) != nullptr;
        lists += qobject_cast<ui::DropDownList *>(control) != nullptr;
    }
    // The five counts below add up to it: 13 + 16 + 59 + 26 + 38 = 152. A control of another kind
    // would break that sum.
    QCOMPARE(window.dialog().controls().size(), 152);
    QCOMPARE(groups, 13);
    QCOMPARE(labels, 16);
    QCOMPARE(buttons, 59);
    QCOMPARE(edits, 26);
    QCOMPARE(lists, 38);
}

void TestUtilityWindow::templateOrder_data()
{
    QTest::addColumn<int>("number"); // 1-based position in the template
    QTest::addColumn<QString>("control");

    QTest::newRow("first") << 1 << "1000 \"Ignition Status\"";
    QTest::newRow("WDT time list") << 8 << "1032";
    QTest::newRow("centred label") << 15 << "label \"Bypass Car \n Battery Power\"";
    QTest::newRow("label with LF CR, drawn as one break") << 36 << "label \"OBDII Module \n Power Reset\"";
    QTest::newRow("GPO 1 list") << 46 << "1083";
    QTest::newRow("GPO 8 Set") << 61 << "1098 \"GPO 8 Set\"";
    // The IDs of the first two GPI lines are crossed: field 1099 belongs to button 1102, and field
    // 1101 to button 1100.
    QTest::newRow("GPI 2 field") << 62 << "1099";
    QTest::newRow("GPI 1 Read") << 63 << "1100 \"GPI 1 Read\"";
    QTest::newRow("GPI 1 field") << 64 << "1101";
    QTest::newRow("GPI 2 Read") << 65 << "1102 \"GPI 2 Read\"";
    QTest::newRow("GPIO 8 Select") << 93 << "1130 \"GPIO 8 Select\"";
    QTest::newRow("Event Record Clear") << 113 << "1157 \"Event Record Clear\"";
    QTest::newRow("first group") << 116 << "group \"Status\"";
    QTest::newRow("last group") << 128 << "group \"MCU GPIO Setting\"";
    QTest::newRow("CN19 list") << 131 << "1162";
    QTest::newRow("voltage field") << 135 << "1006";
    QTest::newRow("GPO 1 field") << 137 << "1007";
    QTest::newRow("GPO 8 field") << 144 << "1021";
    QTest::newRow("GPO 1 Read") << 145 << "1005 \"GPO 1 Read\"";
    QTest::newRow("GPO 2 Read") << 146 << "1008 \"GPO 2 Read\"";
    QTest::newRow("last") << 152 << "1020 \"GPO 8 Read\"";
}

void TestUtilityWindow::templateOrder()
{
    QFETCH(int, number);
    QFETCH(QString, control);

    OpenWindow window;
    // The table counts from 1, the control list from 0.
    QCOMPARE(Describe(window.dialog(), window.dialog().controls().at(number - 1)), control);
}

void TestUtilityWindow::groupsHoldTheirControls_data()
{
    QTest::addColumn<QString>("group");
    QTest::addColumn<QStringList>("controls"); // in template order

    QTest::newRow("Status") << "Status"
        << QStringList{"1000 \"Ignition Status\"", "1001", "1002 \"Battery Status\"", "1003"};
    QTest::newRow("Input Voltage") << "Input Voltage"
        << QStringList{"1051", "1052", "1053 \"Set\"", "1006", "1004 \"Get\""};
    QStringList gpio;
    for (int n = 1; n <= 8; ++n)
        gpio << QString::number(1081 + 2 * n) << QStringLiteral("%1 \"GPO %2 Set\"").arg(1082 + 2 * n).arg(n);
    gpio << "1099" << "1100 \"GPI 1 Read\"" << "1101" << "1102 \"GPI 2 Read\"";
    for (int n = 3; n <= 8; ++n)
        gpio << QString::number(1097 + 2 * n) << QStringLiteral("%1 \"GPI %2 Read\"").arg(1098 + 2 * n).arg(n);
    for (int n = 1; n <= 8; ++n)
        gpio << QString::number(1113 + 2 * n) << QStringLiteral("%1 \"GPIO %2 Select\"").arg(1114 + 2 * n).arg(n);
    gpio << "1007" << "1009" << "1011" << "1013" << "1015" << "1017" << "1019" << "1021";
    gpio << "1005 \"GPO 1 Read\"";
    for (int n = 2; n <= 8; ++n)
        gpio << QStringLiteral("%1 \"GPO %2 Read\"").arg(1004 + 2 * n).arg(n);
    QTest::newRow("GPIO Setting") << "GPIO Setting" << gpio;
    QTest::newRow("MCU GPIO Setting") << "MCU GPIO Setting"
        << QStringList{"1147", "1148 \"MCU GPO 1 Set\"", "1149", "1150 \"MCU GPO 2 Set\"", "1151",
                       "1152 \"MCU GPI 1 Read\"", "1153", "1154 \"MCU GPI 2 Read\"", "1155",
                       "1156 \"Event Button Read\"", "1157 \"Event Record Clear\""};
    QTest::newRow("WDT Setting") << "WDT Setting"
        << QStringList{"1028 \"Set\"", "1029 \"Clear Timer\"", "1030", "1032"};
    QTest::newRow("WWAN MODULE") << "WWAN MODULE"
        << QStringList{"1033 \"Set\"", "1035", "1036", "label \"Mini-PCIe CN21\"", "label \"Mini-PCIe CN23\""};
    QTest::newRow("Power On Delay Time") << "Power On Delay Time"
        << QStringList{"1045", "1046", "1047 \"Set\""};
    QTest::newRow("Power Off Delay Time") << "Power Off Delay Time"
        << QStringList{"1048", "1049", "1050 \"Set\""};
    QTest::newRow("Wake Up Function") << "Wake Up Function"
        << QStringList{"label \"WWAN\"", "label \"RTC\"", "1041", "1042 \"Set\"", "1043", "1044 \"Set\"",
                       "label \"User Hour\"", "label \"User Minute\"", "1069", "1071"};
    QTest::newRow("CAN Bus Setting") << "CAN Bus Setting"
        << QStringList{"label \"OBDII Module Reset\"", "1054", "1055 \"Set\"",
                       "label \"OBDII Module \n Power Reset\"", "1056", "1057 \"Set\"",
                       "label \"On Board CAN 2.0B \n   Data Link Status\"", "1058", "1059 \"Get\""};
    QTest::newRow("Output Power") << "Output Power"
        << QStringList{"label \"External +12V\"", "1037", "1038 \"Set\"", "label \"Bypass Car \n Battery Power\"",
                       "1039", "1040 \"Set\""};
    QTest::newRow("Interface Power") << "Interface Power"
        << QStringList{"label \"USB No.13\"", "label \"USB No.5\"", "1141", "1142 \"Set\"", "1143",
                       "1144 \"Set\"", "label \"GPS\"", "1145", "1146 \"Set\""};
    QTest::newRow("Mini-PCIe") << "Mini-PCIe"
        << QStringList{"1160", "1161 \"Set\"", "1162", "1163 \"Set\"", "label \"CN22\"", "label \"CN19\""};
}

// Each control other than a group box lies inside exactly one group box, as
// laid out on the screen.
void TestUtilityWindow::groupsHoldTheirControls()
{
    QFETCH(QString, group);
    QFETCH(QStringList, controls);

    OpenWindow window;
    const ui::Dialog &dialog = window.dialog();
    QList<QGroupBox *> groups;
    for (QWidget *control : dialog.controls()) {
        if (auto *box = qobject_cast<QGroupBox *>(control))
            groups << box;
    }
    QGroupBox *box = nullptr;
    for (QGroupBox *candidate : groups) {
        if (candidate->title() == group)
            box = candidate;
    }
    // Stops here if no group has the title in the row; box is used without a check below.
    QVERIFY(box);

    QStringList inside;
    for (QWidget *control : dialog.controls()) {
        if (qobject_cast<QGroupBox *>(control))
            continue;
        int holders = 0;
        // contains() asks for the whole rectangle, so a control that sticks out over a group's
        // edge has no holder and fails below.
        for (QGroupBox *candidate : groups)
            holders += candidate->geometry().contains(control->geometry());
        // Checked for all controls in each row, not just for those of the group under test.
        QVERIFY2(holders == 1, qPrintable(Describe(dialog, control)));
        if (box->geometry().contains(control->geometry()))
            inside << Describe(dialog, control);
    }
    QCOMPARE(inside, controls);
}

void TestUtilityWindow::tabOrderIsTemplateOrder()
{
    OpenWindow window;
    QList<QWidget *> expected;
    for (QWidget *control : window.dialog().controls()) {
        // Leaves out what Tab never stops at; the count below shows that buttons, edit fields and
        // lists remain.
        if (control->focusPolicy() & Qt::TabFocus)
            expected << control;
    }
    QCOMPARE(expected.size(), 59 + 26 + 38);

    // A list's text part follows the list in the chain; it counts as the list.
    QList<QWidget *> chain;
    QWidget *widget = expected.first();
    // The focus chain is a ring, so a control missing from it would keep the loop running; the
    // step limit ends it and the size check then fails.
    for (int step = 0; step < 1000 && chain.size() < expected.size(); ++step) {
        widget = widget->nextInFocusChain();
        QWidget *control = qobject_cast<ui::DropDownList *>(widget->parentWidget()) ? widget->parentWidget() : widget;
        // Takes a control once when its list and the list's text part follow each other, and
        // passes over widgets that are not controls of the template.
        if (expected.contains(control) && (chain.isEmpty() || chain.last() != control))
            chain << control;
    }
    QCOMPARE(chain.size(), expected.size());
    // The walk steps on before it looks, so the starting control comes last: a ring A, B, C is
    // collected as B, C, A. Moving the last entry to the front gives the template order.
    chain.move(chain.size() - 1, 0);
    QCOMPARE(chain, expected);
}

void TestUtilityWindow::fitsTheScreen_data()
{
    QTest::addColumn<QString>("screen");
    QTest::addColumn<bool>("fullSize");

    QTest::newRow("desktop 1920 x 1080") << "desktop" << true;
    QTest::newRow("panel 1024 x 600") << "panel-1024x600" << false;
    QTest::newRow("panel 800 x 480") << "panel-800x480" << false;
}

// The window with its frame lies on the screen; every control can be
// scrolled into view, and Tab brings each control it reaches into view.
void TestUtilityWindow::fitsTheScreen()
{
    QFETCH(QString, screen);
    QFETCH(bool, fullSize);

    QScreen *target = ScreenNamed(screen);
    QVERIFY2(target, "run with the screens of screens.json");
    OpenWindow window(target);
    CQDX5100_IO_UtilityDlg &dialog = window.dialog();
    // The Tab steps below rely on QApplication::focusWidget(), which needs the window to be
    // active.
    QVERIFY(QTest::qWaitForWindowActive(&dialog));
    QCOMPARE(dialog.screen(), target);
    QVERIFY(target->availableGeometry().contains(dialog.frameGeometry()));

    const ui::DialogUnits &units = dialog.dialogUnits();
    const QSize full(units.toPixelsX(716), units.toPixelsY(310));
    const QScrollArea *area = dialog.clientArea();
    QCOMPARE(dialog.size() == full, fullSize);
    // On a panel at least one scroll bar has to show; on the desktop neither may.
    QCOMPARE(area->horizontalScrollBar()->isVisible() || area->verticalScrollBar()->isVisible(), !fullSize);
    // The page inside keeps its full size on every screen in the table, so a small screen scrolls
    // the layout instead of squeezing it.
    QCOMPARE(area->widget()->size(), full);

    // Each control, by moving the scroll bars to its top left corner.
    QList<QWidget *> focusable;
    for (QWidget *control : dialog.controls()) {
        // A scroll bar limits the value to its range. A control near the right or bottom edge
        // therefore ends up further inside the view, which still counts as in view.
        area->horizontalScrollBar()->setValue(control->x());
        area->verticalScrollBar()->setValue(control->y());
        QVERIFY2(InView(area, control), qPrintable(Describe(dialog, control)));
        // Tab passes over disabled controls. The board is in mode 0 here, so list 1052 and button
        // 1053 are among those left out.
        if ((control->focusPolicy() & Qt::TabFocus) && control->isEnabled())
            focusable << control;
    }

    // From the first control to the last by Tab, each one in view in turn.
    area->horizontalScrollBar()->setValue(0);
    // Back to the top left, so that in the loop below it is the move of the focus that has to
    // scroll the view.
    area->verticalScrollBar()->setValue(0);
    focusable.first()->setFocus(Qt::TabFocusReason);
    for (QWidget *control : std::as_const(focusable)) {
        QWidget *focus = QApplication::focusWidget();
        // The focus may sit on the line edit inside a list, so a descendant counts as the control
        // itself.
        QVERIFY2(focus == control || control->isAncestorOf(focus), qPrintable(Describe(dialog, control)));
        QVERIFY2(InView(area, control), qPrintable(Describe(dialog, control)));
        // Pressed after the checks, so each round starts with the focus on the control it is about
        // to examine.
        QTest::keyClick(focus, Qt::Key_Tab);
    }
}

// A finger dragged from right to left over the window's background moves
// the view with it.
void TestUtilityWindow::swipeScrollsOnAPanel()
{
    OpenWindow window(ScreenNamed("panel-800x480"));
    CQDX5100_IO_UtilityDlg &dialog = window.dialog();
    QVERIFY(QTest::qWaitForWindowActive(&dialog));
    const std::unique_ptr<QPointingDevice> finger(QTest::createTouchDevice());
    const QScrollBar *across = dialog.clientArea()->horizontalScrollBar();
    QCOMPARE(across->value(), 0);

    // Below the WWAN MODULE group, at the right of the first view.
    QWidget *page = dialog.clientArea()->widget();
    const QPoint spot(dialog.dialogUnits().toPixelsX(430), dialog.dialogUnits().toPixelsY(260));
    // Makes sure the finger lands on bare background and not on a control, should the layout
    // change.
    QVERIFY(!page->childAt(spot));
    QPoint point = page->mapTo(&dialog, spot);
    QTest::touchEvent(&dialog, finger.get()).press(0, point);
    // Twenty moves of 20 pixels, 400 in all, with a pause of 10 ms before each so that they arrive
    // as a drag and not as one jump. Each touchEvent() sequence is sent when its temporary object
    // is destroyed at the end of the statement.
    for (int step = 0; step < 20; ++step) {
        QTest::qWait(10);
        point.rx() -= 20;
        QTest::touchEvent(&dialog, finger.get()).move(0, point);
    }
    QTest::touchEvent(&dialog, finger.get()).release(0, point);
    // The finger goes left, so the view moves right and the value grows from the 0 checked above.
    QVERIFY(across->value() > 0);
}

void TestUtilityWindow::inputVoltageByMode_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("modeText");
    QTest::addColumn<QStringList>("thresholds");

    // Modes 0 and 1 look the same to the user: the wide range, with no threshold to choose.
    QTest::newRow("mode 0") << 0 << "9V~36V" << QStringList();
    QTest::newRow("mode 1") << 1 << "9V~36V" << QStringList();
    QTest::newRow("mode 2") << 2 << "24V" << QStringList{"23V 21V", "24V 22V", "25V 22V", "25V 23V"};
    QTest::newRow("mode 3") << 3 << "12V"
                            << QStringList{"11.5V 10.5V", "12.0V 11.0V", "12.5V 11.0V", "12.5V 11.5V"};
}

void TestUtilityWindow::inputVoltageByMode()
{
    QFETCH(int, mode);
    QFETCH(QString, modeText);
    QFETCH(QStringList, thresholds);

    // Replaces the mode 0 set by init(), and has to come before the window, which reads the mode
    // as it opens.
    ResetBoard(mode);
    OpenWindow window;
    QCOMPARE(window.text(1051), modeText);
    QCOMPARE(window.items(1052), thresholds);
    // An empty table entry stands for a mode without thresholds; then list and button are both
    // disabled and nothing is selected.
    const bool offered = !thresholds.isEmpty();
    QCOMPARE(window.list(1052)->isEnabled(), offered);
    QCOMPARE(window.button(1053)->isEnabled(), offered);
    QCOMPARE(window.list(1052)->selectedIndex(), offered ? 0 : -1);
    QCOMPARE(window.text(1052), offered ? thresholds.first() : QString());
}

void TestUtilityWindow::textsFitTheirControls_data()
{
    QTest::addColumn<int>("mode");
    // Mode 1 has no row because it shows the same text as mode 0 and has no thresholds either.
    QTest::newRow("9V~36V") << 0;
    QTest::newRow("24V") << 2;
    QTest::newRow("12V") << 3;
}

// At the dialog font, in each input-voltage mode with its thresholds.
void TestUtilityWindow::textsFitTheirControls()
{
    QFETCH(int, mode);
    ResetBoard(mode);
    OpenWindow window;
    const QStringList clipped = ClippedTexts(window.dialog());
    // The message holds one line per clipped text, so one failed run shows the full extent.
    QVERIFY2(clipped.isEmpty(), qPrintable(clipped.join(QLatin1Char('\n'))));
}

void TestUtilityWindow::fixedLists_data()
{
    QTest::addColumn<int>("list");
    QTest::addColumn<QStringList>("items");
    QTest::addColumn<int>("selection");

    const QStringList disableEnable{"Disable", "Enable"};
    QTest::newRow("1030 watchdog enable") << 1030 << disableEnable << 0;
    QTest::newRow("1032 watchdog time")
        << 1032 << QStringList{"1 sec", "2 sec", "4 sec", "8 sec", "16 sec", "32 sec", "64 sec", "128 sec", "256 sec"}
        << 0;
    QTest::newRow("1035 SIM source") << 1035 << QStringList{"Internal SIM CARD", "External SIM CARD"} << 0;
    QTest::newRow("1036 SIM slot") << 1036 << QStringList{"SIM Card 1", "SIM Card 2"} << 0;
    // The outputs that start on Enable have selection 1; the watchdog, wake-up and delay lists
    // start on Disable with 0.
    QTest::newRow("1037 external 12V") << 1037 << disableEnable << 1;
    QTest::newRow("1039 bypass") << 1039 << disableEnable << 1;
    QTest::newRow("1041 wake WWAN") << 1041 << disableEnable << 0;
    QTest::newRow("1043 wake RTC") << 1043 << disableEnable << 0;
    QTest::newRow("1045 power-on delay") << 1045 << disableEnable << 0;
    QTest::newRow("1046 power-on time")
        << 1046 << QStringList{"10 sec", "30 sec", "1 min", "5 min", "10 min", "15 min", "30 min", "1 hour"} << 0;
    QTest::newRow("1048 power-off delay") << 1048 << disableEnable << 0;
    QTest::newRow("1049 power-off time")
        << 1049 << QStringList{"20 sec", "1 min", "5 min", "10 min", "30 min", "1 hour", "6 hour", "18 hour"} << 0;
    QTest::newRow("1054 CAN reset") << 1054 << QStringList{"Don't care", "Reset"} << 0;
    QTest::newRow("1056 CAN power reset") << 1056 << QStringList{"Don't care", "Reset"} << 0;
    QTest::newRow("1141 USB No.13") << 1141 << disableEnable << 1;
    QTest::newRow("1143 USB No.5") << 1143 << disableEnable << 1;
    QTest::newRow("1145 GPS") << 1145 << disableEnable << 1;
    QTest::newRow("1147 MCU GPO 1") << 1147 << QStringList{"MCU GPO 1 Low", "MCU GPO 1 High"} << 0;
    QTest::newRow("1149 MCU GPO 2") << 1149 << QStringList{"MCU GPO 2 Low", "MCU GPO 2 High"} << 0;
    QTest::newRow("1160 CN22") << 1160 << disableEnable << 1;
    QTest::newRow("1162 CN19") << 1162 << disableEnable << 1;
}

void TestUtilityWindow::fixedLists()
{
    QFETCH(int, list);
    QFETCH(QStringList, items);
    QFETCH(int, selection);

    OpenWindow window;
    QCOMPARE(window.items(list), items);
    QCOMPARE(window.list(list)->selectedIndex(), selection);
    // The shown text is compared as well as the index, as the two are separate in a list with an
    // edit field.
    QCOMPARE(window.text(list), items.at(selection));
    QVERIFY(window.list(list)->isEnabled());
}

void TestUtilityWindow::gpioColumnReadBack_data()
{
    QTest::addColumn<int>("n");
    QTest::addColumn<int>("gpoList");
    QTest::addColumn<int>("gpoField");
    QTest::addColumn<int>("gpiField");
    QTest::addColumn<int>("directionList");

    QTest::newRow("1") << 1 << 1083 << 1007 << 1101 << 1115;
    QTest::newRow("2") << 2 << 1085 << 1009 << 1099 << 1117;
    QTest::newRow("3") << 3 << 1087 << 1011 << 1103 << 1119;
    QTest::newRow("4") << 4 << 1089 << 1013 << 1105 << 1121;
    QTest::newRow("5") << 5 << 1091 << 1015 << 1107 << 1123;
    QTest::newRow("6") << 6 << 1093 << 1017 << 1109 << 1125;
    QTest::newRow("7") << 7 << 1095 << 1019 << 1111 << 1127;
    QTest::newRow("8") << 8 << 1097 << 1021 << 1113 << 1129;
}

// Directions 1,0,1,0,0,0,1,1; GPI and GPO levels that differ in every pair of
// neighbouring lines, so that swapped rows show.
void TestUtilityWindow::gpioColumnReadBack()
{
    QFETCH(int, n);
    QFETCH(int, gpoList);
    QFETCH(int, gpoField);
    QFETCH(int, gpiField);
    QFETCH(int, directionList);

    const int directions = 0xC5;
    // 0x55 has the odd lines high and 0xAA the even ones. The two are exact opposites, so a field
    // that reads the wrong one of these registers fails for each line.
    const int gpi = 0x55;
    const int gpo = 0xAA;
    Recording_Set_Port(qdx::REG_GPIO_DIR, directions);
    Recording_Set_Port(qdx::REG_GPI, gpi);
    Recording_Set_Port(qdx::REG_GPO, gpo);
    OpenWindow window;

    const int bit = 1 << (n - 1);
    const bool output = directions & bit;
    const bool gpiHigh = gpi & bit;
    const bool gpoHigh = gpo & bit;
    QCOMPARE(window.items(directionList), QStringList({"GPI", "GPO"}));
    QCOMPARE(window.list(directionList)->selectedIndex(), output ? 1 : 0);
    QCOMPARE(window.text(directionList), QString(output ? "GPO" : "GPI"));
    QCOMPARE(window.text(gpiField), QStringLiteral("GPI-%1 : %2").arg(n).arg(gpiHigh ? "High" : "Low"));
    QCOMPARE(window.items(gpoList),
             QStringList({QStringLiteral("GPO %1 Low").arg(n), QStringLiteral("GPO %1 High").arg(n)}));
    QCOMPARE(window.list(gpoList)->selectedIndex(), gpoHigh ? 1 : 0);
    QCOMPARE(window.text(gpoField), QStringLiteral("GPO-%1 : %2").arg(n).arg(gpoHigh ? "High" : "Low"));
}

void TestUtilityWindow::otherFieldsAtStart_data()
{
    QTest::addColumn<int>("canRegister");
    QTest::addColumn<QString>("dataLink");

    // Only bit 4 is set here, and in the next row all bits but that one, so the two rows together
    // show that bit 4 alone decides the text.
    QTest::newRow("data link") << 0x10 << "Data link";
    QTest::newRow("no data transfer") << 0xEF << "No data transfer";
}

void TestUtilityWindow::otherFieldsAtStart()
{
    QFETCH(int, canRegister);
    QFETCH(QString, dataLink);

    Recording_Set_Port(qdx::REG_CAN, static_cast<unsigned char>(canRegister));
    OpenWindow window;
    QCOMPARE(window.text(1058), dataLink);
    QCOMPARE(window.text(1069), QString("00"));
    QCOMPARE(window.text(1071), QString("00"));
    // These fields stay empty until their own button is clicked; a text here would mean an extra
    // read at start-up.
    for (int empty : {1001, 1003, 1006, 1151, 1153, 1155})
        QVERIFY2(window.text(empty).isEmpty(), qPrintable(QString::number(empty)));
}

// 34 library calls, in the order of the steps, reading nothing twice but
// the GPO outputs, and writing nothing.
void TestUtilityWindow::populationReadsInStepOrder()
{
    // Voltage mode 2 with threshold 3; the value has to turn up unchanged in the second trace
    // line.
    Recording_Set_Cmos(qdx::CMOS_VOLTAGE, 0x0B);
    Recording_Set_Port(qdx::REG_GPO, 0x01);
    OpenWindow window;

    // Reading the CMOS byte is one call but two accesses, index first and data second. The trace
    // therefore has 35 lines for the 34 calls: 2 + 1 + 8 + 8 + 16. The write of the index selects
    // a byte and changes no setting.
    QStringList expected{"W 0x0070 0x0048", "R 0x0071 0x000B", "R 0x0EEA 0x0000"};
    for (int n = 1; n <= 8; ++n)
        expected << "R 0x0ED6 0x0000";
    for (int n = 1; n <= 8; ++n)
        expected << "R 0x0ED1 0x0000";
    // Sixteen reads for eight outputs: each line is read once for its list and once for its field.
    // The value 0x0001 set above identifies the register.
    for (int n = 1; n <= 16; ++n)
        expected << "R 0x0ED2 0x0001";
    QCOMPARE(TraceLines(), expected);
}

void TestUtilityWindow::failedInitialisationShowsBoxBeforeWindow()
{
    MessageBoxRecorder recorder;
    // Set before the window is built, because the library is initialised while it opens.
    Recording_Set_Driver_Open(0);
    {
        OpenWindow window;
        QCOMPARE(recorder.boxes().size(), 1);
        const MessageBoxRecorder::Box &box = recorder.boxes().first();
        QCOMPARE(box.request.text, QString("Initial Library failed!!!"));
        // The recording driver is found but names no cause of its own.
        QCOMPARE(box.request.details, QString("the port driver gives no cause"));
        QCOMPARE(box.request.caption, ProgramName());
        QCOMPARE(box.request.icon, ui::MessageIcon::None);
        QCOMPARE(box.request.owner, &window.dialog());
        QVERIFY(!box.ownerVisible);
        QVERIFY(window.dialog().isVisible());
        // The reads fail too, and say so.
        QCOMPARE(window.text(1051), QString("Unknown"));
        QCOMPARE(window.text(1101), QString("Function Error"));
    }

    Recording_Set_Driver_Open(1);
    OpenWindow window;
    // The recorder is still active, so an unchanged count means that the second window opened
    // without a box: the earlier failure does not linger.
    QCOMPARE(recorder.boxes().size(), 1);
}

void TestUtilityWindow::aboutBox_data()
{
    QTest::addColumn<QString>("how");

    QTest::newRow("menu item") << "menu item";
    QTest::newRow("F1") << "F1";
    // The menu item carries 16, which is 0x10. As with Windows system commands, the low four bits
    // do not count: 0x0017 without them is 0x0010.
    QTest::newRow("system command 0x0017") << "command";
}

void TestUtilityWindow::aboutBox()
{
    QFETCH(QString, how);

    OpenWindow window;
    CQDX5100_IO_UtilityDlg &dialog = window.dialog();
    QVERIFY(QTest::qWaitForWindowActive(&dialog));
    const QList<QAction *> items = dialog.GetSystemMenu()->actions();
    QVERIFY(items.size() >= 2);
    // The About item comes last in the menu, with a separator right before it.
    QVERIFY(items.at(items.size() - 2)->isSeparator());
    QAction *about = items.last();
    QCOMPARE(about->text(), QString("&About QDX5100_IO_Utility..."));
    QCOMPARE(about->data().toInt(), 16);

    bool shown = false;
    // Queued before the box is opened, because opening it blocks until it is closed. The box's own
    // event loop then runs this function, which checks the box and closes it.
    QTimer::singleShot(0, &dialog, [&] {
        auto *box = dynamic_cast<CAboutDlg *>(QApplication::activeModalWidget());
        QVERIFY(box);
        // Set only after the box has been found. A failed QVERIFY leaves just this function, so
        // the check of the flag at the end also catches a box that never came.
        shown = true;
        QCOMPARE(box->windowTitle(), QString("About QDX5100_IO_Utility"));
        QCOMPARE(box->size(), QSize(box->dialogUnits().toPixelsX(174), box->dialogUnits().toPixelsY(62)));
        QStringList texts;
        for (QLabel *label : box->findChildren<QLabel *>())
            texts << label->text();
        QVERIFY(texts.contains("QDX5100_IO_Utility, Version 1.9 x64"));
        auto *ok = qobject_cast<QPushButton *>(box->GetDlgItem(ui::IDOK));
        QVERIFY(ok);
        QCOMPARE(ok->text(), QString("OK"));
        QVERIFY(ok->isDefault());
        // Ends the modal loop, so that the call below which opened the box can return.
        QTest::mouseClick(ok, Qt::LeftButton);
    });
    if (how == "menu item")
        about->trigger();
    else if (how == "F1")
        QTest::keyClick(&dialog, Qt::Key_F1);
    else
        dialog.SendSysCommand(0x0017);

    QVERIFY(shown);
    // Closing the About box must not take the main window with it.
    QVERIFY(dialog.isVisible());
    QVERIFY(!dialog.IsWindowDestroyed());
}

void TestUtilityWindow::contextMenuOnBackgroundOnly_data()
{
    QTest::addColumn<QPoint>("spot"); // in dialog units
    QTest::addColumn<QString>("under");
    QTest::addColumn<bool>("menu");

    QTest::newRow("between the Status and GPIO groups") << QPoint(75, 150) << "" << true;
    // The spot lies within the frame of a group box, yet childAt() is expected to find nothing
    // there: the inside of a group counts as background.
    QTest::newRow("in the GPIO group, below its controls") << QPoint(150, 299) << "" << true;
    QTest::newRow("on button 1000") << QPoint(40, 30) << "1000 \"Ignition Status\"" << false;
    QTest::newRow("on label WWAN") << QPoint(520, 160) << "label \"WWAN\"" << false;
}

// A right click as the window system delivers it; the About menu opens on
// the background only.
void TestUtilityWindow::contextMenuOnBackgroundOnly()
{
    QFETCH(QPoint, spot);
    QFETCH(QString, under);
    QFETCH(bool, menu);

    OpenWindow window;
    CQDX5100_IO_UtilityDlg &dialog = window.dialog();
    QWidget *page = dialog.clientArea()->widget();
    const QPoint point(dialog.dialogUnits().toPixelsX(spot.x()), dialog.dialogUnits().toPixelsY(spot.y()));
    QWidget *hit = page->childAt(point);
    // Confirms that the spot still lies on what the row says before the click is judged.
    QCOMPARE(hit ? Describe(dialog, hit) : QString(), under);

    QTest::mouseClick(dialog.windowHandle(), Qt::RightButton, {}, page->mapTo(&dialog, point));
    QMenu *systemMenu = dialog.GetSystemMenu();
    QCOMPARE(systemMenu->isVisible(), menu);
    // Leaves no open popup behind for the next row; it has no effect where the menu never opened.
    systemMenu->close();
}

void TestUtilityWindow::libraryReleasedOnce_data()
{
    QTest::addColumn<QString>("how");

    QTest::newRow("Esc") << "Esc";
    QTest::newRow("Close") << "Close";
    QTest::newRow("Enter in an edit field") << "Enter";
    QTest::newRow("system Close command") << "SC_CLOSE";
    QTest::newRow("window object deleted") << "delete";
}

void TestUtilityWindow::libraryReleasedOnce()
{
    QFETCH(QString, how);

    // The count runs on through the whole program, so only the difference matters.
    const int before = LibraryReleaseCount();
    {
        OpenWindow window;
        CQDX5100_IO_UtilityDlg &dialog = window.dialog();
        QVERIFY(QTest::qWaitForWindowActive(&dialog));
        if (how == "Esc") {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        } else if (how == "Close") {
            dialog.close();
        } else if (how == "Enter") {
            auto *hour = qobject_cast<QLineEdit *>(dialog.GetDlgItem(1069));
            hour->setFocus();
            // Return in an edit field closes the window, just as Esc does.
            QTest::keyClick(hour, Qt::Key_Return);
        } else if (how == "SC_CLOSE") {
            dialog.SendSysCommand(ui::SC_CLOSE);
        }
        // With "delete" none of the branches above does anything; the window is still open and
        // goes away at the end of the block.
        if (how != "delete") {
            QVERIFY(!dialog.isVisible());
            // The release happens on closing, while the window object still exists.
            QCOMPARE(LibraryReleaseCount(), before + 1);
        }
    }
    // Checked again after the destructor: it releases the library if the window was never closed,
    // and adds no second release if it was.
    QCOMPARE(LibraryReleaseCount(), before + 1);

    // The library itself was released: its next call binds the driver again.
    const int queries = Recording_Open_Queries();
    GPIO_ReadGPI_1();
    QCOMPARE(Recording_Open_Queries(), queries + 1);
}

void TestUtilityWindow::programRunReleasesOnce()
{
    const int before = LibraryReleaseCount();
    // Has to be queued first, since InitInstance() returns only when the window is closed. The
    // function runs inside that call and ends it with Esc.
    QTimer::singleShot(0, [] {
        QVERIFY(theApp.m_pMainWnd);
        QCOMPARE(QApplication::activeModalWidget(), theApp.m_pMainWnd);
        QTest::keyClick(theApp.m_pMainWnd, Qt::Key_Escape);
    });
    QCOMPARE(theApp.InitInstance(), false);
    QCOMPARE(LibraryReleaseCount(), before + 1);
    // The program's pointer to its main window has to be null again once the run is over, so
    // nothing can reach the closed window through it.
    QVERIFY(!theApp.m_pMainWnd);
}

QTEST_MAIN(TestUtilityWindow)
#include "tst_utility_window.moc"
