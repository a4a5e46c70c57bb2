// The main window: one panel per hardware function of the board.
#ifndef QDX5100_IO_UTILITY_DLG_H
#define QDX5100_IO_UTILITY_DLG_H

#include <array>

#include <QIcon>

#include "ui/dialog.h"

class QLineEdit;
class QPushButton;
struct GpioRow;

namespace ui {
class DropDownList;
}

class CQDX5100_IO_UtilityDlg : public ui::Dialog
{
    Q_OBJECT

public:
    explicit CQDX5100_IO_UtilityDlg(QWidget *parent = nullptr);
    ~CQDX5100_IO_UtilityDlg() override;

protected:
    void DoDataExchange() override;
    bool OnInitDialog() override;
    void OnSysCommand(int command) override;
    void OnDestroy() override;
    void paintEvent(QPaintEvent *event) override;

private:
    void PopulateInitialState();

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

    static void FillList(ui::DropDownList *list, const QStringList &items, int selection);

    ui::DropDownList *GpoList(const GpioRow &row) const;
    QLineEdit *GpoField(const GpioRow &row) const;
    QLineEdit *GpiField(const GpioRow &row) const;
    ui::DropDownList *DirectionList(const GpioRow &row) const;

    QIcon m_hIcon;

    // Every list and edit field, and the threshold "Set" button, in the order
    // of their IDs' declaration: 1001, 1003, 1030, 1032, 1036, 1035, ...
    QLineEdit *m_editIgnition = nullptr;
    QLineEdit *m_editBattery = nullptr;
    ui::DropDownList *m_listWdtEnable = nullptr;
    ui::DropDownList *m_listWdtTime = nullptr;
    ui::DropDownList *m_listSimSlot = nullptr;
    ui::DropDownList *m_listSimSource = nullptr;
    ui::DropDownList *m_listExternal12V = nullptr;
    ui::DropDownList *m_listBypass = nullptr;
    ui::DropDownList *m_listWakeWwan = nullptr;
    ui::DropDownList *m_listWakeRtc = nullptr;
    ui::DropDownList *m_listPowerOnEnable = nullptr;
    ui::DropDownList *m_listPowerOnTime = nullptr;
    ui::DropDownList *m_listPowerOffEnable = nullptr;
    ui::DropDownList *m_listPowerOffTime = nullptr;
    QLineEdit *m_editVoltageMode = nullptr;
    ui::DropDownList *m_listVoltageThreshold = nullptr;
    QPushButton *m_buttonVoltageThresholdSet = nullptr;
    ui::DropDownList *m_listCanReset = nullptr;
    ui::DropDownList *m_listCanPowerReset = nullptr;
    QLineEdit *m_editCanLink = nullptr;
    QLineEdit *m_editWakeHour = nullptr;
    QLineEdit *m_editWakeMinute = nullptr;
    std::array<ui::DropDownList *, 8> m_listGpo{};      // GPO 1..8 level
    std::array<QLineEdit *, 8> m_editGpi{};             // GPI 1..8 state
    std::array<ui::DropDownList *, 8> m_listGpioDirection{}; // GPIO 1..8 direction
    ui::DropDownList *m_listUsb13 = nullptr;
    ui::DropDownList *m_listUsb5 = nullptr;
    ui::DropDownList *m_listGps = nullptr;
    ui::DropDownList *m_listMcuGpo1 = nullptr;
    ui::DropDownList *m_listMcuGpo2 = nullptr;
    QLineEdit *m_editMcuGpi1 = nullptr;
    QLineEdit *m_editMcuGpi2 = nullptr;
    QLineEdit *m_editPanic = nullptr;
    ui::DropDownList *m_listCn22 = nullptr;
    ui::DropDownList *m_listCn19 = nullptr;
    QLineEdit *m_editVoltage = nullptr;
    std::array<QLineEdit *, 8> m_editGpo{};             // GPO 1..8 state
};

#endif
