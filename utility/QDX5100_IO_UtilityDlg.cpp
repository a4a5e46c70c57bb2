/*
 * Sets up the main window, fills its lists, and closes the library with it. The constructor
 * registers the button handlers. When the window opens, OnInitDialog adds the About item, starts
 * the library and then calls PopulateInitialState, which reads the board through that library.
 * OnDestroy releases it at the end. List positions double as the values the button handlers pass
 * to the library, so the order of items matters.
 */
#include "QDX5100_IO_UtilityDlg.h"

#include "AboutDlg.h"
#include "QDX5100_IO.h"
#include "driver_fault.h"
#include "gpio_rows.h"
#include "main_dialog_template.h"
#include "read_texts.h"
#include "resource.h"
#include "resources.h"
#include "ui/application.h"

namespace {

// Position 0 must stay the "off" choice and position 1 the "on" choice: the Set handlers pass the
// selected position straight to the library.
const std::vector<std::string> DISABLE_ENABLE = {"Disable", "Enable"};
const std::vector<std::string> DONT_CARE_RESET = {"Don't care", "Reset"};

} // namespace

CQDX5100_IO_UtilityDlg::CQDX5100_IO_UtilityDlg() : ui::Dialog(MAIN_DIALOG_TEMPLATE)
{
    RegisterHandlers();
}

CQDX5100_IO_UtilityDlg::~CQDX5100_IO_UtilityDlg()
{
    // Done here, while the object still has its own type: a virtual call made from a base
    // destructor would no longer reach this class's OnDestroy.
    DestroyWindow();
}

bool CQDX5100_IO_UtilityDlg::OnInitDialog()
{
    ui::Dialog::OnInitDialog();

    const std::string aboutMenu = LoadResourceString(IDS_ABOUTBOX);
    // With no text loaded, neither the separator nor the item is added.
    if (!aboutMenu.empty()) {
        AppendSystemMenuSeparator();
        AppendSystemMenuItem(aboutMenu, IDM_ABOUTBOX);
    }

    SetIcon(IDR_MAINFRAME);

    // The box's text stays short; its details say what the port driver
    // reports, or that none was found.
    if (Library_Initial() == 0)
        ShowMessage("Initial Library failed!!!", ui::ApplicationName(), ui::MessageIcon::None, DriverFault());

    // Runs even when the library did not start; the fields then show their error texts behind the
    // closed message box.
    PopulateInitialState();
    return true;
}

// Fills every list and reads the board's state back into the window. A read
// that fails shows its error text; the steps after it still run.
void CQDX5100_IO_UtilityDlg::PopulateInitialState()
{
    // Input voltage: threshold pairs exist only in the 24 V and 12 V modes.
    const int mode = Voltage_Get();
    SetItemText(IDC_VOLTAGE_MODE_FIELD, VoltageModeText(mode));
    // The two modes share positions but not meaning: position 0 is "23V 21V" in mode 2 and "11.5V
    // 10.5V" in mode 3.
    if (mode == 2) {
        FillList(IDC_VOLTAGE_THRESHOLD_LIST, {"23V 21V", "24V 22V", "25V 22V", "25V 23V"}, 0);
    } else if (mode == 3) {
        FillList(IDC_VOLTAGE_THRESHOLD_LIST, {"11.5V 10.5V", "12.0V 11.0V", "12.5V 11.0V", "12.5V 11.5V"}, 0);
    } else {
        // The list stays unfilled here, so its Set button is disabled too, as there would be no
        // selection to send.
        EnableItem(IDC_VOLTAGE_THRESHOLD_LIST, false);
        EnableItem(IDC_VOLTAGE_THRESHOLD_SET, false);
    }

    // The settings lists start from fixed choices, not from the board.
    FillList(IDC_WDT_ENABLE_LIST, DISABLE_ENABLE, 0);
    // The time doubles with each position, 2^position seconds: position 5 is 32 sec.
    FillList(IDC_WDT_TIME_LIST,
             {"1 sec", "2 sec", "4 sec", "8 sec", "16 sec", "32 sec", "64 sec", "128 sec", "256 sec"}, 0);
    FillList(IDC_SIM_SOURCE_LIST, {"Internal SIM CARD", "External SIM CARD"}, 0);
    FillList(IDC_SIM_SLOT_LIST, {"SIM Card 1", "SIM Card 2"}, 0);
    FillList(IDC_EXTERNAL_12V_LIST, DISABLE_ENABLE, 1);
    FillList(IDC_BYPASS_LIST, DISABLE_ENABLE, 1);
    FillList(IDC_WAKE_WWAN_LIST, DISABLE_ENABLE, 0);
    FillList(IDC_WAKE_RTC_LIST, DISABLE_ENABLE, 0);
    FillList(IDC_POWER_ON_ENABLE_LIST, DISABLE_ENABLE, 0);
    FillList(IDC_POWER_ON_TIME_LIST,
             {"10 sec", "30 sec", "1 min", "5 min", "10 min", "15 min", "30 min", "1 hour"}, 0);
    FillList(IDC_POWER_OFF_ENABLE_LIST, DISABLE_ENABLE, 0);
    FillList(IDC_POWER_OFF_TIME_LIST,
             {"20 sec", "1 min", "5 min", "10 min", "30 min", "1 hour", "6 hour", "18 hour"}, 0);
    FillList(IDC_CAN_RESET_LIST, DONT_CARE_RESET, 0);
    FillList(IDC_CAN_POWER_RESET_LIST, DONT_CARE_RESET, 0);

    // The GPIO lists; the read-back below replaces these selections.
    for (const GpioRow &row : GPIO_ROWS) {
        const std::string gpo = "GPO " + std::to_string(row.n);
        FillList(row.gpoList, {gpo + " Low", gpo + " High"}, 0);
    }
    // Rows 1 to 4 start as "GPI" and rows 5 to 8 as "GPO", until the read-back.
    for (const GpioRow &row : GPIO_ROWS)
        FillList(row.directionList, {"GPI", "GPO"}, row.n <= 4 ? 0 : 1);

    FillList(IDC_USB13_LIST, DISABLE_ENABLE, 1);
    FillList(IDC_USB5_LIST, DISABLE_ENABLE, 1);
    FillList(IDC_GPS_LIST, DISABLE_ENABLE, 1);
    FillList(IDC_MCU_GPO1_LIST, {"MCU GPO 1 Low", "MCU GPO 1 High"}, 0);
    FillList(IDC_MCU_GPO2_LIST, {"MCU GPO 2 Low", "MCU GPO 2 High"}, 0);
    FillList(IDC_CN22_LIST, DISABLE_ENABLE, 1);
    FillList(IDC_CN19_LIST, DISABLE_ENABLE, 1);

    SetItemText(IDC_CAN_LINK_FIELD, DataLinkStartupText(CANbus_Read_Data_link_detect()));

    SetItemText(IDC_WAKE_HOUR, "00");
    SetItemText(IDC_WAKE_MINUTE, "00");

    // Read-back: a result of -1 clears a list's selection.
    for (const GpioRow &row : GPIO_ROWS)
        SelectListItem(row.directionList, row.readDirection());
    for (const GpioRow &row : GPIO_ROWS)
        SetItemText(row.gpiField, ReadResultText(row.readGpi(), GpiTexts(row.n)));
    for (const GpioRow &row : GPIO_ROWS)
        SelectListItem(row.gpoList, row.readGpo());
    // Reads each level again instead of reusing the value selected above, so list and field come
    // from two separate reads.
    for (const GpioRow &row : GPIO_ROWS)
        SetItemText(row.gpoField, ReadResultText(row.readGpo(), GpoTexts(row.n)));
}

void CQDX5100_IO_UtilityDlg::FillList(int listId, const std::vector<std::string> &items, int selection)
{
    ClearList(listId);
    int index = 0;
    for (const std::string &item : items)
        InsertListItem(listId, index++, item);
    SelectListItem(listId, selection);
}

void CQDX5100_IO_UtilityDlg::OnSysCommand(int command)
{
    // The low four bits are masked off, as Windows reserves them in system commands: 0x0013 still
    // matches 0x0010. The ID itself must therefore keep those bits zero.
    if ((command & 0xFFF0) == IDM_ABOUTBOX) {
        CAboutDlg dlgAbout;
        dlgAbout.DoModal();
    } else {
        ui::Dialog::OnSysCommand(command);
    }
}

void CQDX5100_IO_UtilityDlg::OnDestroy()
{
    ui::Dialog::OnDestroy();
    Library_Release();
}
