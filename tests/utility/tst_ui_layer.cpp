// The dialog layer: the list contract, dialog units, and how a dialog built
// from a template answers keys, clicks and message boxes.
#include <iterator>
#include <memory>

#include <QAbstractItemView>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPointingDevice>
#include <QPushButton>
#include <QSignalSpy>
#include <QWheelEvent>
#include <QTest>
#include <QTimer>

#include "ui/dialog.h"
#include "ui/qt/drop_down_list.h"

namespace {

constexpr int FIRST_BUTTON = 100;
constexpr int EDIT = 101;
constexpr int LIST = 102;
constexpr int SECOND_BUTTON = 103;

// The order of the rows is the Tab order, so First gets the initial focus and Second comes last
// though it sits beside First. Each rectangle is x, y, width and height in dialog units: Second
// starts at x 50 and ends at 90.
const ui::ControlTemplate CONTROLS[] = {
    {FIRST_BUTTON, ui::Kind::PushButton, "First", {5, 5, 40, 14}},
    {EDIT, ui::Kind::Edit, nullptr, {5, 25, 40, 12}},
    {LIST, ui::Kind::List, nullptr, {5, 45, 40, 60}},
    {ui::IDC_STATIC, ui::Kind::GroupBox, "Group", {2, 2, 96, 96}},
    {SECOND_BUTTON, ui::Kind::PushButton, "Second", {50, 5, 40, 14}},
};

// The count comes from the array itself, so a control added above needs no change here.
const ui::DialogTemplate TEMPLATE = {1, "Test dialog", 100, 100, true, CONTROLS, std::size(CONTROLS)};

// Records what the base class calls back: clicks on Second, destruction and system commands. First
// has no handler.
class TestDialog : public ui::Dialog
{
public:
    TestDialog() : ui::Dialog(TEMPLATE)
    {
        OnClicked(SECOND_BUTTON, [this] { ++secondClicks; });
    }
    // Called here and not left to the base destructor: by then the object is no longer a
    // TestDialog, and a virtual call could not reach the OnDestroy below.
    ~TestDialog() override { DestroyWindow(); }


    int secondClicks = 0;
    // A count and not a flag, so that a second teardown of the same window would show.
    int destroyed = 0;
    QList<int> sysCommands;

protected:
    void OnDestroy() override { ++destroyed; }
    void OnSysCommand(int command) override { sysCommands << command; }
};

// The parent owns the list, so callers never delete it and must keep the parent alive while they
// use it. Inserting at i, which equals the count at that moment, appends. Nothing is selected on
// return.
ui::DropDownList *FilledList(QWidget *parent, const QStringList &items)
{
    auto *list = new ui::DropDownList(parent);
    for (int i = 0; i < items.size(); ++i)
        list->insertText(i, items[i]);
    return list;
}

} // namespace

// Qt Test runs each private slot as a test. A slot ending in _data only supplies rows for the slot
// of the same name, which then runs once per row.
class TestUiLayer : public QObject
{
    Q_OBJECT

private slots:
    void listInsertsAtIndexWithoutSorting();
    void listSelection_data();
    void listSelection();
    void listTypingClearsSelection();
    void wheelTurnsOnlyTheFocusedList_data();
    void wheelTurnsOnlyTheFocusedList();
    void tapPressesButtonAndOpensList();
    void dialogUnitsMapEdges();
    void dialogKeys_data();
    void dialogKeys();
    void dialogHasNoDefaultButton();
    void modalRunEndsOnEsc();
    void messageBoxIsOwnedByDialog();
    void systemMenuRunsSysCommand();
};

void TestUiLayer::listInsertsAtIndexWithoutSorting()
{
    QWidget parent;
    ui::DropDownList list(&parent);
    QCOMPARE(list.insertText(0, "Zulu"), 0);
    QCOMPARE(list.insertText(1, "Alpha"), 1);
    // Inserting at an occupied index moves the rest down: Mike takes 1 and Alpha goes to 2. Then
    // -1 appends at 3, and 9, past the four items, inserts nothing and returns -1.
    QCOMPARE(list.insertText(1, "Mike"), 1);
    QCOMPARE(list.insertText(-1, "Bravo"), 3);
    QCOMPARE(list.insertText(9, "Never"), -1);
    QStringList items;
    for (int i = 0; i < list.count(); ++i)
        items << list.itemText(i);
    QCOMPARE(items, QStringList({"Zulu", "Mike", "Alpha", "Bravo"}));
    // Filling a list selects nothing.
    QCOMPARE(list.selectedIndex(), -1);
    QCOMPARE(list.currentText(), QString());

    // empty() removes the items here; it is not a query as in the standard containers.
    list.empty();
    QCOMPARE(list.count(), 0);
    QCOMPARE(list.selectedIndex(), -1);
}

void TestUiLayer::listSelection_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<int>("result");
    QTest::addColumn<QString>("text");

    QTest::newRow("first") << 0 << 0 << "Disable";
    QTest::newRow("second") << 1 << 1 << "Enable";
    QTest::newRow("none") << -1 << -1 << "";
    QTest::newRow("index without item") << 2 << -1 << "";
}

void TestUiLayer::listSelection()
{
    QFETCH(int, index);
    QFETCH(int, result);
    QFETCH(QString, text);

    QWidget parent;
    ui::DropDownList *list = FilledList(&parent, {"Disable", "Enable"});
    // Starts with item 1 selected, so that a select() without a valid index has something to
    // clear. Otherwise -1 would hold from the outset.
    list->select(1);
    QCOMPARE(list->select(index), result);
    QCOMPARE(list->selectedIndex(), result);
    QCOMPARE(list->currentText(), text);
}

void TestUiLayer::listTypingClearsSelection()
{
    QWidget parent;
    ui::DropDownList *list = FilledList(&parent, {"Disable", "Enable"});
    parent.show();
    QVERIFY(QTest::qWaitForWindowExposed(&parent));
    list->select(1);

    // End puts the cursor behind the text and drops any marking, so the d is added to "Enable"
    // instead of replacing it.
    QTest::keyClick(list->lineEdit(), Qt::Key_End);
    QTest::keyClicks(list->lineEdit(), "d");
    QCOMPARE(list->currentText(), QString("Enabled"));
    QCOMPARE(list->selectedIndex(), -1);

    // Text that happens to match an item selects nothing either.
    list->lineEdit()->selectAll();
    QTest::keyClicks(list->lineEdit(), "Enable");
    QCOMPARE(list->selectedIndex(), -1);

    // Choosing an item selects again.
    QTest::keyClick(list, Qt::Key_Up);
    // With nothing selected, Up goes to the first item and replaces the typed text with that
    // item's.
    QCOMPARE(list->selectedIndex(), 0);
    QCOMPARE(list->currentText(), QString("Disable"));
}

void TestUiLayer::wheelTurnsOnlyTheFocusedList_data()
{
    QTest::addColumn<int>("focus");
    QTest::addColumn<int>("selection"); // after one notch down from item 0

    QTest::newRow("focus on a button") << FIRST_BUTTON << 0;
    QTest::newRow("focus in an edit field") << EDIT << 0;
    QTest::newRow("focus in the list") << LIST << 1;
}

void TestUiLayer::wheelTurnsOnlyTheFocusedList()
{
    QFETCH(int, focus);
    QFETCH(int, selection);

    TestDialog dialog;
    dialog.Create();
    auto *list = qobject_cast<ui::DropDownList *>(dialog.GetDlgItem(LIST));
    // A third item leaves room below item 1, so a notch that moved two items would end at 2 and
    // fail.
    for (const char *item : {"Disable", "Enable", "Auto"})
        list->insertText(-1, item);
    list->select(0);
    dialog.show();
    // A widget holds the keyboard focus only while its window is active, so the test waits for
    // that before it sets the focus.
    QVERIFY(QTest::qWaitForWindowActive(&dialog));
    dialog.GetDlgItem(focus)->setFocus();

    const QPoint centre = list->rect().center();
    // An angle delta of -120 is one notch towards the user. The event lives on the stack because
    // sendEvent() delivers it at once and leaves ownership here, so its accepted flag can be read
    // afterwards.
    QWheelEvent notch(centre, list->mapToGlobal(centre), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(list, &notch);

    QCOMPARE(list->selectedIndex(), selection);
    // A wheel the list leaves alone goes on to scroll what lies behind it.
    QCOMPARE(notch.isAccepted(), focus == LIST);
}

// A finger's tap, delivered as touch through the window: Qt turns it into a
// click, also under the scroll area's swipe gesture.
void TestUiLayer::tapPressesButtonAndOpensList()
{
    TestDialog dialog;
    dialog.Create();
    auto *list = qobject_cast<ui::DropDownList *>(dialog.GetDlgItem(LIST));
    list->insertText(-1, "Disable");
    list->insertText(-1, "Enable");
    dialog.show();
    QVERIFY(QTest::qWaitForWindowActive(&dialog));
    const std::unique_ptr<QPointingDevice> screen(QTest::createTouchDevice());

    QWidget *button = dialog.GetDlgItem(SECOND_BUTTON);
    // Each touchEvent() sequence is sent when the temporary dies at the end of its statement, so
    // press and release arrive as two events. Positions are relative to the dialog, hence mapTo().
    QTest::touchEvent(&dialog, screen.get()).press(0, button->mapTo(&dialog, button->rect().center()));
    QTest::touchEvent(&dialog, screen.get()).release(0, button->mapTo(&dialog, button->rect().center()));
    QCOMPARE(dialog.secondClicks, 1);

    // The arrow at the list's right end.
    const QPoint arrow = list->mapTo(&dialog, QPoint(list->width() - 4, list->height() / 2));
    QTest::touchEvent(&dialog, screen.get()).press(0, arrow);
    QTest::touchEvent(&dialog, screen.get()).release(0, arrow);
    // Retries for a while, as the popup need not be visible the moment the release returns.
    QTRY_VERIFY(list->view()->isVisible());
    list->hidePopup();
}

// A horizontal unit is a quarter of the first base value and a vertical one an eighth of the
// second: 716 * 6 / 4 = 1074 and 310 * 13 / 8 = 503.75.
void TestUiLayer::dialogUnitsMapEdges()
{
    const ui::DialogUnits units(6, 13);
    QCOMPARE(units.toPixelsX(716), 1074);
    QCOMPARE(units.toPixelsY(310), 504); // 503.75
    QCOMPARE(units.toPixelsX(83), 125);  // 124.5 rounds up
    // Controls that meet in dialog units meet in pixels.
    const QRect upper = units.toPixels({83, 18, 50, 17});
    const QRect lower = units.toPixels({83, 35, 50, 14});
    // Both rectangles share the edge at 18 + 17 = 35 units, which is 56.875 and rounds to 57.
    // QRect::bottom() is the last row inside the rectangle, hence the + 1.
    QCOMPARE(upper.bottom() + 1, lower.top());
}

void TestUiLayer::dialogKeys_data()
{
    QTest::addColumn<int>("focus");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("result"); // 0: still open
    QTest::addColumn<int>("secondClicks");

    QTest::newRow("Esc in an edit field") << EDIT << int(Qt::Key_Escape) << ui::IDCANCEL << 0;
    QTest::newRow("Esc on a button") << SECOND_BUTTON << int(Qt::Key_Escape) << ui::IDCANCEL << 0;
    // Enter gives IDOK from an edit field or a list though no button is the default. On a button
    // it clicks that button and the dialog stays open.
    QTest::newRow("Enter in an edit field") << EDIT << int(Qt::Key_Return) << ui::IDOK << 0;
    QTest::newRow("keypad Enter in a list") << LIST << int(Qt::Key_Enter) << ui::IDOK << 0;
    QTest::newRow("Enter on a button") << SECOND_BUTTON << int(Qt::Key_Return) << 0 << 1;
    QTest::newRow("Space on a button") << SECOND_BUTTON << int(Qt::Key_Space) << 0 << 1;
}

void TestUiLayer::dialogKeys()
{
    QFETCH(int, focus);
    QFETCH(int, key);
    QFETCH(int, result);
    QFETCH(int, secondClicks);

    TestDialog dialog;
    dialog.Create();
    dialog.show();
    QVERIFY(QTest::qWaitForWindowActive(&dialog));
    dialog.GetDlgItem(focus)->setFocus();
    // The key goes to whatever widget really holds the focus, as it would from a keyboard.
    QWidget *target = QApplication::focusWidget();
    QVERIFY(target);

    QTest::keyClick(target, Qt::Key(key));

    QCOMPARE(dialog.secondClicks, secondClicks);
    QCOMPARE(dialog.isVisible(), result == 0);
    QCOMPARE(dialog.destroyed, result == 0 ? 0 : 1);
    // The 0 in a row means that the dialog is still open, so it is not compared with result().
    if (result != 0)
        QCOMPARE(dialog.result(), result);
}

void TestUiLayer::dialogHasNoDefaultButton()
{
    TestDialog dialog;
    dialog.Create();
    for (int id : {FIRST_BUTTON, SECOND_BUTTON}) {
        auto *button = qobject_cast<QPushButton *>(dialog.GetDlgItem(id));
        QVERIFY(button);
        QVERIFY(!button->isDefault());
        // A QPushButton inside a QDialog turns autoDefault on by itself and would then take Enter,
        // so it has to be switched off explicitly.
        QVERIFY(!button->autoDefault());
    }
    // The first control in Tab order has the focus.
    QCOMPARE(dialog.focusWidget(), dialog.GetDlgItem(FIRST_BUTTON));
}

void TestUiLayer::modalRunEndsOnEsc()
{
    TestDialog dialog;
    // DoModal() blocks, so the key press is queued first and runs once the modal loop is turning.
    // Create() is not called: DoModal() sets the window up itself.
    QTimer::singleShot(0, &dialog, [&dialog] {
        QVERIFY(dialog.isVisible());
        QTest::keyClick(&dialog, Qt::Key_Escape);
    });
    QCOMPARE(dialog.DoModal(), ui::IDCANCEL);
    QCOMPARE(dialog.destroyed, 1);
    QVERIFY(!dialog.isVisible());
}

void TestUiLayer::messageBoxIsOwnedByDialog()
{
    TestDialog dialog;
    dialog.Create();
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));

    // Without details, and with details that leave the text as it is.
    for (const QString &details : {QString(), QString("Why: the cause")}) {
        // Shows after the blocking call that the lambda really found a box; a failed check inside
        // it would only leave the lambda.
        bool seen = false;
        QTimer::singleShot(0, &dialog, [&] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            QVERIFY(box);
            seen = true;
            QCOMPARE(box->parentWidget(), &dialog);
            QCOMPARE(box->text(), QString("Look out"));
            QCOMPARE(box->windowTitle(), QString("Caption"));
            QCOMPARE(box->icon(), QMessageBox::Warning);
            QCOMPARE(box->detailedText(), details);
            QCOMPARE(box->buttons().size(), details.isEmpty() ? 1 : 2); // OK, and Show Details...
            // Ends the box, without which ShowMessage() would not return.
            QTest::mouseClick(box->button(QMessageBox::Ok), Qt::LeftButton);
        });
        dialog.ShowMessage("Look out", "Caption", ui::MessageIcon::Warning, details.toStdString());
        QVERIFY(seen);
        QVERIFY(dialog.isVisible());
    }
}

void TestUiLayer::systemMenuRunsSysCommand()
{
    TestDialog dialog;
    dialog.Create();
    QAction *item = dialog.GetSystemMenu()->addAction("Item");
    // The command number travels as the action's data. An action without data, like the one below,
    // must not reach OnSysCommand().
    item->setData(0x0010);
    QAction *plain = dialog.GetSystemMenu()->addAction("No command");

    item->trigger();
    plain->trigger();
    QCOMPARE(dialog.sysCommands, QList<int>({0x0010}));
}

// The .moc include supplies the meta-object of a Q_OBJECT class declared in a .cpp file; without
// it the test does not link.
QTEST_MAIN(TestUiLayer)
#include "tst_ui_layer.moc"
