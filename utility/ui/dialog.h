// The dialog base of this platform's backend: ui::Dialog, a window built
// from a DialogTemplate that offers the DialogItems interface. Native Win32
// controls on Windows, Qt Widgets elsewhere.
#ifndef QDX5100_UI_DIALOG_H
#define QDX5100_UI_DIALOG_H

#ifdef _WIN32
#include "win32/dialog.h"
#else
#include "qt/dialog.h"
#endif

#endif
