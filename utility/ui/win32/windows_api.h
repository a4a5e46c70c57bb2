// <windows.h> for the backend's sources only. Its macros of the same names
// as the layer's (MessageBox, IDOK, SC_CLOSE, ...) are dropped here, so that
// the layer's names mean the same in every source; the backend calls the
// wide-character functions by their W names.
#ifndef QDX5100_UI_WIN32_WINDOWS_API_H
#define QDX5100_UI_WIN32_WINDOWS_API_H

#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#include <commctrl.h>

#undef MessageBox
#undef IDOK
#undef IDCANCEL
#undef SC_MINIMIZE
#undef SC_CLOSE
#undef SC_RESTORE

#endif
