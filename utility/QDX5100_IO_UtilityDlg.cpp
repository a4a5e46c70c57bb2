#include "QDX5100_IO_UtilityDlg.h"

#include <QCoreApplication>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPushButton>

#include "AboutDlg.h"
#include "QDX5100_IO.h"
#include "gpio_rows.h"
#include "main_dialog_template.h"
#include "read_texts.h"
#include "resource.h"
#include "resources.h"
#include "ui/drop_down_list.h"

namespace {

// The size of a large icon, in which a minimised window draws its own.
constexpr int ICON_SIZE = 32;

const QStringList DISABLE_ENABLE = {"Disable", "Enable"};
const QStringList DONT_CARE_RESET = {"Don't care", "Reset"};

} // namespace

CQDX5100_IO_UtilityDlg::CQDX5100_IO_UtilityDlg(QWidget *parent)
    : ui::Dialog(MAIN_DIALOG_TEMPLATE, parent), m_hIcon(LoadMainIcon())
{
    RegisterHandlers();
}

CQDX5100_IO_UtilityDlg::~CQDX5100_IO_UtilityDlg()
{
    DestroyWindow();
}

void CQDX5100_IO_UtilityDlg::DoDataExchange()
{
    DDX_Control(IDC_IGNITION_FIELD, m_editIgnition);
    DDX_Control(IDC_BATTERY_FIELD, m_editBattery);
    DDX_Control(IDC_WDT_ENABLE_LIST, m_listWdtEnable);
    DDX_Control(IDC_WDT_TIME_LIST, m_listWdtTime);
    DDX_Control(IDC_SIM_SLOT_LIST, m_listSimSlot);
    DDX_Control(IDC_SIM_SOURCE_LIST, m_listSimSource);
    DDX_Control(IDC_EXTERNAL_12V_LIST, m_listExternal12V);
    DDX_Control(IDC_BYPASS_LIST, m_listBypass);
    DDX_Control(IDC_WAKE_WWAN_LIST, m_listWakeWwan);
    DDX_Control(IDC_WAKE_RTC_LIST, m_listWakeRtc);
    DDX_Control(IDC_POWER_ON_ENABLE_LIST, m_listPowerOnEnable);
    DDX_Control(IDC_POWER_ON_TIME_LIST, m_listPowerOnTime);
    DDX_Control(IDC_POWER_OFF_ENABLE_LIST, m_listPowerOffEnable);
    DDX_Control(IDC_POWER_OFF_TIME_LIST, m_listPowerOffTime);
    DDX_Control(IDC_VOLTAGE_MODE_FIELD, m_editVoltageMode);
    DDX_Control(IDC_VOLTAGE_THRESHOLD_LIST, m_listVoltageThreshold);
    DDX_Control(IDC_VOLTAGE_THRESHOLD_SET, m_buttonVoltageThresholdSet);
    DDX_Control(IDC_CAN_RESET_LIST, m_listCanReset);
    DDX_Control(IDC_CAN_POWER_RESET_LIST, m_listCanPowerReset);
    DDX_Control(IDC_CAN_LINK_FIELD, m_editCanLink);
    DDX_Control(IDC_WAKE_HOUR, m_editWakeHour);
    DDX_Control(IDC_WAKE_MINUTE, m_editWakeMinute);
    for (const GpioRow &row : GPIO_ROWS)
        DDX_Control(row.gpoList, m_listGpo[row.n - 1]);
    for (const GpioRow &row : GPIO_ROWS)
        DDX_Control(row.gpiField, m_editGpi[row.n - 1]);
    for (const GpioRow &row : GPIO_ROWS)
        DDX_Control(row.directionList, m_listGpioDirection[row.n - 1]);
    DDX_Control(IDC_USB13_LIST, m_listUsb13);
    DDX_Control(IDC_USB5_LIST, m_listUsb5);
    DDX_Control(IDC_GPS_LIST, m_listGps);
    DDX_Control(IDC_MCU_GPO1_LIST, m_listMcuGpo1);
    DDX_Control(IDC_MCU_GPO2_LIST, m_listMcuGpo2);
    DDX_Control(IDC_MCU_GPI1_FIELD, m_editMcuGpi1);
    DDX_Control(IDC_MCU_GPI2_FIELD, m_editMcuGpi2);
    DDX_Control(IDC_PANIC_FIELD, m_editPanic);
    DDX_Control(IDC_CN22_LIST, m_listCn22);
    DDX_Control(IDC_CN19_LIST, m_listCn19);
    DDX_Control(IDC_VOLTAGE_FIELD, m_editVoltage);
    for (const GpioRow &row : GPIO_ROWS)
        DDX_Control(row.gpoField, m_editGpo[row.n - 1]);
}

bool CQDX5100_IO_UtilityDlg::OnInitDialog()
{
    ui::Dialog::OnInitDialog();

    // The About item. The window manager owns the title bar's menu here, so
    // the dialog offers it on a right click on its background, and on F1.
    if (QMenu *sysMenu = GetSystemMenu()) {
        const QString aboutMenu = LoadResourceString(IDS_ABOUTBOX);
        if (!aboutMenu.isEmpty()) {
            sysMenu->addSeparator();
            QAction *about = sysMenu->addAction(aboutMenu);
            about->setData(IDM_ABOUTBOX);
            about->setShortcut(Qt::Key_F1);
            addAction(about);
        }
    }

    setWindowIcon(m_hIcon);

    if (Library_Initial() == 0)
        MessageBox(QStringLiteral("Initial Library failed!!!"), QCoreApplication::applicationName());

    PopulateInitialState();
    return true;
}

// Fills every list and reads the board's state back into the window. A read
// that fails shows its error text; the steps after it still run.
void CQDX5100_IO_UtilityDlg::PopulateInitialState()
{
    // Input voltage: threshold pairs exist only in the 24 V and 12 V modes.
    const int mode = Voltage_Get();
    m_editVoltageMode->setText(VoltageModeText(mode));
    if (mode == 2) {
        FillList(m_listVoltageThreshold, {"23V 21V", "24V 22V", "25V 22V", "25V 23V"}, 0);
    } else if (mode == 3) {
        FillList(m_listVoltageThreshold, {"11.5V 10.5V", "12.0V 11.0V", "12.5V 11.0V", "12.5V 11.5V"}, 0);
    } else {
        m_listVoltageThreshold->setEnabled(false);
        m_buttonVoltageThresholdSet->setEnabled(false);
    }

    // The settings lists start from fixed choices, not from the board.
    FillList(m_listWdtEnable, DISABLE_ENABLE, 0);
    FillList(m_listWdtTime,
             {"1 sec", "2 sec", "4 sec", "8 sec", "16 sec", "32 sec", "64 sec", "128 sec", "256 sec"}, 0);
    FillList(m_listSimSource, {"Internal SIM CARD", "External SIM CARD"}, 0);
    FillList(m_listSimSlot, {"SIM Card 1", "SIM Card 2"}, 0);
    FillList(m_listExternal12V, DISABLE_ENABLE, 1);
    FillList(m_listBypass, DISABLE_ENABLE, 1);
    FillList(m_listWakeWwan, DISABLE_ENABLE, 0);
    FillList(m_listWakeRtc, DISABLE_ENABLE, 0);
    FillList(m_listPowerOnEnable, DISABLE_ENABLE, 0);
    FillList(m_listPowerOnTime, {"10 sec", "30 sec", "1 min", "5 min", "10 min", "15 min", "30 min", "1 hour"}, 0);
    FillList(m_listPowerOffEnable, DISABLE_ENABLE, 0);
    FillList(m_listPowerOffTime, {"20 sec", "1 min", "5 min", "10 min", "30 min", "1 hour", "6 hour", "18 hour"}, 0);
    FillList(m_listCanReset, DONT_CARE_RESET, 0);
    FillList(m_listCanPowerReset, DONT_CARE_RESET, 0);

    // The GPIO lists; the read-back below replaces these selections.
    for (const GpioRow &row : GPIO_ROWS)
        FillList(GpoList(row), {QStringLiteral("GPO %1 Low").arg(row.n), QStringLiteral("GPO %1 High").arg(row.n)}, 0);
    for (const GpioRow &row : GPIO_ROWS)
        FillList(DirectionList(row), {"GPI", "GPO"}, row.n <= 4 ? 0 : 1);

    FillList(m_listUsb13, DISABLE_ENABLE, 1);
    FillList(m_listUsb5, DISABLE_ENABLE, 1);
    FillList(m_listGps, DISABLE_ENABLE, 1);
    FillList(m_listMcuGpo1, {"MCU GPO 1 Low", "MCU GPO 1 High"}, 0);
    FillList(m_listMcuGpo2, {"MCU GPO 2 Low", "MCU GPO 2 High"}, 0);
    FillList(m_listCn22, DISABLE_ENABLE, 1);
    FillList(m_listCn19, DISABLE_ENABLE, 1);

    m_editCanLink->setText(DataLinkStartupText(CANbus_Read_Data_link_detect()));

    m_editWakeHour->setText(QStringLiteral("00"));
    m_editWakeMinute->setText(QStringLiteral("00"));

    // Read-back: a result of -1 clears a list's selection.
    for (const GpioRow &row : GPIO_ROWS)
        DirectionList(row)->select(row.readDirection());
    for (const GpioRow &row : GPIO_ROWS)
        GpiField(row)->setText(ReadResultText(row.readGpi(), GpiTexts(row.n)));
    for (const GpioRow &row : GPIO_ROWS)
        GpoList(row)->select(row.readGpo());
    for (const GpioRow &row : GPIO_ROWS)
        GpoField(row)->setText(ReadResultText(row.readGpo(), GpoTexts(row.n)));
}

void CQDX5100_IO_UtilityDlg::FillList(ui::DropDownList *list, const QStringList &items, int selection)
{
    list->empty();
    for (int index = 0; index < items.size(); ++index)
        list->insertText(index, items[index]);
    list->select(selection);
}

ui::DropDownList *CQDX5100_IO_UtilityDlg::GpoList(const GpioRow &row) const
{
    return m_listGpo[row.n - 1];
}

QLineEdit *CQDX5100_IO_UtilityDlg::GpoField(const GpioRow &row) const
{
    return m_editGpo[row.n - 1];
}

QLineEdit *CQDX5100_IO_UtilityDlg::GpiField(const GpioRow &row) const
{
    return m_editGpi[row.n - 1];
}

ui::DropDownList *CQDX5100_IO_UtilityDlg::DirectionList(const GpioRow &row) const
{
    return m_listGpioDirection[row.n - 1];
}

void CQDX5100_IO_UtilityDlg::OnSysCommand(int command)
{
    if ((command & 0xFFF0) == IDM_ABOUTBOX) {
        CAboutDlg dlgAbout(this);
        dlgAbout.DoModal();
    } else {
        ui::Dialog::OnSysCommand(command);
    }
}

// A minimised window draws its icon centred in its client area.
void CQDX5100_IO_UtilityDlg::paintEvent(QPaintEvent *event)
{
    if (!isMinimized()) {
        ui::Dialog::paintEvent(event);
        return;
    }
    QPainter dc(this);
    dc.fillRect(rect(), palette().window());
    const int x = (width() - ICON_SIZE + 1) / 2;
    const int y = (height() - ICON_SIZE + 1) / 2;
    m_hIcon.paint(&dc, x, y, ICON_SIZE, ICON_SIZE);
}

void CQDX5100_IO_UtilityDlg::OnDestroy()
{
    ui::Dialog::OnDestroy();
    Library_Release();
}
