// Dialog units: a horizontal unit is a quarter of the dialog font's average
// character width, a vertical unit an eighth of its character height, so a
// dialog keeps its proportions on any font.
#ifndef QDX5100_UI_QT_DIALOG_UNITS_H
#define QDX5100_UI_QT_DIALOG_UNITS_H

#include <QRect>

#include "../dialog_template.h"

class QFont;

namespace ui {

class DialogUnits
{
public:
    DialogUnits(int baseWidth, int baseHeight);

    // Base units of a font: the average width of the 52 Latin letters,
    // rounded, and the height of a line.
    static DialogUnits fromFont(const QFont &font);

    int baseWidth() const { return m_baseWidth; }
    int baseHeight() const { return m_baseHeight; }

    int toPixelsX(int units) const;
    int toPixelsY(int units) const;
    QRect toPixels(const Rect &rect) const;

private:
    int m_baseWidth;
    int m_baseHeight;
};

} // namespace ui

#endif
