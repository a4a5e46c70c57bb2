#include "QDX5100_IO_UtilityApp.h"

#include "QDX5100_IO_UtilityDlg.h"

CQDX5100_IO_UtilityApp theApp;

bool CQDX5100_IO_UtilityApp::InitInstance()
{
    // Qt's widgets need no common-control, control-container or registry
    // set-up before the first window.
    CQDX5100_IO_UtilityDlg dlg;
    m_pMainWnd = &dlg;
    // The program ends the same way however the dialog ended.
    dlg.DoModal();
    m_pMainWnd = nullptr;
    return false;
}
