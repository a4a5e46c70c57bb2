/*
 * Opens the real main window inside the test process, lets a test read and operate it by control
 * ID, catches message boxes before they show, and turns a dialog's state into comparable text. The
 * lookups cast to the expected control type and yield null for another kind. The click and typing
 * helpers use the result directly, so a test must pass the ID of a fitting control.
 */
#include "utility_harness.h"

#include <QCoreApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QScreen>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

OpenWindow::OpenWindow(QScreen *screen) : m_dialog(std::make_unique<CQDX5100_IO_UtilityDlg>())
{
    // A dialog opens on the screen that has the mouse pointer.
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    QCursor::setPos(screen->geometry().center());
    m_dialog->setScreen(screen);
    m_dialog->Create();
    m_dialog->show();
    // A timeout only warns, so the test goes on and its own checks decide.
    if (!QTest::qWaitForWindowExposed(m_dialog.get()))
        qWarning("the main window was not exposed");
}

OpenWindow::~OpenWindow() = default;

QString OpenWindow::text(int id) const
{
    return QString::fromStdString(m_dialog->ItemText(id));
}

ui::DropDownList *OpenWindow::list(int id) const
{
    return qobject_cast<ui::DropDownList *>(m_dialog->GetDlgItem(id));
}

QPushButton *OpenWindow::button(int id) const
{
    return qobject_cast<QPushButton *>(m_dialog->GetDlgItem(id));
}

QStringList OpenWindow::items(int listId) const
{
    QStringList items;
    for (const std::string &item : m_dialog->ListItems(listId))
        items << QString::fromStdString(item);
    return items;
}

void OpenWindow::click(int buttonId)
{
    QTest::mouseClick(button(buttonId), Qt::LeftButton);
}

void OpenWindow::type(int id, const QString &text)
{
    QWidget *control = m_dialog->GetDlgItem(id);
    QLineEdit *edit = qobject_cast<QLineEdit *>(control);
    if (auto *list = qobject_cast<ui::DropDownList *>(control))
        edit = list->lineEdit();
    // Deleting first lets an empty `text` clear the field; keyClicks alone would send no key and
    // leave the old text.
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Delete);
    QTest::keyClicks(edit, text);
}

MessageBoxRecorder::MessageBoxRecorder()
{
    ui::SetMessageBoxInterceptor([this](const ui::MessageBoxRequest &request) {
        // Visibility is sampled now, since the owner may be hidden or gone when the test looks; a
        // box without an owner counts as false.
        m_boxes.append({request, request.owner && request.owner->isVisible()});
    });
}

MessageBoxRecorder::~MessageBoxRecorder()
{
    ui::SetMessageBoxInterceptor({});
}

QStringList Snapshot(const ui::Dialog &dialog)
{
    QStringList state;
    for (QWidget *control : dialog.controls()) {
        QString text;
        if (auto *edit = qobject_cast<QLineEdit *>(control))
            text = edit->text();
        // The index tells a chosen item from the same text merely typed.
        if (auto *list = qobject_cast<ui::DropDownList *>(control))
            text = QStringLiteral("%1 #%2").arg(list->currentText()).arg(list->selectedIndex());
        state << QStringLiteral("%1 %2 %3").arg(dialog.GetDlgCtrlID(control)).arg(text).arg(control->isEnabled());
    }
    return state;
}

QString ProgramName()
{
    return QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName();
}
