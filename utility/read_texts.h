// The texts the window shows for what it reads from the board.
#ifndef QDX5100_IO_UTILITY_READ_TEXTS_H
#define QDX5100_IO_UTILITY_READ_TEXTS_H

#include <string>

// What a bit read shows for 1 and for 0; any other result, in practice -1
// for a driver that cannot be bound, shows "Function Error".
struct ReadTexts {
    std::string high;
    std::string low;
};

std::string ReadResultText(int result, const ReadTexts &texts);

ReadTexts IgnitionTexts();
ReadTexts BatteryTexts();
ReadTexts DataLinkTexts();
ReadTexts GpoTexts(int n);
ReadTexts GpiTexts(int n);
ReadTexts McuGpiTexts(int n);
ReadTexts PanicTexts();

// The CAN data-link text at start-up, where a failed read shows as
// "No data transfer".
std::string DataLinkStartupText(int result);

// The input-voltage mode: "9V~36V", "24V", "12V" or "Unknown".
std::string VoltageModeText(int mode);

// The measured input voltage in millivolts as "13.5 V"; "Error!!!" for -1.
std::string InputVoltageText(int millivolts);

#endif
