#include "drop_down_list.h"

#include <QLineEdit>
#include <QWheelEvent>

namespace ui {

DropDownList::DropDownList(QWidget *parent) : QComboBox(parent)
{
    setEditable(true);
    setInsertPolicy(QComboBox::NoInsert);
    // The text part completes nothing: what the user types stays as typed.
    setCompleter(nullptr);
    // Tab and click give the focus; the wheel does not.
    setFocusPolicy(Qt::StrongFocus);

    connect(lineEdit(), &QLineEdit::textEdited, this, [this] { m_typed = true; });
    connect(this, &QComboBox::activated, this, [this] { m_typed = false; });
}

void DropDownList::empty()
{
    clear();
    lineEdit()->clear();
    m_typed = false;
}

int DropDownList::insertText(int index, const QString &text)
{
    if (index == -1)
        index = count();
    if (index < 0 || index > count())
        return -1;
    // Inserting into an empty list would select the new item; a list only
    // gets a selection from select() or from the user.
    const bool hadSelection = currentIndex() >= 0;
    const QString shown = lineEdit()->text();
    insertItem(index, text);
    if (!hadSelection) {
        setCurrentIndex(-1);
        lineEdit()->setText(shown);
    }
    return index;
}

int DropDownList::select(int index)
{
    m_typed = false;
    if (index < 0 || index >= count()) {
        setCurrentIndex(-1);
        lineEdit()->clear();
        return -1;
    }
    setCurrentIndex(index);
    // Show the start of an item that is wider than the list.
    lineEdit()->setCursorPosition(0);
    return index;
}

int DropDownList::selectedIndex() const
{
    return m_typed ? -1 : currentIndex();
}

void DropDownList::wheelEvent(QWheelEvent *event)
{
    if (hasFocus())
        QComboBox::wheelEvent(event);
    else
        event->ignore();
}

} // namespace ui
