// The application: runs the main window modally, then ends.
#ifndef QDX5100_IO_UTILITY_APP_H
#define QDX5100_IO_UTILITY_APP_H

#include "ui/dialog.h"

class CQDX5100_IO_UtilityApp
{
public:
    // Runs the main dialog to its end. Returns false: the program then ends
    // instead of entering a message loop of its own.
    bool InitInstance();

    // The main dialog while it runs.
    ui::Dialog *m_pMainWnd = nullptr;
};

extern CQDX5100_IO_UtilityApp theApp;

#endif
