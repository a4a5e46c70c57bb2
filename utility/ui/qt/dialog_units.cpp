#include "dialog_units.h"

#include <QFont>
#include <QFontMetrics>

namespace ui {

namespace {

// units * base / divisor, rounded half away from zero.
int Scale(int units, int base, int divisor)
{
    const long long product = static_cast<long long>(units) * base;
    const long long half = divisor / 2;
    return static_cast<int>(product >= 0 ? (product + half) / divisor : (product - half) / divisor);
}

} // namespace

DialogUnits::DialogUnits(int baseWidth, int baseHeight)
    : m_baseWidth(baseWidth), m_baseHeight(baseHeight)
{
}

DialogUnits DialogUnits::fromFont(const QFont &font)
{
    const QFontMetrics metrics(font);
    const int letters =
        metrics.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    return DialogUnits((letters / 26 + 1) / 2, metrics.height());
}

int DialogUnits::toPixelsX(int units) const
{
    return Scale(units, m_baseWidth, 4);
}

int DialogUnits::toPixelsY(int units) const
{
    return Scale(units, m_baseHeight, 8);
}

QRect DialogUnits::toPixels(const Rect &rect) const
{
    // Edges are mapped, not sizes, so that controls which meet in dialog
    // units also meet in pixels.
    const int left = toPixelsX(rect.x);
    const int top = toPixelsY(rect.y);
    return QRect(left, top, toPixelsX(rect.x + rect.w) - left, toPixelsY(rect.y + rect.h) - top);
}

} // namespace ui
