// The About box, dialog IDD_ABOUTBOX.
#ifndef QDX5100_IO_UTILITY_ABOUTDLG_H
#define QDX5100_IO_UTILITY_ABOUTDLG_H

#include "ui/dialog.h"

// Constructed with no owner: the window running it modally owns it.
class CAboutDlg : public ui::Dialog
{
public:
    CAboutDlg();
};

#endif
