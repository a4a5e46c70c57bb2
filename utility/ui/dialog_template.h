// A dialog described as data: its caption and size, and every control with
// its numeric ID, kind, caption and rectangle, all in dialog units. The order
// of the controls is their creation order and so the keyboard (Tab) order.
#ifndef QDX5100_UI_DIALOG_TEMPLATE_H
#define QDX5100_UI_DIALOG_TEMPLATE_H

#include <cstddef>

namespace ui {

// The ID of controls that no code addresses: labels, group boxes, icons.
constexpr int IDC_STATIC = -1;

enum class Kind {
    PushButton,
    DefPushButton, // pressed by Enter wherever the focus is
    Edit,          // single line, the user can type into it
    List,          // drop-down list with an editable text part
    Label,         // static text, left-aligned, wrapping
    CentredLabel,  // static text, centred
    GroupBox,
    Icon,          // an icon resource, its ID in decimal as the caption
};

// A rectangle in dialog units. For a list, h is the height of the opened
// list; the closed control is one text line high.
struct Rect {
    int x;
    int y;
    int w;
    int h;
};

struct ControlTemplate {
    int id;
    Kind kind;
    const char *caption; // nullptr: no caption
    Rect rect;
};

struct DialogTemplate {
    int id;
    const char *caption;
    int width;  // dialog units
    int height; // dialog units
    bool minimizeBox;
    const ControlTemplate *controls;
    std::size_t count;

    const ControlTemplate *begin() const { return controls; }
    const ControlTemplate *end() const { return controls + count; }
};

} // namespace ui

#endif
