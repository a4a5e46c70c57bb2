#include "read_texts.h"

QString ReadResultText(int result, const ReadTexts &texts)
{
    if (result == 1)
        return texts.high;
    if (result == 0)
        return texts.low;
    return QStringLiteral("Function Error");
}

ReadTexts IgnitionTexts()
{
    return {QStringLiteral("ON"), QStringLiteral("OFF")};
}

ReadTexts BatteryTexts()
{
    return {QStringLiteral("OK"), QStringLiteral("Low voltage")};
}

ReadTexts DataLinkTexts()
{
    return {QStringLiteral("Data link"), QStringLiteral("No data transfer")};
}

ReadTexts GpoTexts(int n)
{
    return {QStringLiteral("GPO-%1 : High").arg(n), QStringLiteral("GPO-%1 : Low").arg(n)};
}

ReadTexts GpiTexts(int n)
{
    return {QStringLiteral("GPI-%1 : High").arg(n), QStringLiteral("GPI-%1 : Low").arg(n)};
}

ReadTexts McuGpiTexts(int n)
{
    return {QStringLiteral("MCU GPI-%1 : High").arg(n), QStringLiteral("MCU GPI-%1 : Low").arg(n)};
}

ReadTexts PanicTexts()
{
    return {QStringLiteral("MCU PANIC : High"), QStringLiteral("MCU PANIC : Low")};
}

QString DataLinkStartupText(int result)
{
    return result == 1 ? DataLinkTexts().high : DataLinkTexts().low;
}

QString VoltageModeText(int mode)
{
    switch (mode) {
    case 0:
    case 1:
        return QStringLiteral("9V~36V");
    case 2:
        return QStringLiteral("24V");
    case 3:
        return QStringLiteral("12V");
    default:
        return QStringLiteral("Unknown");
    }
}

QString InputVoltageText(int millivolts)
{
    if (millivolts == -1)
        return QStringLiteral("Error!!!");
    return QString::asprintf("%2.1f V", millivolts / 1000.0);
}
