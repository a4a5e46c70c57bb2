/*
 * Turns a DialogTemplate into the extended dialog template that Windows reads from memory.
 * BuildDialogTemplate() writes the header and the font, then one item per control, through a
 * TemplateWriter that appends raw bytes in the order of the calls. Order and width of these writes
 * are the format itself: moving or resizing one shifts what Windows reads after it. ClassOf(),
 * DialogStyle() and DialogExStyle() supply the window classes and style bits.
 */
#include "dialog_template_builder.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "utf.h"
#include "windows_api.h"

namespace ui {

namespace {

// The shell's dialog font; DS_SHELLFONT maps it to the system's UI font.
constexpr wchar_t FONT_FACE[] = L"MS Shell Dlg";
constexpr std::uint16_t FONT_POINTS = 8;

class TemplateWriter
{
public:
    void Word(std::uint16_t value) { Bytes(&value, sizeof value); }
    void Dword(std::uint32_t value) { Bytes(&value, sizeof value); }
    void Short(std::int16_t value) { Bytes(&value, sizeof value); }
    void Byte(std::uint8_t value) { Bytes(&value, sizeof value); }
    // A zero-terminated UTF-16 string.
    void String(const std::wstring &text)
    {
        for (wchar_t c : text)
            Word(static_cast<std::uint16_t>(c));
        Word(0);
    }
    // A resource named by number: 0xFFFF, then the number.
    void Ordinal(std::uint16_t value)
    {
        Word(0xFFFF);
        Word(value);
    }
    void AlignToDword()
    {
        // Counted from the start of the template: 46 bytes grow to 48, while 48 stay as they are.
        while (m_bytes.size() % 4)
            m_bytes.push_back(0);
    }
    std::vector<std::uint32_t> Finish()
    {
        AlignToDword();
        std::vector<std::uint32_t> words(m_bytes.size() / 4);
        // Copied into 32-bit words so that the template itself starts on a DWORD boundary, which
        // the padding inside it relies on.
        std::memcpy(words.data(), m_bytes.data(), m_bytes.size());
        return words;
    }

private:
    void Bytes(const void *data, std::size_t size)
    {
        const auto *bytes = static_cast<const std::uint8_t *>(data);
        m_bytes.insert(m_bytes.end(), bytes, bytes + size);
    }

    std::vector<std::uint8_t> m_bytes;
};

std::int16_t Unit(int value)
{
    // The format holds positions and sizes in 16 bits. The cast checks nothing, so values must lie
    // between -32768 and 32767.
    return static_cast<std::int16_t>(value);
}

} // namespace

ControlClass ClassOf(Kind kind)
{
    constexpr std::uint32_t CHILD = WS_CHILD | WS_VISIBLE;
    switch (kind) {
    case Kind::PushButton:
        return {L"BUTTON", CHILD | WS_TABSTOP | BS_PUSHBUTTON, 0};
    case Kind::DefPushButton:
        return {L"BUTTON", CHILD | WS_TABSTOP | WS_GROUP | BS_DEFPUSHBUTTON, 0};
    case Kind::Edit:
        return {L"EDIT", CHILD | WS_BORDER | WS_TABSTOP | ES_LEFT | ES_AUTOHSCROLL, 0};
    case Kind::List:
        return {L"COMBOBOX", CHILD | WS_VSCROLL | WS_TABSTOP | CBS_DROPDOWN | CBS_SORT, 0};
    case Kind::Label:
        return {L"STATIC", CHILD | WS_GROUP | SS_LEFT, 0};
    case Kind::CentredLabel:
        return {L"STATIC", CHILD | WS_GROUP | SS_CENTER, 0};
    case Kind::GroupBox:
        return {L"BUTTON", CHILD | BS_GROUPBOX, 0};
    case Kind::Icon:
        return {L"STATIC", CHILD | SS_ICON, 0};
    }
    // Reached by a kind that has no case above.
    return {L"STATIC", CHILD, 0};
}

std::uint32_t DialogStyle(const DialogTemplate &dialogTemplate)
{
    // DS_SHELLFONT includes DS_SETFONT, which obliges the template to carry the font fields after
    // the caption.
    std::uint32_t style = WS_POPUP | WS_VISIBLE | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SHELLFONT;
    if (dialogTemplate.minimizeBox)
        style |= WS_MINIMIZEBOX;
    return style;
}

// A window that can be minimised is a program's main window: it gets its
// own taskbar button.
std::uint32_t DialogExStyle(const DialogTemplate &dialogTemplate)
{
    return dialogTemplate.minimizeBox ? WS_EX_APPWINDOW : 0;
}

std::vector<std::uint32_t> BuildDialogTemplate(const DialogTemplate &dialogTemplate)
{
    TemplateWriter out;
    out.Word(1);      // version
    out.Word(0xFFFF); // extended template
    out.Dword(0);     // help ID
    out.Dword(DialogExStyle(dialogTemplate));
    out.Dword(DialogStyle(dialogTemplate));
    // Windows reads this many items, so the count has to match the controls that the loop below
    // writes.
    out.Word(static_cast<std::uint16_t>(dialogTemplate.count));
    out.Short(0);
    out.Short(0);
    out.Short(Unit(dialogTemplate.width));
    out.Short(Unit(dialogTemplate.height));
    out.Word(0); // no menu
    out.Word(0); // the dialog manager's own window class
    out.String(Widen(dialogTemplate.caption));
    out.Word(FONT_POINTS);
    out.Word(FW_NORMAL);
    out.Byte(FALSE); // not italic
    out.Byte(DEFAULT_CHARSET);
    out.String(FONT_FACE);

    for (const ControlTemplate &control : dialogTemplate) {
        const ControlClass kind = ClassOf(control.kind);
        // Each item has to start on a DWORD boundary, and the strings before it can end between
        // two.
        out.AlignToDword();
        out.Dword(0); // help ID
        out.Dword(kind.exStyle);
        out.Dword(kind.style);
        out.Short(Unit(control.rect.x));
        out.Short(Unit(control.rect.y));
        out.Short(Unit(control.rect.w));
        out.Short(Unit(control.rect.h));
        out.Dword(static_cast<std::uint32_t>(control.id));
        out.String(kind.className);
        // An icon's caption holds its resource number in decimal: "101" is written as 0xFFFF, 101.
        // A null caption gives the number 0.
        if (control.kind == Kind::Icon)
            out.Ordinal(static_cast<std::uint16_t>(std::atoi(control.caption ? control.caption : "0")));
        else
            out.String(Widen(control.caption ? control.caption : ""));
        out.Word(0); // no creation data
    }
    return out.Finish();
}

} // namespace ui
