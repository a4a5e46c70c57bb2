// The main window when no port driver can be found: it says so once, opens
// anyway and shows what every failed read shows.
#include <QTest>

#include "utility_harness.h"

class TestUtilityNoDriver : public QObject
{
    Q_OBJECT

private slots:
    void opensWithFailureBoxAndErrorTexts();
};

void TestUtilityNoDriver::opensWithFailureBoxAndErrorTexts()
{
    MessageBoxRecorder recorder;
    OpenWindow window;

    QCOMPARE(recorder.boxes().size(), 1);
    const MessageBoxRecorder::Box &box = recorder.boxes().first();
    QCOMPARE(box.request.text, QString("Initial Library failed!!!"));
    QCOMPARE(box.request.caption, ProgramName());
    QCOMPARE(box.request.icon, ui::MessageIcon::None);
    QCOMPARE(box.request.owner, &window.dialog());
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
    for (int list : {1083, 1085, 1087, 1089, 1091, 1093, 1095, 1097, 1115, 1117, 1119, 1121, 1123, 1125, 1127, 1129}) {
        QCOMPARE(window.list(list)->count(), 2);
        QCOMPARE(window.list(list)->selectedIndex(), -1);
        QCOMPARE(window.text(list), QString());
    }
    // The settings lists keep their fixed first choices.
    QCOMPARE(window.text(1030), QString("Disable"));
    QCOMPARE(window.text(1037), QString("Enable"));
}

QTEST_MAIN(TestUtilityNoDriver)
#include "tst_utility_no_driver.moc"
