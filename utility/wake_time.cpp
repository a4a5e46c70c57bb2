#include "wake_time.h"

std::optional<int> ParseWakeTimeField(const QString &text, int maximum)
{
    const QString digits = text.trimmed();
    if (digits.isEmpty())
        return std::nullopt;
    int value = 0;
    for (const QChar c : digits) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return std::nullopt;
        value = value * 10 + (c.unicode() - '0');
        if (value > maximum)
            return std::nullopt;
    }
    return value;
}
