/*
 * Parses server date-times from text and formats them back. parse() moves one position through the
 * trimmed text with readNumber() and expect(), which advance it only on success, and checks the
 * ranges once the fields are read. Milliseconds are neither read nor written, so a parsed value
 * has 0 there.
 */
#include "core/common/datetime.h"

#include <cstdio>

namespace tarnvel {

namespace {

// Reads `minDigits`..`maxDigits` decimal digits at `pos`.
bool readNumber(std::string_view text, std::size_t& pos, std::size_t minDigits, std::size_t maxDigits, int& out)
{
    std::size_t n = 0;
    int value = 0;
    // Stopping at maxDigits leaves further digits unread: for "20261-03-05" the year reads as
    // 2026, and the "-" expected next meets a "1".
    while (pos + n < text.size() && n < maxDigits && text[pos + n] >= '0' && text[pos + n] <= '9') {
        value = value * 10 + (text[pos + n] - '0');
        ++n;
    }
    if (n < minDigits)
        return false;
    pos += n;
    out = value;
    return true;
}

bool expect(std::string_view text, std::size_t& pos, char c)
{
    if (pos >= text.size() || text[pos] != c)
        return false;
    ++pos;
    return true;
}

bool isLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int daysInMonth(int year, int month)
{
    static constexpr int Days[] = { 31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31 };
    // `month` must be 1 to 12, as it indexes the table.
    return month == 2 && isLeapYear(year) ? 29 : Days[month - 1];
}

std::string_view trimSpaces(std::string_view text)
{
    while (!text.empty() && text.front() == ' ')
        text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ')
        text.remove_suffix(1);
    return text;
}

} // namespace

std::optional<DateTime> DateTime::parse(std::string_view text)
{
    text = trimSpaces(text);
    DateTime dt;
    std::size_t pos = 0;
    if (!readNumber(text, pos, 4, 4, dt.year) || !expect(text, pos, '-') || !readNumber(text, pos, 1, 2, dt.month)
        || !expect(text, pos, '-') || !readNumber(text, pos, 1, 2, dt.day))
        return std::nullopt;
    if (pos < text.size()) {
        const std::size_t afterDate = pos;
        while (pos < text.size() && text[pos] == ' ')
            ++pos;
        // The time needs at least one space before it, so "2026-03-05T09:07" is refused.
        if (pos == afterDate)
            return std::nullopt;
        if (!readNumber(text, pos, 1, 2, dt.hour) || !expect(text, pos, ':') || !readNumber(text, pos, 1, 2, dt.minute))
            return std::nullopt;
        if (pos < text.size() && (!expect(text, pos, ':') || !readNumber(text, pos, 1, 2, dt.second)))
            return std::nullopt;
        // Anything left after the time, such as a fraction of a second, refuses the whole text.
        if (pos != text.size())
            return std::nullopt;
    }
    // The month is tested before daysInMonth() uses it as an index, so the order of these
    // conditions matters. 2026-02-29 fails here, 2028-02-29 passes.
    if (dt.year < 1 || dt.month < 1 || dt.month > 12 || dt.day < 1 || dt.day > daysInMonth(dt.year, dt.month))
        return std::nullopt;
    if (dt.hour > 23 || dt.minute > 59 || dt.second > 59)
        return std::nullopt;
    return dt;
}

std::string DateTime::toString() const
{
    char buffer[48];
    std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d %02d:%02d:%02d", year, month, day, hour, minute, second);
    return buffer;
}

std::string DateTime::toDateString() const
{
    char buffer[24];
    std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d", year, month, day);
    return buffer;
}

} // namespace tarnvel
