// Helpers for the tests of the utility's main window.
#ifndef QDX5100_UTILITY_HARNESS_H
#define QDX5100_UTILITY_HARNESS_H

#include <memory>

#include <QList>
#include <QPushButton>
#include <QString>
#include <QStringList>

#include "QDX5100_IO_UtilityDlg.h"
#include "ui/qt/drop_down_list.h"
#include "ui/qt/message_box.h"

class QScreen;

// The main window, created and shown as the program shows it, on the given
// screen (else on the primary one); destroyed with the object.
class OpenWindow
{
public:
    explicit OpenWindow(QScreen *screen = nullptr);
    ~OpenWindow();

    CQDX5100_IO_UtilityDlg &dialog() { return *m_dialog; }

    QString text(int id) const;          // of an edit field or a list's text part
    ui::DropDownList *list(int id) const;
    QPushButton *button(int id) const;
    QStringList items(int listId) const;
    void click(int buttonId);            // a real mouse click on the button
    void type(int id, const QString &text); // replaces the text as the user would

private:
    std::unique_ptr<CQDX5100_IO_UtilityDlg> m_dialog;
};

// Records every message box instead of showing it, while it lives.
class MessageBoxRecorder
{
public:
    struct Box {
        ui::MessageBoxRequest request;
        bool ownerVisible;
    };

    MessageBoxRecorder();
    ~MessageBoxRecorder();

    const QList<Box> &boxes() const { return m_boxes; }

private:
    QList<Box> m_boxes;
};

// Everything a person sees of every control, one line each: ID, text (for a
// list with its selected index) and whether it is enabled.
QStringList Snapshot(const ui::Dialog &dialog);

// How often the window called Library_Release since the test program started.
int LibraryReleaseCount();

// The application's name, the caption of the window's message boxes: the
// program's file name without its extension.
QString ProgramName();

#endif
