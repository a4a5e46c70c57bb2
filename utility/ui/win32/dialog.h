// The dialog base of the Win32 backend: the template becomes an in-memory
// dialog template that the Windows dialog manager runs modally, so that
// dialog units, the Tab order, Enter, Esc and the default button are those
// of Windows itself. Clicks are routed by button ID to the handlers
// registered with OnClicked(); items added to the system menu run
// OnSysCommand() with their command value.
//
// The window has the template's size wherever the screen has room for it.
// On a smaller screen it shrinks to the screen's work area and its controls
// scroll inside it by scroll bars; the control that takes the focus is
// scrolled into view.
#ifndef QDX5100_UI_WIN32_DIALOG_H
#define QDX5100_UI_WIN32_DIALOG_H

#include <cstdint>
#include <functional>
#include <map>
#include <memory>

#include "../dialog_items.h"
#include "../dialog_template.h"

namespace ui {

class Dialog : public DialogItems
{
public:
    explicit Dialog(const DialogTemplate &dialogTemplate);
    virtual ~Dialog();
    Dialog(const Dialog &) = delete;
    Dialog &operator=(const Dialog &) = delete;

    // Creates and initialises the window, runs it modally, owned by the
    // active window of the program, and returns how it ended (IDOK,
    // IDCANCEL or the result given to EndDialog); -1 when the window could
    // not be created.
    int DoModal();
    // Ends the modal run; the dialog manager then destroys the window.
    void EndDialog(int result);
    // The window is destroyed with its modal run; nothing is left to do.
    void DestroyWindow() {}
    bool IsWindowDestroyed() const { return m_destroyed; }
    const DialogTemplate &dialogTemplate() const { return m_template; }
    void SendSysCommand(int command);

    // DialogItems
    std::string ItemText(int id) const override;
    void SetItemText(int id, const std::string &text) override;
    void ClearList(int id) override;
    int InsertListItem(int id, int index, const std::string &text) override;
    int SelectListItem(int id, int index) override;
    int SelectedListItem(int id) const override;
    std::vector<std::string> ListItems(int id) const override;
    void EnableItem(int id, bool enabled) override;
    bool IsItemEnabled(int id) const override;
    void OnClicked(int id, std::function<void()> handler) override;
    void ShowMessage(const std::string &text, const std::string &caption,
                     MessageIcon icon = MessageIcon::None, const std::string &details = {}) override;
    void AppendSystemMenuSeparator() override;
    void AppendSystemMenuItem(const std::string &text, int command) override;
    void SetIcon(int iconId) override;

protected:
    virtual void DoDataExchange() {}
    // Return true to give the focus to the first control in Tab order.
    virtual bool OnInitDialog();
    // The base hands the command to the window's default handling.
    virtual void OnSysCommand(int command);
    virtual void OnDestroy() {}
    virtual void OnOK();
    virtual void OnCancel();

private:
    struct Window;
    friend struct Window;

    const DialogTemplate &m_template;
    std::unique_ptr<Window> m_window;
    std::map<int, std::function<void()>> m_clickHandlers;
    bool m_destroyed = false;
};

} // namespace ui

#endif
