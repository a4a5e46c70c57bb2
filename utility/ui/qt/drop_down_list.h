// A drop-down list whose text part the user can type into.
//
// Items are placed at explicit positions and never sorted, so an item's
// index is fixed by the code that filled the list. Typing into the text part
// leaves the list without a selected item: selectedIndex() is then -1 until
// an item is chosen again.
//
// The wheel turns a list's selection only while the list has the focus;
// over any other list it scrolls what lies behind, so that no value changes
// unnoticed before a "Set".
#ifndef QDX5100_UI_QT_DROP_DOWN_LIST_H
#define QDX5100_UI_QT_DROP_DOWN_LIST_H

#include <QComboBox>

namespace ui {

class DropDownList : public QComboBox
{
    Q_OBJECT

public:
    explicit DropDownList(QWidget *parent = nullptr);

    // Removes every item, the selection and the text.
    void empty();
    // Inserts text at index (0..count), or at the end for -1. Returns the
    // index of the new item, or -1 for any other index (nothing inserted).
    int insertText(int index, const QString &text);
    // Selects the item at index and shows it in the text part. For -1, or an
    // index that has no item, clears the selection and the text; returns -1.
    int select(int index);
    // The selected item's index; -1 when none is selected, also after the
    // user typed into the text part.
    int selectedIndex() const;

protected:
    void wheelEvent(QWheelEvent *event) override;

private:
    bool m_typed = false;
};

} // namespace ui

#endif
