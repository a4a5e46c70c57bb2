// The main window when no port driver can be found: it says so once, opens
// anyway, and every read shows that it failed.
#include <QLineEdit>
#include <QTest>

#include "utility_harness.h"

// Opens the main window while no port driver can be loaded and checks what is left on the screen.
// Nothing in the class hides the driver, so the tests have to run where libinpoutx64.so cannot be
// found. Each test builds a MessageBoxRecorder first and an OpenWindow second, then compares
// control texts and the number of recorded boxes.
class TestUtilityNoDriver : public QObject
{
    Q_OBJECT

private slots:
    void opensWithFailureBoxAndErrorTexts();
    void readButtonsShowFailure_data();
    void readButtonsShowFailure();
    void setButtonsChangeNothing();
};

void TestUtilityNoDriver::opensWithFailureBoxAndErrorTexts()
{
    // Has to exist before the window: the failure box comes up while OpenWindow is being built,
    // and the count is checked straight after.
    MessageBoxRecorder recorder;
    OpenWindow window;

    QCOMPARE(recorder.boxes().size(), 1);
    const MessageBoxRecorder::Box &box = recorder.boxes().first();
    QCOMPARE(box.request.text, QString("Initial Library failed!!!"));
    QCOMPARE(box.request.details, QString("no port driver loaded: libinpoutx64.so not found"));
    QCOMPARE(box.request.caption, ProgramName());
    QCOMPARE(box.request.icon, ui::MessageIcon::None);
    QCOMPARE(box.request.owner, &window.dialog());
    // The box already names the dialog as its owner, yet the dialog was still hidden when the box
    // came up.
    QVERIFY(!box.ownerVisible);

    QCOMPARE(window.text(1051), QString("Unknown"));
    QVERIFY(!window.list(1052)->isEnabled());
    QCOMPARE(window.list(1052)->count(), 0);
    QVERIFY(!window.button(1053)->isEnabled());
    QCOMPARE(window.text(1058), QString("No data transfer"));
    QCOMPARE(window.text(1069), QString("00"));
    QCOMPARE(window.text(1071), QString("00"));

    // GPO and GPI fields, then GPO level and GPIO direction lists.
    for (int field : {1007, 1009, 1011, 1013, 1015, 1017, 1019, 1021, 1101, 1099, 1103, 1105, 1107, 1109, 1111, 1113})
        QCOMPARE(window.text(field), QString("Function Error"));
    // Both choices stay in each list, but neither is selected, so a failed read is not mistaken
    // for Low or for input.
    for (int list : {1083, 1085, 1087, 1089, 1091, 1093, 1095, 1097, 1115, 1117, 1119, 1121, 1123, 1125, 1127, 1129}) {
        QCOMPARE(window.list(list)->count(), 2);
        QCOMPARE(window.list(list)->selectedIndex(), -1);
        QCOMPARE(window.text(list), QString());
    }
    // The settings lists keep their fixed first choices.
    QCOMPARE(window.text(1030), QString("Disable"));
    QCOMPARE(window.text(1037), QString("Enable"));
}

void TestUtilityNoDriver::readButtonsShowFailure_data()
{
    QTest::addColumn<int>("button");
    QTest::addColumn<int>("field");
    QTest::addColumn<QString>("text");

    const QString error("Function Error");
    QTest::newRow("1000 Ignition Status") << 1000 << 1001 << error;
    QTest::newRow("1002 Battery Status") << 1002 << 1003 << error;
    QTest::newRow("1004 voltage Get") << 1004 << 1006 << "Error!!!";
    // At start-up this field says "No data transfer" for the same failure.
    QTest::newRow("1059 data link Get") << 1059 << 1058 << error;
    QTest::newRow("1152 MCU GPI 1 Read") << 1152 << 1151 << error;
    QTest::newRow("1154 MCU GPI 2 Read") << 1154 << 1153 << error;
    QTest::newRow("1156 Event Button Read") << 1156 << 1155 << error;
    // Event Record Clear reports in the same field as Event Button Read, so 1155 stands in two
    // rows.
    QTest::newRow("1157 Event Record Clear") << 1157 << 1155 << error;
    // A Set button belongs in this table because a click on 1084 refreshes the level shown in
    // 1007.
    QTest::newRow("GPO 1 Set") << 1084 << 1007 << error;
    QTest::newRow("GPO 8 Read") << 1020 << 1021 << error;
    QTest::newRow("GPI 2 Read") << 1102 << 1099 << error;
}

void TestUtilityNoDriver::readButtonsShowFailure()
{
    QFETCH(int, button);
    QFETCH(int, field);
    QFETCH(QString, text);

    MessageBoxRecorder recorder;
    OpenWindow window;
    // Several of these fields already say "Function Error" after opening. The marker text makes
    // sure that what is compared below was written by the click.
    qobject_cast<QLineEdit *>(window.dialog().GetDlgItem(field))->setText("before");

    window.click(button);

    QCOMPARE(window.text(field), text);
    QCOMPARE(recorder.boxes().size(), 1); // the start-up box only
}

// Every button that only sets something: nothing to see, no message.
void TestUtilityNoDriver::setButtonsChangeNothing()
{
    MessageBoxRecorder recorder;
    OpenWindow window;
    // Taken after opening, so the error texts from start-up are part of the baseline.
    const QStringList before = Snapshot(window.dialog());
    // Button 1053 is not in the list, since it is disabled without a known voltage mode, nor are
    // the GPO Set buttons such as 1084, which do change a field.
    const QList<int> buttons = {1028, 1029, 1033, 1038, 1040, 1042, 1044, 1047, 1050, 1055, 1057, 1116,
                                1118, 1120, 1122, 1124, 1126, 1128, 1130, 1142, 1144, 1146, 1148, 1150,
                                1161, 1163};
    for (int button : buttons)
        window.click(button);
    QCOMPARE(Snapshot(window.dialog()), before);
    QCOMPARE(recorder.boxes().size(), 1);
}

QTEST_MAIN(TestUtilityNoDriver)
#include "tst_utility_no_driver.moc"
