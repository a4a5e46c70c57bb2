// A DialogTemplate as the in-memory extended dialog template (DLGTEMPLATEEX)
// that the Windows dialog manager creates windows from.
#ifndef QDX5100_UI_WIN32_DIALOG_TEMPLATE_BUILDER_H
#define QDX5100_UI_WIN32_DIALOG_TEMPLATE_BUILDER_H

#include <cstdint>
#include <vector>

#include "../dialog_template.h"

namespace ui {

// Window class, style and extended style of a control of the given kind.
struct ControlClass {
    const wchar_t *className;
    std::uint32_t style;
    std::uint32_t exStyle;
};
ControlClass ClassOf(Kind kind);

// The template's window style and extended style.
std::uint32_t DialogStyle(const DialogTemplate &dialogTemplate);
std::uint32_t DialogExStyle(const DialogTemplate &dialogTemplate);

// The template in memory, DWORD-aligned as the dialog manager needs it:
// "MS Shell Dlg" at 8 points, every control with its ID and rectangle in
// dialog units, in the template's order.
std::vector<std::uint32_t> BuildDialogTemplate(const DialogTemplate &dialogTemplate);

} // namespace ui

#endif
