// The RTC wake-up time as the technician types it.
#ifndef QDX5100_IO_UTILITY_WAKE_TIME_H
#define QDX5100_IO_UTILITY_WAKE_TIME_H

#include <optional>
#include <string>

constexpr int WAKE_HOUR_MAX = 23;
constexpr int WAKE_MINUTE_MAX = 59;

// The number written as decimal digits, white space around them allowed, if
// it lies within 0..maximum; nothing for any other text.
std::optional<int> ParseWakeTimeField(const std::string &text, int maximum);

#endif
