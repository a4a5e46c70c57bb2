/*
 * Maps raw results from the board library to display texts, without touching the board itself. The
 * small functions supply a high/low pair, and ReadResultText picks from it.
 */
#include "read_texts.h"

#include <cstdio>

std::string ReadResultText(int result, const ReadTexts &texts)
{
    if (result == 1)
        return texts.high;
    if (result == 0)
        return texts.low;
    return "Function Error";
}

ReadTexts IgnitionTexts()
{
    return {"ON", "OFF"};
}

ReadTexts BatteryTexts()
{
    return {"OK", "Low voltage"};
}

ReadTexts DataLinkTexts()
{
    return {"Data link", "No data transfer"};
}

ReadTexts GpoTexts(int n)
{
    const std::string line = std::to_string(n);
    return {"GPO-" + line + " : High", "GPO-" + line + " : Low"};
}

ReadTexts GpiTexts(int n)
{
    const std::string line = std::to_string(n);
    return {"GPI-" + line + " : High", "GPI-" + line + " : Low"};
}

ReadTexts McuGpiTexts(int n)
{
    const std::string line = std::to_string(n);
    return {"MCU GPI-" + line + " : High", "MCU GPI-" + line + " : Low"};
}

ReadTexts PanicTexts()
{
    return {"MCU PANIC : High", "MCU PANIC : Low"};
}

std::string DataLinkStartupText(int result)
{
    // Only 1 counts as a link; 0 and -1 both give the low text.
    return result == 1 ? DataLinkTexts().high : DataLinkTexts().low;
}

std::string VoltageModeText(int mode)
{
    switch (mode) {
    // Modes 0 and 1 share one text, so the window cannot tell them apart.
    case 0:
    case 1:
        return "9V~36V";
    case 2:
        return "24V";
    case 3:
        return "12V";
    default:
        return "Unknown";
    }
}

std::string InputVoltageText(int millivolts)
{
    if (millivolts == -1)
        return "Error!!!";
    char text[32];
    // Dividing by 1000.0 keeps the fraction, and one decimal is shown: 12340 gives "12.3 V".
    std::snprintf(text, sizeof text, "%2.1f V", millivolts / 1000.0);
    return text;
}
