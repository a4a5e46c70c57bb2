// What a dialog offers the code behind it, whatever draws the window: its
// controls by numeric ID, with texts in UTF-8. The program's windows reach
// their controls only through this interface, so that they build unchanged
// on every backend of the layer.
#ifndef QDX5100_UI_DIALOG_ITEMS_H
#define QDX5100_UI_DIALOG_ITEMS_H

#include <functional>
#include <string>
#include <vector>

namespace ui {

// Commands of a dialog's own buttons and keys.
constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;

// System commands with a default effect.
constexpr int SC_MINIMIZE = 0xF020;
constexpr int SC_CLOSE = 0xF060;
constexpr int SC_RESTORE = 0xF120;

enum class MessageIcon {
    None,
    Warning,
};

class DialogItems
{
public:
    // The text of an edit field, or of a list's text part; empty for an ID
    // the dialog does not have.
    virtual std::string ItemText(int id) const = 0;
    // Replaces the whole text of an edit field.
    virtual void SetItemText(int id, const std::string &text) = 0;

    // Lists: items sit at explicit positions and are never sorted.
    // Removes every item, the selection and the text.
    virtual void ClearList(int id) = 0;
    // Inserts text at index (0..count), or at the end for -1. Returns the
    // index of the new item, or -1 for any other index (nothing inserted).
    virtual int InsertListItem(int id, int index, const std::string &text) = 0;
    // Selects the item at index and shows it in the text part. For -1, or an
    // index that has no item, clears the selection and the text; returns -1.
    virtual int SelectListItem(int id, int index) = 0;
    // The selected item's index; -1 when none is selected, also after the
    // user typed into the text part.
    virtual int SelectedListItem(int id) const = 0;
    virtual std::vector<std::string> ListItems(int id) const = 0;

    virtual void EnableItem(int id, bool enabled) = 0;
    virtual bool IsItemEnabled(int id) const = 0;

    // The click handler of push button id.
    virtual void OnClicked(int id, std::function<void()> handler) = 0;

    // A message box owned by the dialog, OK button only; returns when the
    // user has dismissed it. Details, when given, are there to be unfolded
    // below the text where the toolkit can; the text stays as it is.
    virtual void ShowMessage(const std::string &text, const std::string &caption,
                             MessageIcon icon = MessageIcon::None, const std::string &details = {}) = 0;

    // Appends to the window's system menu a separator, or an item that runs
    // OnSysCommand() with its command value.
    virtual void AppendSystemMenuSeparator() = 0;
    virtual void AppendSystemMenuItem(const std::string &text, int command) = 0;

    // Shows icon resource iconId as the window's icon, large and small.
    virtual void SetIcon(int iconId) = 0;

protected:
    ~DialogItems() = default;
};

} // namespace ui

#endif
