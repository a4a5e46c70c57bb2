// The main window: one panel per hardware function of the board. It reaches
// its controls by ID only, through the dialog layer, whatever draws them.
#ifndef QDX5100_IO_UTILITY_DLG_H
#define QDX5100_IO_UTILITY_DLG_H

#include <string>
#include <vector>

#include "ui/dialog.h"

struct GpioRow;

class CQDX5100_IO_UtilityDlg : public ui::Dialog
{
public:
    CQDX5100_IO_UtilityDlg();
    ~CQDX5100_IO_UtilityDlg() override;

protected:
    bool OnInitDialog() override;
    void OnSysCommand(int command) override;
    void OnDestroy() override;

private:
    void PopulateInitialState();
    // Empties the list, puts the items at positions 0, 1, ... and selects one.
    void FillList(int listId, const std::vector<std::string> &items, int selection);

    // Button handlers, by panel (QDX5100_IO_UtilityDlg_handlers.cpp).
    void RegisterHandlers();
    void OnBnClickedIgnitionRead();
    void OnBnClickedBatteryRead();
    void OnBnClickedVoltageThresholdSet();
    void OnBnClickedVoltageGet();
    void OnBnClickedGpoSet(const GpioRow &row);
    void OnBnClickedGpoRead(const GpioRow &row);
    void OnBnClickedGpiRead(const GpioRow &row);
    void OnBnClickedGpioSelect(const GpioRow &row);
    void OnBnClickedMcuGpo1Set();
    void OnBnClickedMcuGpo2Set();
    void OnBnClickedMcuGpi1Read();
    void OnBnClickedMcuGpi2Read();
    void OnBnClickedEventButtonRead();
    void OnBnClickedEventRecordClear();
    void OnBnClickedWdtSet();
    void OnBnClickedWdtClearTimer();
    void OnBnClickedSimSet();
    void OnBnClickedPowerOnDelaySet();
    void OnBnClickedPowerOffDelaySet();
    void OnBnClickedWakeWwanSet();
    void OnBnClickedWakeRtcSet();
    void OnBnClickedCanResetSet();
    void OnBnClickedCanPowerResetSet();
    void OnBnClickedCanLinkGet();
    void OnBnClickedExternal12VSet();
    void OnBnClickedBypassSet();
    void OnBnClickedUsb13Set();
    void OnBnClickedUsb5Set();
    void OnBnClickedGpsSet();
    void OnBnClickedCn22Set();
    void OnBnClickedCn19Set();
};

#endif
