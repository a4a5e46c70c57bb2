// The main window's buttons on the recording test driver: each click seen as
// the exact port accesses it leads to, and the text it shows.
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>

#include "recording_trace.h"
#include "register_map.h"
#include "utility_harness.h"

namespace {

using qdx::Port;

// Must match the format of TraceLines() character for character, because expected and recorded
// traces are compared as strings: port 0x0ED2 with value 0x5A gives "R 0x0ED2 0x005A".
QString R(Port port, int value)
{
    return QString::asprintf("R 0x%04X 0x%04X", port, value);
}

// The same format for a write, with the value zero-padded to four digits although the registers
// set up here hold one byte.
QString W(Port port, int value)
{
    return QString::asprintf("W 0x%04X 0x%04X", port, value);
}

// A read-modify-write of one register.
QStringList Rmw(Port port, int before, int after)
{
    // Both values are the whole register, not just the field. The write is expected even when
    // nothing changes, as in Rmw(REG_POWER_CTRL, 0x40, 0x40).
    return {R(port, before), W(port, after)};
}

// The register, then the CMOS copy of one field (register and CMOS byte
// holding the same value before).
QStringList Mirrored(Port port, int cmos, int before, int after)
{
    // The CMOS index is written twice, once before the read and once before the write. A single
    // before value serves both copies, so a board on which register and CMOS byte differ can't be
    // described with this helper.
    return {R(port, before), W(port, after), W(qdx::CMOS_INDEX_PORT, cmos), R(qdx::CMOS_DATA_PORT, before),
            W(qdx::CMOS_INDEX_PORT, cmos), W(qdx::CMOS_DATA_PORT, after)};
}

// The order matters: 0xAA, then 0x55. It is expected once at the end of a Set, after all its
// fields, not after each field.
const QStringList HANDSHAKE = {W(qdx::REG_COMMIT, 0xAA), W(qdx::REG_COMMIT, 0x55)};

// The enable bit is changed first, then the time goes to the registers and to its CMOS copies, and
// one handshake closes the sequence. Hour and minute fill whole bytes, so they are written without
// a read before.
QStringList RtcTrace(int before, int after, int hour, int minute)
{
    return Mirrored(qdx::REG_POWER_CTRL, qdx::CMOS_WAKE, before, after)
        + QStringList{W(qdx::REG_RTC_HOUR, hour), W(qdx::REG_RTC_MINUTE, minute),
                      W(qdx::CMOS_INDEX_PORT, qdx::CMOS_RTC_HOUR), W(qdx::CMOS_DATA_PORT, hour),
                      W(qdx::CMOS_INDEX_PORT, qdx::CMOS_RTC_MINUTE), W(qdx::CMOS_DATA_PORT, minute)}
        + HANDSHAKE;
}

// Rows of the "GPIO Setting" panel: n, GPO Set button and its list, GPO Read
// button, GPO field, GPI Read button, GPI field, GPIO Select button and its
// list.
struct GpioIds {
    int n, gpoSet, gpoList, gpoRead, gpoField, gpiRead, gpiField, select, directionList;
};
// The IDs are spelled out because they follow no single formula: the GPO Read buttons run 1005,
// 1008, 1010 and the GPI fields 1101, 1099, 1103.
const GpioIds GPIO_IDS[] = {
    {1, 1084, 1083, 1005, 1007, 1100, 1101, 1116, 1115}, {2, 1086, 1085, 1008, 1009, 1102, 1099, 1118, 1117},
    {3, 1088, 1087, 1010, 1011, 1104, 1103, 1120, 1119}, {4, 1090, 1089, 1012, 1013, 1106, 1105, 1122, 1121},
    {5, 1092, 1091, 1014, 1015, 1108, 1107, 1124, 1123}, {6, 1094, 1093, 1016, 1017, 1110, 1109, 1126, 1125},
    {7, 1096, 1095, 1018, 1019, 1112, 1111, 1128, 1127}, {8, 1098, 1097, 1020, 1021, 1114, 1113, 1130, 1129},
};

} // namespace

// Board contents before a click: pairs of port and value; a port of the
// form CMOS | index stands for a CMOS byte.
constexpr int CMOS = 0x10000;
using Pairs = QList<int>;

// Each test fills a simulated board, opens the window on it through Open(), clicks, and compares
// the recorded accesses with an expected list. The comparison covers order and number, so an
// additional read fails a test as surely as a wrong value.
class TestUtilityHandlers : public QObject
{
    Q_OBJECT

private slots:
    void everyButton_data();
    void everyButton();
    void simCombinations_data();
    void simCombinations();
    void rtcWakeTime_data();
    void rtcWakeTime();
    void inputVoltageText_data();
    void inputVoltageText();
    void eventRecordClear_data();
    void eventRecordClear();
    void typedListPassesNoSelection_data();
    void typedListPassesNoSelection();

private:
    // A fresh board with the given contents and a window opened on it, with
    // the given list selections made; the trace then starts empty.
    std::unique_ptr<OpenWindow> Open(const Pairs &board, const Pairs &selections = {});
};

std::unique_ptr<OpenWindow> TestUtilityHandlers::Open(const Pairs &board, const Pairs &selections)
{
    // The recording driver's state is global, so what an earlier row left behind has to go before
    // this board is filled.
    Recording_Reset();
    for (int i = 0; i + 1 < board.size(); i += 2) {
        // The CMOS flag is 0x10000, above any 16-bit port number, so it can't clash with one.
        // Masking with 0x7F drops the flag and keeps a 7-bit index: CMOS | 0x48 becomes 0x48.
        if (board[i] & CMOS)
            Recording_Set_Cmos(static_cast<unsigned char>(board[i] & 0x7F), static_cast<unsigned char>(board[i + 1]));
        else
            Recording_Set_Port(static_cast<unsigned short>(board[i]), static_cast<unsigned char>(board[i + 1]));
    }
    // Opened only after the board is filled, so that anything the window reads on opening finds
    // these contents. The selections follow, so that opening can't overwrite them.
    auto window = std::make_unique<OpenWindow>();
    for (int i = 0; i + 1 < selections.size(); i += 2)
        window->list(selections[i])->select(selections[i + 1]);
    // Comes last, to drop the accesses made while opening and selecting; only those of the click
    // remain.
    Recording_Clear_Trace();
    return window;
}

void TestUtilityHandlers::everyButton_data()
{
    QTest::addColumn<int>("button");
    QTest::addColumn<Pairs>("board");
    QTest::addColumn<Pairs>("selections"); // list ID, index
    QTest::addColumn<QStringList>("trace");
    QTest::addColumn<int>("field"); // 0: shows nothing
    QTest::addColumn<QString>("text");

    using namespace qdx;
    // Status
    QTest::newRow("1000 Ignition Status") << 1000 << Pairs{REG_STATUS, 0x04} << Pairs{}
        << QStringList{R(REG_STATUS, 0x04)} << 1001 << "ON";
    // The same byte as in the row above answers both buttons, and each click reads the register
    // anew.
    QTest::newRow("1002 Battery Status") << 1002 << Pairs{REG_STATUS, 0x04} << Pairs{}
        << QStringList{R(REG_STATUS, 0x04)} << 1003 << "Low voltage";
    // Input Voltage; the threshold list is there only in the 24 V and 12 V modes.
    QTest::newRow("1053 threshold Set") << 1053 << Pairs{CMOS | CMOS_VOLTAGE, 0x0C} << Pairs{1052, 2}
        << QStringList{W(CMOS_INDEX_PORT, 0x48), R(CMOS_DATA_PORT, 0x0C), W(CMOS_INDEX_PORT, 0x48),
                       W(CMOS_DATA_PORT, 0x0E)}
        << 0 << "";
    // The control register is read and written back with bit 0 added, 0x80 to 0x81, before the
    // result is read, low byte first. 0x87 is 135 tenths of a volt, shown as 13.5 V. The high byte
    // isn't set here and reads 0.
    QTest::newRow("1004 voltage Get") << 1004 << Pairs{REG_ADC_CTRL, 0x80, REG_ADC_LOW, 0x87} << Pairs{}
        << QStringList{R(REG_ADC_CTRL, 0x80), W(REG_ADC_CTRL, 0x81), R(REG_ADC_LOW, 0x87), R(REG_ADC_HIGH, 0x00)}
        << 1006 << "13.5 V";

    // GPIO Setting: only line n differs from the others, so a button wired
    // to another line shows.
    for (const GpioIds &row : GPIO_IDS) {
        const int bit = 1 << (row.n - 1);
        const QByteArray n = QByteArray::number(row.n);
        // After the write the port is read back, and the field shows that reading.
        QTest::newRow("GPO " + n + " Set") << row.gpoSet << Pairs{REG_GPO, 0x00} << Pairs{row.gpoList, 1}
            << QStringList{R(REG_GPO, 0x00), W(REG_GPO, bit), R(REG_GPO, bit)}
            << row.gpoField << QStringLiteral("GPO-%1 : High").arg(row.n);
        QTest::newRow("GPO " + n + " Read") << row.gpoRead << Pairs{REG_GPO, 0xFF ^ bit} << Pairs{}
            << QStringList{R(REG_GPO, 0xFF ^ bit)} << row.gpoField << QStringLiteral("GPO-%1 : Low").arg(row.n);
        QTest::newRow("GPI " + n + " Read") << row.gpiRead << Pairs{REG_GPI, bit} << Pairs{}
            << QStringList{R(REG_GPI, bit)} << row.gpiField << QStringLiteral("GPI-%1 : High").arg(row.n);
        // Index 0 clears the line's direction bit and leaves the other seven set. Unlike GPO Set,
        // there is no read back and no text.
        QTest::newRow("GPIO " + n + " Select") << row.select << Pairs{REG_GPIO_DIR, 0xFF} << Pairs{row.directionList, 0}
            << QStringList{R(REG_GPIO_DIR, 0xFF), W(REG_GPIO_DIR, 0xFF ^ bit)} << 0 << "";
    }

    // MCU GPIO Setting; the event latch (bit 7) stays as it is.
    QTest::newRow("1148 MCU GPO 1 Set") << 1148 << Pairs{REG_MCU_GPIO, 0x80} << Pairs{1147, 1}
        << Rmw(REG_MCU_GPIO, 0x80, 0x81) << 0 << "";
    QTest::newRow("1150 MCU GPO 2 Set") << 1150 << Pairs{REG_MCU_GPIO, 0x80} << Pairs{1149, 1}
        << Rmw(REG_MCU_GPIO, 0x80, 0x82) << 0 << "";
    QTest::newRow("1152 MCU GPI 1 Read") << 1152 << Pairs{REG_MCU_GPIO, 0x10} << Pairs{}
        << QStringList{R(REG_MCU_GPIO, 0x10)} << 1151 << "MCU GPI-1 : High";
    // The byte is the one from the row above, where input 1 is high; input 2 must read low from
    // it, so swapped inputs would show.
    QTest::newRow("1154 MCU GPI 2 Read") << 1154 << Pairs{REG_MCU_GPIO, 0x10} << Pairs{}
        << QStringList{R(REG_MCU_GPIO, 0x10)} << 1153 << "MCU GPI-2 : Low";
    QTest::newRow("1156 Event Button Read") << 1156 << Pairs{REG_MCU_GPIO, 0x80} << Pairs{}
        << QStringList{R(REG_MCU_GPIO, 0x80)} << 1155 << "MCU PANIC : High";
    // Only bit 7 goes from 0x83 to 0x03; the two outputs in bits 0 and 1 keep their state. The
    // text comes from the second read.
    QTest::newRow("1157 Event Record Clear") << 1157 << Pairs{REG_MCU_GPIO, 0x83} << Pairs{}
        << QStringList{R(REG_MCU_GPIO, 0x83), W(REG_MCU_GPIO, 0x03), R(REG_MCU_GPIO, 0x03)} << 1155
        << "MCU PANIC : Low";

    // WDT Setting: the time-out first, also when the watchdog is stopped.
    QTest::newRow("1028 WDT Set, start") << 1028 << Pairs{REG_WDT, 0x20} << Pairs{1032, 3, 1030, 1}
        << Rmw(REG_WDT, 0x20, 0x23) + Rmw(REG_WDT, 0x23, 0x33) << 0 << "";
    // Index 8 replaces the old time-out 5 in the low digit, 0x35 to 0x38, and then bit 4 is
    // cleared to stop, 0x38 to 0x28. Bit 5 is kept throughout.
    QTest::newRow("1028 WDT Set, stop") << 1028 << Pairs{REG_WDT, 0x35} << Pairs{1032, 8, 1030, 0}
        << Rmw(REG_WDT, 0x35, 0x38) + Rmw(REG_WDT, 0x38, 0x28) << 0 << "";
    // The click leads to one read and no write, so the running time-out and the start bit stay as
    // they are.
    QTest::newRow("1029 Clear Timer") << 1029 << Pairs{REG_WDT, 0x15} << Pairs{}
        << QStringList{R(REG_WDT, 0x15)} << 0 << "";

    // WWAN MODULE
    QTest::newRow("1033 SIM Set") << 1033 << Pairs{REG_POWER_CTRL, 0x00} << Pairs{1035, 1, 1036, 0}
        << Rmw(REG_POWER_CTRL, 0x00, 0x40) + Rmw(REG_POWER_CTRL, 0x40, 0x40) << 0 << "";

    // Power On / Power Off Delay Time, each committed.
    QTest::newRow("1047 power-on delay Set") << 1047 << Pairs{} << Pairs{1045, 1, 1046, 3}
        << Mirrored(REG_DELAY, CMOS_DELAY, 0x00, 0x80) + Mirrored(REG_DELAY, CMOS_DELAY, 0x80, 0x98) + HANDSHAKE
        << 0 << "";
    // Enabling sets 0x40, then the delay code 5 goes into the low bits, giving 0x45. The second
    // step starts from what the first one wrote. The power-on row uses other bits of the same
    // register: 0x80, and code 3 as 0x18.
    QTest::newRow("1050 power-off delay Set") << 1050 << Pairs{} << Pairs{1048, 1, 1049, 5}
        << Mirrored(REG_DELAY, CMOS_DELAY, 0x00, 0x40) + Mirrored(REG_DELAY, CMOS_DELAY, 0x40, 0x45) + HANDSHAKE
        << 0 << "";

    // Wake Up Function
    QTest::newRow("1042 wake WWAN Set") << 1042 << Pairs{} << Pairs{1041, 1}
        << Mirrored(REG_POWER_CTRL, CMOS_WAKE, 0x00, 0x10) + HANDSHAKE << 0 << "";
    // No time is typed here, so the click sends what the fields hold on a board of zeros, 0 and 0.
    QTest::newRow("1044 wake RTC Set") << 1044 << Pairs{} << Pairs{1043, 1} << RtcTrace(0x00, 0x20, 0, 0) << 0
                                       << "";

    // CAN Bus Setting
    QTest::newRow("1055 OBDII reset Set") << 1055 << Pairs{REG_CAN, 0x10} << Pairs{1054, 1}
        << Rmw(REG_CAN, 0x10, 0x12) << 0 << "";
    // Bit 3 is added, where the row above adds bit 1; 0x10 was set before and has to survive.
    QTest::newRow("1057 OBDII power reset Set") << 1057 << Pairs{REG_CAN, 0x10} << Pairs{1056, 1}
        << Rmw(REG_CAN, 0x10, 0x18) << 0 << "";
    QTest::newRow("1059 data link Get") << 1059 << Pairs{REG_CAN, 0x10} << Pairs{}
        << QStringList{R(REG_CAN, 0x10)} << 1058 << "Data link";

    // Output Power, Interface Power, Mini-PCIe: switched off from all on.
    QTest::newRow("1038 external 12V Set") << 1038 << Pairs{REG_POWER_CTRL, 0xFF} << Pairs{1037, 0}
        << Rmw(REG_POWER_CTRL, 0xFF, 0xFB) << 0 << "";
    // Starting from 0xFF, exactly one bit may fall, here 0x08, so a neighbouring output switched
    // off by mistake shows in the written value.
    QTest::newRow("1040 bypass Set") << 1040 << Pairs{REG_POWER_CTRL, 0xFF} << Pairs{1039, 0}
        << Rmw(REG_POWER_CTRL, 0xFF, 0xF7) << 0 << "";
    QTest::newRow("1142 USB No.13 Set") << 1142 << Pairs{REG_MODULE_POWER, 0xFF} << Pairs{1141, 0}
        << Rmw(REG_MODULE_POWER, 0xFF, 0xDF) << 0 << "";
    QTest::newRow("1144 USB No.5 Set") << 1144 << Pairs{REG_MODULE_POWER, 0xFF} << Pairs{1143, 0}
        << Rmw(REG_MODULE_POWER, 0xFF, 0xBF) << 0 << "";
    QTest::newRow("1146 GPS Set") << 1146 << Pairs{REG_MODULE_POWER, 0xFF} << Pairs{1145, 0}
        << Rmw(REG_MODULE_POWER, 0xFF, 0x7F) << 0 << "";
    QTest::newRow("1161 CN22 Set") << 1161 << Pairs{REG_POWER_CTRL, 0xFF} << Pairs{1160, 0}
        << Rmw(REG_POWER_CTRL, 0xFF, 0xFD) << 0 << "";
    // CN19 sits in the module power register, whereas CN22 in the row above is in the power
    // control register.
    QTest::newRow("1163 CN19 Set") << 1163 << Pairs{REG_MODULE_POWER, 0xFF} << Pairs{1162, 0}
        << Rmw(REG_MODULE_POWER, 0xFF, 0xEF) << 0 << "";
}

// One click; besides the field it reports to, no control changes: no list
// selection, no other text, no enabled state.
void TestUtilityHandlers::everyButton()
{
    QFETCH(int, button);
    QFETCH(Pairs, board);
    QFETCH(Pairs, selections);
    QFETCH(QStringList, trace);
    QFETCH(int, field);
    QFETCH(QString, text);

    const auto window = Open(board, selections);
    // Taken before the click. For a button that shows nothing, this is also what is expected
    // afterwards.
    QStringList expected = Snapshot(window->dialog());
    if (field != 0) {
        // Text that no read gives, so that the handler's own text shows.
        qobject_cast<QLineEdit *>(window->dialog().GetDlgItem(field))->setText("before");
        // Taken again, so that it includes the text just set, then only the row of the reporting
        // field is replaced. This relies on Snapshot() listing the controls in the order of
        // controls(), one row each.
        expected = Snapshot(window->dialog());
        const int row = window->dialog().controls().indexOf(window->dialog().GetDlgItem(field));
        expected[row] = QStringLiteral("%1 %2 1").arg(field).arg(text);
    }
    // A disabled button would ignore the click, and the rows that fail would then point at the
    // wrong cause.
    QVERIFY(window->button(button)->isEnabled());

    window->click(button);

    QCOMPARE(TraceLines(), trace);
    QCOMPARE(Snapshot(window->dialog()), expected);
}

void TestUtilityHandlers::simCombinations_data()
{
    QTest::addColumn<int>("source");
    QTest::addColumn<int>("slot");
    QTest::addColumn<QStringList>("trace");

    using namespace qdx;
    // Both bits start set. The source goes first and clears 0x40, 0xC0 to 0x80; the card then
    // clears 0x80, leaving 0x00.
    QTest::newRow("internal, card 1") << 0 << 0 << Rmw(REG_POWER_CTRL, 0xC0, 0x80) + Rmw(REG_POWER_CTRL, 0x80, 0x00);
    QTest::newRow("internal, card 2") << 0 << 1 << Rmw(REG_POWER_CTRL, 0xC0, 0x80) + Rmw(REG_POWER_CTRL, 0x80, 0x80);
    // The external source keeps 0x40, so its first write repeats 0xC0; card 1 then clears 0x80.
    QTest::newRow("external, card 1") << 1 << 0 << Rmw(REG_POWER_CTRL, 0xC0, 0xC0) + Rmw(REG_POWER_CTRL, 0xC0, 0x40);
    // An empty trace marks a refused pair: the check comes before any access, so not even the
    // source is changed.
    QTest::newRow("external, card 2 refused") << 1 << 1 << QStringList();
}

void TestUtilityHandlers::simCombinations()
{
    QFETCH(int, source);
    QFETCH(int, slot);
    QFETCH(QStringList, trace);

    const auto window = Open({qdx::REG_POWER_CTRL, 0xC0}, {1035, source, 1036, slot});
    // In place before the click, so that a box raised by the handler is recorded.
    MessageBoxRecorder recorder;
    window->click(1033);

    QCOMPARE(TraceLines(), trace);
    const bool refused = trace.isEmpty();
    QCOMPARE(recorder.boxes().size(), refused ? 1 : 0);
    if (refused) {
        const ui::MessageBoxRequest &box = recorder.boxes().first().request;
        QCOMPARE(box.text, QString("When select External SIM CARD, can't select SIM CARD 2."));
        QCOMPARE(box.caption, ProgramName());
        QCOMPARE(box.icon, ui::MessageIcon::Warning);
        QCOMPARE(box.owner, &window->dialog());
    }
    // The lists keep what was chosen, also after a refusal.
    QCOMPARE(window->list(1035)->selectedIndex(), source);
    QCOMPARE(window->list(1036)->selectedIndex(), slot);
}

void TestUtilityHandlers::rtcWakeTime_data()
{
    QTest::addColumn<int>("enable");
    QTest::addColumn<QString>("hourText");
    QTest::addColumn<QString>("minuteText");
    QTest::addColumn<int>("hour"); // -1: refused
    QTest::addColumn<int>("minute");

    QTest::newRow("7") << 1 << "7" << "30" << 7 << 30;
    // Spaces around the number are ignored. The time is stored even though the wake-up is switched
    // off.
    QTest::newRow("' 23 ', switched off") << 0 << " 23 " << "59" << 23 << 59;
    QTest::newRow("00") << 1 << "00" << "00" << 0 << 0;
    // One past the highest hour; the row below does the same for the minutes, while 23 and 59
    // above are accepted.
    QTest::newRow("hour 24") << 1 << "24" << "00" << -1 << -1;
    QTest::newRow("minute 60") << 1 << "12" << "60" << -1 << -1;
    QTest::newRow("300") << 1 << "300" << "00" << -1 << -1;
    QTest::newRow("-1") << 1 << "-1" << "00" << -1 << -1;
    // Text with a number in front is refused as a whole, not read as 12. Likewise, empty text does
    // not count as 0.
    QTest::newRow("12ab") << 1 << "12ab" << "00" << -1 << -1;
    QTest::newRow("empty") << 1 << "" << "00" << -1 << -1;
}

void TestUtilityHandlers::rtcWakeTime()
{
    QFETCH(int, enable);
    QFETCH(QString, hourText);
    QFETCH(QString, minuteText);
    QFETCH(int, hour);
    QFETCH(int, minute);

    const auto window = Open({}, {1043, enable});
    window->type(1069, hourText);
    window->type(1071, minuteText);
    MessageBoxRecorder recorder;
    // Taken after typing, so the fields must keep the text exactly as entered: " 23 " is not
    // rewritten as 23.
    const QStringList before = Snapshot(window->dialog());

    window->click(1044);

    QCOMPARE(Snapshot(window->dialog()), before);
    if (hour >= 0) {
        // With the wake-up switched off the register is still written, 0x00 to 0x00, and the time
        // and the handshake follow.
        QCOMPARE(TraceLines(), RtcTrace(0x00, enable ? 0x20 : 0x00, hour, minute));
        QCOMPARE(recorder.boxes().size(), 0);
    } else {
        // Both numbers are checked before the first access, so a bad minute leaves the hour and
        // the enable bit alone too.
        QCOMPARE(TraceLines(), QStringList());
        QCOMPARE(recorder.boxes().size(), 1);
        const ui::MessageBoxRequest &box = recorder.boxes().first().request;
        // Looks only for the two permitted ranges, which leaves the rest of the wording free to
        // change.
        QVERIFY2(box.text.contains("0 to 23") && box.text.contains("0 to 59"), qPrintable(box.text));
        QCOMPARE(box.caption, ProgramName());
        QCOMPARE(box.icon, ui::MessageIcon::Warning);
        QCOMPARE(box.owner, &window->dialog());
    }
}

void TestUtilityHandlers::inputVoltageText_data()
{
    QTest::addColumn<int>("reading"); // tenths of a volt
    QTest::addColumn<QString>("text");

    QTest::newRow("12.3 V") << 123 << "12.3 V";
    QTest::newRow("9.0 V") << 90 << "9.0 V";
    QTest::newRow("0.0 V") << 0 << "0.0 V";
    // 0xFFFF is 65535 tenths. Both bytes count as unsigned, so the highest reading does not turn
    // negative.
    QTest::newRow("highest") << 0xFFFF << "6553.5 V";
}

// The field is emptied before the measurement, then gets its text.
void TestUtilityHandlers::inputVoltageText()
{
    QFETCH(int, reading);
    QFETCH(QString, text);

    // The reading is split over two registers: 123 is 0x7B in the low one and 0 in the high one.
    const auto window = Open({qdx::REG_ADC_LOW, reading & 0xFF, qdx::REG_ADC_HIGH, reading >> 8});
    auto *field = qobject_cast<QLineEdit *>(window->dialog().GetDlgItem(1006));
    field->setText("old");
    // Set up after "old" was entered, so that it counts only the changes made by the click.
    // textChanged needs a real change, so without that text emptying the field would go unnoticed.
    QSignalSpy changes(field, &QLineEdit::textChanged);

    window->click(1004);

    QCOMPARE(changes.size(), 2);
    QCOMPARE(changes.at(0).at(0).toString(), QString());
    QCOMPARE(changes.at(1).at(0).toString(), text);
}

void TestUtilityHandlers::eventRecordClear_data()
{
    QTest::addColumn<bool>("newEvent");
    QTest::addColumn<QString>("text");

    QTest::newRow("latch stays clear") << false << "MCU PANIC : Low";
    QTest::newRow("new event within the wait") << true << "MCU PANIC : High";
}

// The latch is read back no sooner than 500 ms after it was cleared, so that
// an event in that time shows.
void TestUtilityHandlers::eventRecordClear()
{
    QFETCH(bool, newEvent);
    QFETCH(QString, text);

    const auto window = Open({qdx::REG_MCU_GPIO, 0x80});
    if (newEvent) {
        // Plays an event that arrives right after the clear: when the handler writes bit 7 as 0,
        // the hook sets it again in the port, so 0x00 becomes 0x80 before the read back.
        Recording_Set_Write_Hook([](unsigned short port, unsigned short value) {
            if (port == qdx::REG_MCU_GPIO && !(value & 0x80))
                Recording_Set_Port(qdx::REG_MCU_GPIO, static_cast<unsigned char>(value | 0x80));
        });
    }

    window->click(1157);
    // Removed before the first check, since a failing check returns at once and would leave the
    // hook active for later tests.
    Recording_Set_Write_Hook(nullptr);

    QCOMPARE(window->text(1155), text);
    // The three accesses are the first read, the clearing write at index 1 and the read back at
    // index 2. QCOMPARE needs equal types, hence size_t(3).
    QCOMPARE(Recording_Trace_Size(), size_t(3));
    const Recorded_Access clear = Recording_Trace_At(1);
    const Recorded_Access read = Recording_Trace_At(2);
    QCOMPARE(clear.kind, 'W');
    QCOMPARE(read.kind, 'R');
    // Only a lower limit: a slow machine may take longer without failing.
    QVERIFY(read.time_ns - clear.time_ns >= 500'000'000LL);
}

void TestUtilityHandlers::typedListPassesNoSelection_data()
{
    QTest::addColumn<int>("list");
    QTest::addColumn<int>("button");
    QTest::addColumn<Pairs>("board");
    QTest::addColumn<QStringList>("trace");
    QTest::addColumn<int>("field");
    QTest::addColumn<QString>("text");

    using namespace qdx;
    // With nothing selected the register is read but not written, so the output keeps its state.
    QTest::newRow("external 12V") << 1037 << 1038 << Pairs{REG_POWER_CTRL, 0x04}
        << QStringList{R(REG_POWER_CTRL, 0x04)} << 0 << "";
    QTest::newRow("GPO 3 shows the unchanged output") << 1087 << 1088 << Pairs{REG_GPO, 0x04}
        << QStringList{R(REG_GPO, 0x04), R(REG_GPO, 0x04)} << 1011 << "GPO-3 : High";
    // The delay code is still stored and committed.
    QTest::newRow("power-on delay enable") << 1045 << 1047 << Pairs{REG_DELAY, 0x80, CMOS | CMOS_DELAY, 0x80}
        << QStringList{R(REG_DELAY, 0x80), W(CMOS_INDEX_PORT, CMOS_DELAY), R(CMOS_DATA_PORT, 0x80)}
               + Mirrored(REG_DELAY, CMOS_DELAY, 0x80, 0x80) + HANDSHAKE
        << 0 << "";
}

void TestUtilityHandlers::typedListPassesNoSelection()
{
    QFETCH(int, list);
    QFETCH(int, button);
    QFETCH(Pairs, board);
    QFETCH(QStringList, trace);
    QFETCH(int, field);
    QFETCH(QString, text);

    // No selections are passed, as the text typed next is what leaves the list without one.
    const auto window = Open(board);
    window->type(list, "High");
    QCOMPARE(window->list(list)->selectedIndex(), -1);
    // Cleared again after the typing, so that the trace holds the click alone.
    Recording_Clear_Trace();

    window->click(button);

    QCOMPARE(TraceLines(), trace);
    if (field != 0)
        QCOMPARE(window->text(field), text);
    // The click neither clears the typed text nor swaps it for an item.
    QCOMPARE(window->text(list), QString("High"));
}

QTEST_MAIN(TestUtilityHandlers)
#include "tst_utility_handlers.moc"
