// The About box, dialog IDD_ABOUTBOX.
#ifndef QDX5100_IO_UTILITY_ABOUTDLG_H
#define QDX5100_IO_UTILITY_ABOUTDLG_H

#include "ui/dialog.h"

class CAboutDlg : public ui::Dialog
{
    Q_OBJECT

public:
    explicit CAboutDlg(QWidget *owner = nullptr);
};

#endif
