/*
 * Trims white space by index, without copying, then builds the number digit by digit.
 */
#include "wake_time.h"

namespace {

bool IsSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

} // namespace

std::optional<int> ParseWakeTimeField(const std::string &text, int maximum)
{
    std::size_t begin = 0;
    std::size_t end = text.size();
    while (begin < end && IsSpace(text[begin]))
        ++begin;
    while (end > begin && IsSpace(text[end - 1]))
        --end;
    // Empty or all-blank text stops here; otherwise it would come out as 0.
    if (begin == end)
        return std::nullopt;
    int value = 0;
    for (std::size_t i = begin; i < end; ++i) {
        const char c = text[i];
        if (c < '0' || c > '9')
            return std::nullopt;
        value = value * 10 + (c - '0');
        // Checking after each digit stops long input before value can overflow: with maximum 23,
        // "240" fails at 24. Leading zeros pass, so "007" gives 7.
        if (value > maximum)
            return std::nullopt;
    }
    return value;
}
