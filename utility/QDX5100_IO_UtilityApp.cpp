#include "QDX5100_IO_UtilityApp.h"

#include "QDX5100_IO_UtilityDlg.h"

CQDX5100_IO_UtilityApp theApp;

bool CQDX5100_IO_UtilityApp::InitInstance()
{
    // The toolkit's set-up (ui::Application) comes before: no control
    // container or registry key is needed by the program's windows.
    CQDX5100_IO_UtilityDlg dlg;
    m_pMainWnd = &dlg;
    // The program ends the same way however the dialog ended.
    dlg.DoModal();
    m_pMainWnd = nullptr;
    return false;
}
