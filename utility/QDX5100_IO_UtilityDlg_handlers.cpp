// The main window's button handlers, by panel. Each takes the selection of
// its lists as it is (-1 for none), calls the library in a fixed order,
// ignores what setters return, and shows what it read in one field.
#include <chrono>
#include <thread>

#include "QDX5100_IO.h"
#include "QDX5100_IO_UtilityDlg.h"
#include "gpio_rows.h"
#include "read_texts.h"
#include "resource.h"
#include "ui/application.h"
#include "wake_time.h"

namespace {

// How long the board gets to clear its event latch before it is read back.
constexpr std::chrono::milliseconds PANIC_CLEAR_WAIT{500};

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
    SetItemText(IDC_IGNITION_FIELD, ReadResultText(LED_Control_GetIgnition(), IgnitionTexts()));
}

void CQDX5100_IO_UtilityDlg::OnBnClickedBatteryRead()
{
    SetItemText(IDC_BATTERY_FIELD, ReadResultText(Car_Battery_GetStatus(), BatteryTexts()));
}

// ---- Input Voltage -------------------------------------------------------

void CQDX5100_IO_UtilityDlg::OnBnClickedVoltageThresholdSet()
{
    Voltage_Select_Setting(SelectedListItem(IDC_VOLTAGE_THRESHOLD_LIST));
}

void CQDX5100_IO_UtilityDlg::OnBnClickedVoltageGet()
{
    SetItemText(IDC_VOLTAGE_FIELD, std::string());
    const int millivolts = Voltage_Get_Value();
    SetItemText(IDC_VOLTAGE_FIELD, InputVoltageText(millivolts));
}

// ---- GPIO Setting, row n -------------------------------------------------

// Sets GPO n, then shows the level the board reports back.
void CQDX5100_IO_UtilityDlg::OnBnClickedGpoSet(const GpioRow &row)
{
    row.setGpo(SelectedListItem(row.gpoList));
    OnBnClickedGpoRead(row);
}

void CQDX5100_IO_UtilityDlg::OnBnClickedGpoRead(const GpioRow &row)
{
    SetItemText(row.gpoField, ReadResultText(row.readGpo(), GpoTexts(row.n)));
}

void CQDX5100_IO_UtilityDlg::OnBnClickedGpiRead(const GpioRow &row)
{
    SetItemText(row.gpiField, ReadResultText(row.readGpi(), GpiTexts(row.n)));
}

void CQDX5100_IO_UtilityDlg::OnBnClickedGpioSelect(const GpioRow &row)
{
    row.setDirection(SelectedListItem(row.directionList));
}

// ---- MCU GPIO Setting ----------------------------------------------------

void CQDX5100_IO_UtilityDlg::OnBnClickedMcuGpo1Set()
{
    MCU_GPIO_SetGPO_Status_1(SelectedListItem(IDC_MCU_GPO1_LIST));
}

void CQDX5100_IO_UtilityDlg::OnBnClickedMcuGpo2Set()
{
    MCU_GPIO_SetGPO_Status_2(SelectedListItem(IDC_MCU_GPO2_LIST));
}

void CQDX5100_IO_UtilityDlg::OnBnClickedMcuGpi1Read()
{
    SetItemText(IDC_MCU_GPI1_FIELD, ReadResultText(MCU_GPIO_ReadGPI_Status_1(), McuGpiTexts(1)));
}

void CQDX5100_IO_UtilityDlg::OnBnClickedMcuGpi2Read()
{
    SetItemText(IDC_MCU_GPI2_FIELD, ReadResultText(MCU_GPIO_ReadGPI_Status_2(), McuGpiTexts(2)));
}

void CQDX5100_IO_UtilityDlg::OnBnClickedEventButtonRead()
{
    SetItemText(IDC_PANIC_FIELD, ReadResultText(MCU_GPIO_ReadPANIC_Status(), PanicTexts()));
}

// Clears the event latch and shows whether it stayed clear: a new event
// within the wait sets it again.
void CQDX5100_IO_UtilityDlg::OnBnClickedEventRecordClear()
{
    MCU_GPIO_PANIC_Status_Clear();
    std::this_thread::sleep_for(PANIC_CLEAR_WAIT);
    OnBnClickedEventButtonRead();
}

// ---- WDT Setting ---------------------------------------------------------

// The time-out goes in before the watchdog is started or stopped.
void CQDX5100_IO_UtilityDlg::OnBnClickedWdtSet()
{
    WDT_Time_Setting(SelectedListItem(IDC_WDT_TIME_LIST));
    WDT_Switch(SelectedListItem(IDC_WDT_ENABLE_LIST));
}

void CQDX5100_IO_UtilityDlg::OnBnClickedWdtClearTimer()
{
    WDT_Clear_Timer();
}

// ---- WWAN MODULE ---------------------------------------------------------

// The external SIM card has no second slot.
void CQDX5100_IO_UtilityDlg::OnBnClickedSimSet()
{
    const int source = SelectedListItem(IDC_SIM_SOURCE_LIST);
    const int slot = SelectedListItem(IDC_SIM_SLOT_LIST);
    if (source == 1 && slot == 1) {
        ShowMessage("When select External SIM CARD, can't select SIM CARD 2.", ui::ApplicationName(),
                    ui::MessageIcon::Warning);
        return;
    }
    SIM_CARD_Switch_Internal_or_External(source);
    SIM_CARD_Switch(slot);
}

// ---- Power On / Power Off Delay Time -------------------------------------

void CQDX5100_IO_UtilityDlg::OnBnClickedPowerOnDelaySet()
{
    Power_On_Delay_Setting(SelectedListItem(IDC_POWER_ON_ENABLE_LIST), SelectedListItem(IDC_POWER_ON_TIME_LIST));
}

void CQDX5100_IO_UtilityDlg::OnBnClickedPowerOffDelaySet()
{
    Power_Off_Delay_Setting(SelectedListItem(IDC_POWER_OFF_ENABLE_LIST), SelectedListItem(IDC_POWER_OFF_TIME_LIST));
}

// ---- Wake Up Function ----------------------------------------------------

void CQDX5100_IO_UtilityDlg::OnBnClickedWakeWwanSet()
{
    Wake_On_Wireless_WAN_Switch(SelectedListItem(IDC_WAKE_WWAN_LIST));
}

// The board takes any byte as a wake time, so a time it cannot mean is
// refused here, before anything is written. The time is written also when
// the wake-up is switched off.
void CQDX5100_IO_UtilityDlg::OnBnClickedWakeRtcSet()
{
    const int enable = SelectedListItem(IDC_WAKE_RTC_LIST);
    const std::optional<int> hour = ParseWakeTimeField(ItemText(IDC_WAKE_HOUR), WAKE_HOUR_MAX);
    const std::optional<int> minute = ParseWakeTimeField(ItemText(IDC_WAKE_MINUTE), WAKE_MINUTE_MAX);
    if (!hour || !minute) {
        ShowMessage("The wake-up time needs an hour from 0 to " + std::to_string(WAKE_HOUR_MAX)
                        + " and a minute from 0 to " + std::to_string(WAKE_MINUTE_MAX) + ".",
                    ui::ApplicationName(), ui::MessageIcon::Warning);
        return;
    }
    Wake_On_RTC_Switch_Setting(enable, static_cast<unsigned char>(*hour), static_cast<unsigned char>(*minute));
}

// ---- CAN Bus Setting -----------------------------------------------------

void CQDX5100_IO_UtilityDlg::OnBnClickedCanResetSet()
{
    CANbus_Reset(SelectedListItem(IDC_CAN_RESET_LIST));
}

void CQDX5100_IO_UtilityDlg::OnBnClickedCanPowerResetSet()
{
    CANbus_Power_Reset(SelectedListItem(IDC_CAN_POWER_RESET_LIST));
}

// Unlike the start-up text, a failed read shows "Function Error" here.
void CQDX5100_IO_UtilityDlg::OnBnClickedCanLinkGet()
{
    SetItemText(IDC_CAN_LINK_FIELD, ReadResultText(CANbus_Read_Data_link_detect(), DataLinkTexts()));
}

// ---- Output Power --------------------------------------------------------

void CQDX5100_IO_UtilityDlg::OnBnClickedExternal12VSet()
{
    EXTERNAL_12V_Power(SelectedListItem(IDC_EXTERNAL_12V_LIST));
}

void CQDX5100_IO_UtilityDlg::OnBnClickedBypassSet()
{
    Bypass_Car_Battery_Power(SelectedListItem(IDC_BYPASS_LIST));
}

// ---- Interface Power -----------------------------------------------------

void CQDX5100_IO_UtilityDlg::OnBnClickedUsb13Set()
{
    Module_USB_RCon_Power_Switch(SelectedListItem(IDC_USB13_LIST));
}

void CQDX5100_IO_UtilityDlg::OnBnClickedUsb5Set()
{
    Module_USB_FCon_Power_Switch(SelectedListItem(IDC_USB5_LIST));
}

void CQDX5100_IO_UtilityDlg::OnBnClickedGpsSet()
{
    Module_GPS_Power_Switch(SelectedListItem(IDC_GPS_LIST));
}

// ---- Mini-PCIe -----------------------------------------------------------

void CQDX5100_IO_UtilityDlg::OnBnClickedCn22Set()
{
    Module_Wireless_LAN_Switch(SelectedListItem(IDC_CN22_LIST));
}

void CQDX5100_IO_UtilityDlg::OnBnClickedCn19Set()
{
    Module_Wireless_LAN_DIS3_L_Switch(SelectedListItem(IDC_CN19_LIST));
}
