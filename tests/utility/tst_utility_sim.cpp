// The main window on the simulated board, which the control tool changes from
// outside: what a technician sees end to end, and a long random session that
// must neither crash nor write the board outside its register map and its
// five CMOS bytes.
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <vector>

#include <QFile>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include "register_map.h"
#include "utility_harness.h"

// Drives the real window against a simulated board that lives in files, so a separate process can
// change the board while the window is open. The environment variables set in initTestCase() name
// the state file and the trace file, both in m_folder. Before each test init() resets the board
// and drops the trace. Tool() then plays the outside world, clicks play the technician, and
// Trace() returns the port accesses as lines such as "W 0x0071 0x000B".
class TestUtilitySim : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void endToEnd_data();
    void endToEnd();
    void settingsStayOnTheBoard();
    void monkey();

private:
    void Tool(const QStringList &arguments);
    QStringList Trace() const;

    QTemporaryDir m_folder;
};

void TestUtilitySim::initTestCase()
{
    QVERIFY(m_folder.isValid());
    QVERIFY(!qEnvironmentVariableIsEmpty("QDX5100_SIM_TOOL"));
    // Set before the first Tool() call and the first window. Tool() passes on environ, so the
    // spawned program gets the same two paths as this process.
    qputenv("QDX5100_SIM_STATE", m_folder.filePath("board.state").toLocal8Bit());
    qputenv("QDX5100_SIM_TRACE", m_folder.filePath("trace").toLocal8Bit());
}

// A fresh board and an empty trace for every test.
void TestUtilitySim::init()
{
    Tool({"reset"});
    // Removed after the reset, so that nothing the reset may have logged is left. Trace() treats
    // the missing file as an empty trace.
    QFile::remove(m_folder.filePath("trace"));
}

// Runs qdx5100-sim and waits for it. (A plain spawn: QProcess keeps a
// helper thread whose allocations outlive the test.)
void TestUtilitySim::Tool(const QStringList &arguments)
{
    const QByteArray program = qgetenv("QDX5100_SIM_TOOL");
    // Owns the bytes that argv points into, so it has to stay alive and unchanged until the spawn
    // has returned.
    QList<QByteArray> words{program};
    for (const QString &argument : arguments)
        words << argument.toLocal8Bit();
    std::vector<char *> argv;
    // The loop variable is a non-const reference, so data() gives a writable buffer belonging to
    // the word itself, as the char * array needs.
    for (QByteArray &word : words)
        argv.push_back(word.data());
    // posix_spawn finds the end of the argument list by this null pointer.
    argv.push_back(nullptr);

    pid_t pid = 0;
    // posix_spawn returns the error number itself and does not search PATH, so the variable has to
    // hold a usable path. A failed check in this helper marks the test as failed but returns from
    // Tool() only; the calling test goes on.
    QCOMPARE(posix_spawn(&pid, program.constData(), nullptr, nullptr, argv.data(), environ), 0);
    int status = 0;
    // Besides reaping the child, the wait makes sure that the board has changed before the test
    // clicks anything.
    QCOMPARE(waitpid(pid, &status, 0), pid);
    // The exit status has a meaning only after a normal exit, hence the order of the two
    // conditions.
    QVERIFY2(WIFEXITED(status) && WEXITSTATUS(status) == 0, qPrintable(arguments.join(' ')));
}

QStringList TestUtilitySim::Trace() const
{
    QFile file(m_folder.filePath("trace"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromLatin1(file.readAll()).split('\n', Qt::SkipEmptyParts);
}

void TestUtilitySim::endToEnd_data()
{
    QTest::addColumn<QStringList>("world"); // a qdx5100-sim command, or none
    QTest::addColumn<int>("button");
    QTest::addColumn<int>("field");
    QTest::addColumn<QString>("text");

    QTest::newRow("GPI 2 high") << QStringList{"gpi", "2", "high"} << 1102 << 1099 << "GPI-2 : High";
    QTest::newRow("MCU GPI 1 high") << QStringList{"mcu-gpi", "1", "high"} << 1152 << 1151 << "MCU GPI-1 : High";
    QTest::newRow("ignition off") << QStringList{"ignition", "off"} << 1000 << 1001 << "OFF";
    QTest::newRow("battery low") << QStringList{"battery", "low"} << 1002 << 1003 << "Low voltage";
    QTest::newRow("13.5 V") << QStringList{"voltage", "13.5"} << 1004 << 1006 << "13.5 V";
    QTest::newRow("CAN data link") << QStringList{"can-link", "on"} << 1059 << 1058 << "Data link";
    QTest::newRow("event button pressed") << QStringList{"press"} << 1156 << 1155 << "MCU PANIC : High";
    // The button is pressed first, so that there is a record to clear; Low then shows the effect
    // of the click on 1157.
    QTest::newRow("event record cleared") << QStringList{"press"} << 1157 << 1155 << "MCU PANIC : Low";
}

void TestUtilitySim::endToEnd()
{
    QFETCH(QStringList, world);
    QFETCH(int, button);
    QFETCH(int, field);
    QFETCH(QString, text);

    OpenWindow window;
    // The board changes after the window has opened, so the expected text has to come from a fresh
    // read by the click, not from start-up.
    Tool(world);
    window.click(button);
    QCOMPARE(window.text(field), text);
}

// What the buttons set is kept by the board: a window opened afterwards
// reads it back.
void TestUtilitySim::settingsStayOnTheBoard()
{
    Tool({"voltage-mode", "2"});
    {
        // The inner block destroys this window before the next one opens, so the second can learn
        // the settings from the board alone.
        OpenWindow window;
        QCOMPARE(window.text(1051), QString("24V"));
        window.list(1087)->select(1);
        window.click(1088);
        QCOMPARE(window.text(1011), QString("GPO-3 : High"));
        window.list(1121)->select(1);
        window.click(1122);
        window.list(1052)->select(3);
        window.click(1053);
    }
    // The mode sits above the two threshold bits: 2 << 2 is 8, and 8 + 3 gives 0x0B.
    QVERIFY(Trace().contains("W 0x0071 0x000B")); // thresholds 3 in mode 2

    OpenWindow window;
    QCOMPARE(window.text(1087), QString("GPO 3 High"));
    QCOMPARE(window.text(1121), QString("GPO"));
    // Still 24V, so writing the threshold has kept the mode bits in the same byte.
    QCOMPARE(window.text(1051), QString("24V"));
}

void TestUtilitySim::monkey()
{
    MessageBoxRecorder recorder;
    OpenWindow window;
    const ui::Dialog &dialog = window.dialog();

    // The buttons that wait half a second come up rarely.
    const QList<int> slow = {1042, 1044, 1047, 1050, 1157};
    // IDs sorted by what can be done with the control: click, select or type. Controls numbered
    // IDC_STATIC are left out.
    QList<int> buttons, lists, fields;
    for (QWidget *control : dialog.controls()) {
        const int id = dialog.GetDlgCtrlID(control);
        if (qobject_cast<QPushButton *>(control))
            buttons << id;
        else if (qobject_cast<ui::DropDownList *>(control))
            lists << id;
        else if (id != ui::IDC_STATIC)
            fields << id;
    }
    const QString alphabet = "0123456789 -+abcxHighLowEnable";

    // A fixed seed repeats the same draws, so the action number in a failure message leads back to
    // the same step.
    QRandomGenerator random(5100);
    int clicks = 0, slowClicks = 0;
    for (int action = 0; action < 3000; ++action) {
        // Out of 100 draws, 55 click a button, 20 select in a list, 10 press an arrow key in a
        // list and 15 type text.
        const int kind = random.bounded(100);
        if (kind < 55) {
            int button = buttons.at(random.bounded(buttons.size()));
            // A slow button is clicked in about one of 25 draws. A skipped draw still uses up one
            // of the 3000 actions.
            if (slow.contains(button) && random.bounded(25) != 0)
                continue;
            slowClicks += slow.contains(button);
            ++clicks;
            window.click(button);
        } else if (kind < 75) {
            ui::DropDownList *list = window.list(lists.at(random.bounded(lists.size())));
            // The upper bound is exclusive, so a list of two items gets -1, 0, 1 or 2: no
            // selection, the two valid ones, and one past the end.
            list->select(random.bounded(-1, list->count() + 1));
        } else if (kind < 85) {
            ui::DropDownList *list = window.list(lists.at(random.bounded(lists.size())));
            list->setFocus();
            QTest::keyClick(list, random.bounded(2) ? Qt::Key_Down : Qt::Key_Up);
        } else {
            // One in three texts goes into a list, the others into edit fields. The length runs
            // from 0 to 4, so empty input occurs too.
            const bool inList = random.bounded(3) == 0;
            const int id = inList ? lists.at(random.bounded(lists.size())) : fields.at(random.bounded(fields.size()));
            QString text;
            for (int length = random.bounded(5); length > 0; --length)
                text += alphabet.at(random.bounded(alphabet.size()));
            window.type(id, text);
        }
        QVERIFY2(dialog.isVisible(), qPrintable(QString("after action %1").arg(action)));
    }
    qInfo("%d clicks, %d of them on slow buttons, %lld message boxes", clicks, slowClicks,
          static_cast<long long>(recorder.boxes().size()));

    // Writes go to the register block, or to the five CMOS bytes.
    const QStringList trace = Trace();
    // Without a minimum, an empty or missing trace would pass the loop below unchecked.
    QVERIFY(trace.size() > 1000);
    // Direction, port and value, the numbers as four upper-case hex digits. A line in another form
    // fails the test instead of being skipped.
    const QRegularExpression line("^([RW]) 0x([0-9A-F]{4}) 0x([0-9A-F]{4})$");
    // Stays -1 until an index has been written, which lets the loop catch a data access that comes
    // before any index.
    int cmosIndex = -1;
    int writes = 0;
    for (const QString &access : trace) {
        const QRegularExpressionMatch match = line.match(access);
        QVERIFY2(match.hasMatch(), qPrintable(access));
        const bool write = match.captured(1) == "W";
        const int port = match.captured(2).toInt(nullptr, 16);
        const int value = match.captured(3).toInt(nullptr, 16);
        const bool isRegister = std::find(qdx::REGISTER_PORTS.begin(), qdx::REGISTER_PORTS.end(), port)
            != qdx::REGISTER_PORTS.end();
        if (port == qdx::CMOS_INDEX_PORT) {
            // The index port may only be written, and only with the number of one of the five
            // bytes. Since each index is checked here, a later data access can reach no other
            // byte.
            QVERIFY2(write, qPrintable(access));
            QVERIFY2(std::find(qdx::CMOS_BYTES.begin(), qdx::CMOS_BYTES.end(), value) != qdx::CMOS_BYTES.end(),
                     qPrintable(access));
            cmosIndex = value;
        } else if (port == qdx::CMOS_DATA_PORT) {
            QVERIFY2(cmosIndex >= 0, qPrintable(access));
        } else {
            // Applies to reads as well: outside the two CMOS ports, any access has to hit a listed
            // register.
            QVERIFY2(isRegister, qPrintable(access));
        }
        // Counts index writes too, so reading a CMOS byte also adds one.
        writes += write;
    }
    QVERIFY(writes > 100);
}

QTEST_MAIN(TestUtilitySim)
#include "tst_utility_sim.moc"
