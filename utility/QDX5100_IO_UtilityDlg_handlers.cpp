// The main window's button handlers, by panel. Each takes the selection of
// its lists as it is (-1 for none), calls the library in a fixed order,
// ignores what setters return, and shows what it read in one field.
#include <QCoreApplication>
#include <QLineEdit>
#include <QThread>

#include "QDX5100_IO.h"
#include "QDX5100_IO_UtilityDlg.h"
#include "gpio_rows.h"
#include "read_texts.h"
#include "resource.h"
#include "ui/drop_down_list.h"
#include "wake_time.h"

namespace {

// How long the board gets to clear its event latch before it is read back.
constexpr unsigned long PANIC_CLEAR_WAIT_MS = 500;

} // namespace

// The message map: one handler per push button, by button ID.
void CQDX5100_IO_UtilityDlg::RegisterHandlers()
{
    using Handler = void (CQDX5100_IO_UtilityDlg::*)();
    static const struct {
        int id;
        Handler handler;
    } MESSAGE_MAP[] = {
        {IDC_IGNITION_READ, &CQDX5100_IO_UtilityDlg::OnBnClickedIgnitionRead},
        {IDC_BATTERY_READ, &CQDX5100_IO_UtilityDlg::OnBnClickedBatteryRead},
        {IDC_VOLTAGE_THRESHOLD_SET, &CQDX5100_IO_UtilityDlg::OnBnClickedVoltageThresholdSet},
        {IDC_VOLTAGE_GET, &CQDX5100_IO_UtilityDlg::OnBnClickedVoltageGet},
        {IDC_MCU_GPO1_SET, &CQDX5100_IO_UtilityDlg::OnBnClickedMcuGpo1Set},
        {IDC_MCU_GPO2_SET, &CQDX5100_IO_UtilityDlg::OnBnClickedMcuGpo2Set},
        {IDC_MCU_GPI1_READ, &CQDX5100_IO_UtilityDlg::OnBnClickedMcuGpi1Read},
        {IDC_MCU_GPI2_READ, &CQDX5100_IO_UtilityDlg::OnBnClickedMcuGpi2Read},
        {IDC_PANIC_READ, &CQDX5100_IO_UtilityDlg::OnBnClickedEventButtonRead},
        {IDC_PANIC_CLEAR, &CQDX5100_IO_UtilityDlg::OnBnClickedEventRecordClear},
        {IDC_WDT_SET, &CQDX5100_IO_UtilityDlg::OnBnClickedWdtSet},
        {IDC_WDT_CLEAR_TIMER, &CQDX5100_IO_UtilityDlg::OnBnClickedWdtClearTimer},
        {IDC_SIM_SET, &CQDX5100_IO_UtilityDlg::OnBnClickedSimSet},
        {IDC_POWER_ON_SET, &CQDX5100_IO_UtilityDlg::OnBnClickedPowerOnDelaySet},
        {IDC_POWER_OFF_SET, &CQDX5100_IO_UtilityDlg::OnBnClickedPowerOffDelaySet},
        {IDC_WAKE_WWAN_SET, &CQDX5100_IO_UtilityDlg::OnBnClickedWakeWwanSet},
        {IDC_WAKE_RTC_SET, &CQDX5100_IO_UtilityDlg::OnBnClickedWakeRtcSet},
        {IDC_CAN_RESET_SET, &CQDX5100_IO_UtilityDlg::OnBnClickedCanResetSet},
        {IDC_CAN_POWER_RESET_SET, &CQDX5100_IO_UtilityDlg::OnBnClickedCanPowerResetSet},
        {IDC_CAN_LINK_GET, &CQDX5100_IO_UtilityDlg::OnBnClickedCanLinkGet},
        {IDC_EXTERNAL_12V_SET, &CQDX5100_IO_UtilityDlg::OnBnClickedExternal12VSet},
        {IDC_BYPASS_SET, &CQDX5100_IO_UtilityDlg::OnBnClickedBypassSet},
        {IDC_USB13_SET, &CQDX5100_IO_UtilityDlg::OnBnClickedUsb13Set},
        {IDC_USB5_SET, &CQDX5100_IO_UtilityDlg::OnBnClickedUsb5Set},
        {IDC_GPS_SET, &CQDX5100_IO_UtilityDlg::OnBnClickedGpsSet},
        {IDC_CN22_SET, &CQDX5100_IO_UtilityDlg::OnBnClickedCn22Set},
        {IDC_CN19_SET, &CQDX5100_IO_UtilityDlg::OnBnClickedCn19Set},
    };
    for (const auto &entry : MESSAGE_MAP)
        OnClicked(entry.id, [this, handler = entry.handler] { (this->*handler)(); });

    // The four families of the "GPIO Setting" panel, eight rows each.
    for (const GpioRow &row : GPIO_ROWS) {
        OnClicked(row.gpoSetButton, [this, &row] { OnBnClickedGpoSet(row); });
        OnClicked(row.gpoReadButton, [this, &row] { OnBnClickedGpoRead(row); });
        OnClicked(row.gpiReadButton, [this, &row] { OnBnClickedGpiRead(row); });
        OnClicked(row.selectButton, [this, &row] { OnBnClickedGpioSelect(row); });
    }
}

// ---- Status --------------------------------------------------------------

void CQDX5100_IO_UtilityDlg::OnBnClickedIgnitionRead()
{
    m_editIgnition->setText(ReadResultText(LED_Control_GetIgnition(), IgnitionTexts()));
}

void CQDX5100_IO_UtilityDlg::OnBnClickedBatteryRead()
{
    m_editBattery->setText(ReadResultText(Car_Battery_GetStatus(), BatteryTexts()));
}

// ---- Input Voltage -------------------------------------------------------

void CQDX5100_IO_UtilityDlg::OnBnClickedVoltageThresholdSet()
{
    Voltage_Select_Setting(m_listVoltageThreshold->selectedIndex());
}

void CQDX5100_IO_UtilityDlg::OnBnClickedVoltageGet()
{
    m_editVoltage->setText(QString());
    const int millivolts = Voltage_Get_Value();
    m_editVoltage->setText(InputVoltageText(millivolts));
}

// ---- GPIO Setting, row n -------------------------------------------------

// Sets GPO n, then shows the level the board reports back.
void CQDX5100_IO_UtilityDlg::OnBnClickedGpoSet(const GpioRow &row)
{
    row.setGpo(GpoList(row)->selectedIndex());
    OnBnClickedGpoRead(row);
}

void CQDX5100_IO_UtilityDlg::OnBnClickedGpoRead(const GpioRow &row)
{
    GpoField(row)->setText(ReadResultText(row.readGpo(), GpoTexts(row.n)));
}

void CQDX5100_IO_UtilityDlg::OnBnClickedGpiRead(const GpioRow &row)
{
    GpiField(row)->setText(ReadResultText(row.readGpi(), GpiTexts(row.n)));
}

void CQDX5100_IO_UtilityDlg::OnBnClickedGpioSelect(const GpioRow &row)
{
    row.setDirection(DirectionList(row)->selectedIndex());
}

// ---- MCU GPIO Setting ----------------------------------------------------

void CQDX5100_IO_UtilityDlg::OnBnClickedMcuGpo1Set()
{
    MCU_GPIO_SetGPO_Status_1(m_listMcuGpo1->selectedIndex());
}

void CQDX5100_IO_UtilityDlg::OnBnClickedMcuGpo2Set()
{
    MCU_GPIO_SetGPO_Status_2(m_listMcuGpo2->selectedIndex());
}

void CQDX5100_IO_UtilityDlg::OnBnClickedMcuGpi1Read()
{
    m_editMcuGpi1->setText(ReadResultText(MCU_GPIO_ReadGPI_Status_1(), McuGpiTexts(1)));
}

void CQDX5100_IO_UtilityDlg::OnBnClickedMcuGpi2Read()
{
    m_editMcuGpi2->setText(ReadResultText(MCU_GPIO_ReadGPI_Status_2(), McuGpiTexts(2)));
}

void CQDX5100_IO_UtilityDlg::OnBnClickedEventButtonRead()
{
    m_editPanic->setText(ReadResultText(MCU_GPIO_ReadPANIC_Status(), PanicTexts()));
}

// Clears the event latch and shows whether it stayed clear: a new event
// within the wait sets it again.
void CQDX5100_IO_UtilityDlg::OnBnClickedEventRecordClear()
{
    MCU_GPIO_PANIC_Status_Clear();
    QThread::msleep(PANIC_CLEAR_WAIT_MS);
    OnBnClickedEventButtonRead();
}

// ---- WDT Setting ---------------------------------------------------------

// The time-out goes in before the watchdog is started or stopped.
void CQDX5100_IO_UtilityDlg::OnBnClickedWdtSet()
{
    WDT_Time_Setting(m_listWdtTime->selectedIndex());
    WDT_Switch(m_listWdtEnable->selectedIndex());
}

void CQDX5100_IO_UtilityDlg::OnBnClickedWdtClearTimer()
{
    WDT_Clear_Timer();
}

// ---- WWAN MODULE ---------------------------------------------------------

// The external SIM card has no second slot.
void CQDX5100_IO_UtilityDlg::OnBnClickedSimSet()
{
    const int source = m_listSimSource->selectedIndex();
    const int slot = m_listSimSlot->selectedIndex();
    if (source == 1 && slot == 1) {
        MessageBox(QStringLiteral("When select External SIM CARD, can't select SIM CARD 2."),
                   QCoreApplication::applicationName(), ui::MessageIcon::Warning);
        return;
    }
    SIM_CARD_Switch_Internal_or_External(source);
    SIM_CARD_Switch(slot);
}

// ---- Power On / Power Off Delay Time -------------------------------------

void CQDX5100_IO_UtilityDlg::OnBnClickedPowerOnDelaySet()
{
    Power_On_Delay_Setting(m_listPowerOnEnable->selectedIndex(), m_listPowerOnTime->selectedIndex());
}

void CQDX5100_IO_UtilityDlg::OnBnClickedPowerOffDelaySet()
{
    Power_Off_Delay_Setting(m_listPowerOffEnable->selectedIndex(), m_listPowerOffTime->selectedIndex());
}

// ---- Wake Up Function ----------------------------------------------------

void CQDX5100_IO_UtilityDlg::OnBnClickedWakeWwanSet()
{
    Wake_On_Wireless_WAN_Switch(m_listWakeWwan->selectedIndex());
}

// The board takes any byte as a wake time, so a time it cannot mean is
// refused here, before anything is written. The time is written also when
// the wake-up is switched off.
void CQDX5100_IO_UtilityDlg::OnBnClickedWakeRtcSet()
{
    const int enable = m_listWakeRtc->selectedIndex();
    const std::optional<int> hour = ParseWakeTimeField(m_editWakeHour->text(), WAKE_HOUR_MAX);
    const std::optional<int> minute = ParseWakeTimeField(m_editWakeMinute->text(), WAKE_MINUTE_MAX);
    if (!hour || !minute) {
        MessageBox(QStringLiteral("The wake-up time needs an hour from 0 to %1 and a minute from 0 to %2.")
                       .arg(WAKE_HOUR_MAX)
                       .arg(WAKE_MINUTE_MAX),
                   QCoreApplication::applicationName(), ui::MessageIcon::Warning);
        return;
    }
    Wake_On_RTC_Switch_Setting(enable, static_cast<unsigned char>(*hour), static_cast<unsigned char>(*minute));
}

// ---- CAN Bus Setting -----------------------------------------------------

void CQDX5100_IO_UtilityDlg::OnBnClickedCanResetSet()
{
    CANbus_Reset(m_listCanReset->selectedIndex());
}

void CQDX5100_IO_UtilityDlg::OnBnClickedCanPowerResetSet()
{
    CANbus_Power_Reset(m_listCanPowerReset->selectedIndex());
}

// Unlike the start-up text, a failed read shows "Function Error" here.
void CQDX5100_IO_UtilityDlg::OnBnClickedCanLinkGet()
{
    m_editCanLink->setText(ReadResultText(CANbus_Read_Data_link_detect(), DataLinkTexts()));
}

// ---- Output Power --------------------------------------------------------

void CQDX5100_IO_UtilityDlg::OnBnClickedExternal12VSet()
{
    EXTERNAL_12V_Power(m_listExternal12V->selectedIndex());
}

void CQDX5100_IO_UtilityDlg::OnBnClickedBypassSet()
{
    Bypass_Car_Battery_Power(m_listBypass->selectedIndex());
}

// ---- Interface Power -----------------------------------------------------

void CQDX5100_IO_UtilityDlg::OnBnClickedUsb13Set()
{
    Module_USB_RCon_Power_Switch(m_listUsb13->selectedIndex());
}

void CQDX5100_IO_UtilityDlg::OnBnClickedUsb5Set()
{
    Module_USB_FCon_Power_Switch(m_listUsb5->selectedIndex());
}

void CQDX5100_IO_UtilityDlg::OnBnClickedGpsSet()
{
    Module_GPS_Power_Switch(m_listGps->selectedIndex());
}

// ---- Mini-PCIe -----------------------------------------------------------

void CQDX5100_IO_UtilityDlg::OnBnClickedCn22Set()
{
    Module_Wireless_LAN_Switch(m_listCn22->selectedIndex());
}

void CQDX5100_IO_UtilityDlg::OnBnClickedCn19Set()
{
    Module_Wireless_LAN_DIS3_L_Switch(m_listCn19->selectedIndex());
}
