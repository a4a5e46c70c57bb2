// The dialog base of the Qt Widgets backend: a window built from a
// DialogTemplate, whose controls are addressed by numeric ID.
//
// Keys work as in a classic dialog: Esc and the window's Close end it, Enter
// presses the push button that has the focus, and Enter anywhere else presses
// the default button or, when there is none, ends the dialog. Clicks are
// routed by button ID to the handlers registered with OnClicked(). Items
// added to the system menu run OnSysCommand() with their command value; where
// the window manager owns the title bar's menu, the same items open on a
// right click on the dialog's background (not on a control), and the first of
// them on F1.
//
// The window has the template's fixed size wherever the screen has room for
// it. On a smaller screen it shrinks to the screen's available area and its
// controls scroll inside it, by scroll bars, touch (kinetic) and keyboard:
// the control that takes the focus is scrolled into view.
#ifndef QDX5100_UI_QT_DIALOG_H
#define QDX5100_UI_QT_DIALOG_H

#include <functional>

#include <QDialog>
#include <QHash>
#include <QList>
#include <QMargins>

#include "../dialog_items.h"
#include "../dialog_template.h"
#include "dialog_units.h"
#include "message_box.h"

class QMenu;
class QPushButton;
class QScrollArea;

namespace ui {

class DropDownList;

class Dialog : public QDialog, public DialogItems
{
    Q_OBJECT

public:
    explicit Dialog(const DialogTemplate &dialogTemplate, QWidget *parent = nullptr);
    ~Dialog() override;

    // Creates and initialises the window, runs it modally and returns how it
    // ended (IDOK, IDCANCEL or the result given to EndDialog). The window is
    // destroyed when the run ends.
    int DoModal();
    // Creates and initialises the window without showing it, for a caller
    // that shows it itself.
    void Create();
    // Ends the dialog and destroys its window.
    void EndDialog(int result);
    // Runs OnDestroy() once for a window that was created; later calls and
    // calls for a window never created do nothing.
    void DestroyWindow();
    bool IsWindowDestroyed() const { return m_destroyed; }

    QWidget *GetDlgItem(int id) const;
    // The ID of a control of this dialog; IDC_STATIC for one without.
    int GetDlgCtrlID(const QWidget *control) const;
    // Every control in template order.
    const QList<QWidget *> &controls() const { return m_controls; }
    const DialogTemplate &dialogTemplate() const { return m_template; }
    const DialogUnits &dialogUnits() const { return m_units; }
    // The area that holds the controls and scrolls them on a small screen.
    QScrollArea *clientArea() const { return m_scrollArea; }

    // Items whose data() holds a command value run OnSysCommand() with it.
    QMenu *GetSystemMenu();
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
    // Binds the control members; run by the base OnInitDialog().
    virtual void DoDataExchange() {}
    // Return true to give the focus to the first control in Tab order.
    virtual bool OnInitDialog();
    virtual void OnSysCommand(int command);
    // The window is being destroyed. A subclass that overrides this must
    // call DestroyWindow() in its own destructor.
    virtual void OnDestroy() {}
    virtual void OnOK();
    virtual void OnCancel();

    // Binds member to the control of the given ID; the kinds must match.
    template <class Control>
    void DDX_Control(int id, Control *&member)
    {
        member = qobject_cast<Control *>(GetDlgItem(id));
        if (!member)
            ControlMissing(id);
    }

    void done(int result) override;
    void accept() override;
    void reject() override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void moveEvent(QMoveEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    QWidget *CreateControl(const ControlTemplate &control);
    QWidget *CreateWidget(const ControlTemplate &control);
    void OnCommand(int id);
    bool HandleKey(QObject *target, QKeyEvent *event);
    [[noreturn]] void ControlMissing(int id) const;
    void FitToScreen();
    QMargins FrameMargins() const;
    void ScrollToFocus(QWidget *focus);
    DropDownList *List(int id) const;

    const DialogTemplate &m_template;
    DialogUnits m_units;
    QScrollArea *m_scrollArea = nullptr;
    QWidget *m_page = nullptr; // the controls' parent, of the template's size
    QMargins m_fittedFrame;    // the window frame the last fit allowed for
    QMetaObject::Connection m_focusWatch;
    QList<QWidget *> m_controls;
    QHash<int, QWidget *> m_controlsById;
    QHash<int, std::function<void()>> m_clickHandlers;
    QPushButton *m_defaultButton = nullptr;
    QMenu *m_systemMenu = nullptr;
    bool m_created = false;
    bool m_destroyed = false;
};

} // namespace ui

#endif
