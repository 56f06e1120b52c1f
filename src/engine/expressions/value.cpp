/*
 * Converts template values to text, numbers and booleans, and applies number and date patterns to
 * them. The plain conversions switch on the kind a Value holds and share formatNumber and
 * parseNumber, which use "." whatever the locale. formatFloat picks one section of its pattern,
 * has parseSection read it and fixedDigits round the number, then fits the digits to the section.
 * formatDateTime is separate and reads its pattern from left to right, remembering whether an hour
 * came last.
 */
#include "engine/expressions/value.h"

#include <charconv>
#include <cmath>
#include <cstdio>

namespace tarnvel::engine {

namespace {

std::string twoDigits(int v)
{
    char buf[8];
    std::snprintf(buf, sizeof buf, "%02d", v);
    return buf;
}

// Rounds half away from zero to `decimals` places and writes the digits without a sign.
std::string fixedDigits(double absValue, int decimals)
{
    // At two decimals 2.675 scales to about 267.5, becomes 268 once the half is added and the
    // fraction dropped, and prints as "2.68".
    const double scale = std::pow(10.0, decimals);
    // The small nudge keeps 2.675 (stored as 2.67499999...) rounding the way people expect.
    const double scaled = std::floor(absValue * scale * (1 + 1e-15) + 0.5);
    char buf[64];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, scaled / scale, std::chars_format::fixed, decimals);
    if (ec != std::errc())
        return "0";
    return std::string(buf, end);
}

// What one section of a number pattern asks for: "#,##0.0#" gives minInt 1, minDec 1, maxDec 2 and
// thousands.
struct NumberSection {
    std::string prefix;
    std::string suffix;
    int minInt = 0;
    int minDec = 0;
    int maxDec = 0;
    bool thousands = false;
};

NumberSection parseSection(std::string_view pattern)
{
    NumberSection s;
    std::size_t first = pattern.find_first_of("0#");
    std::size_t last = pattern.find_last_of("0#");
    if (first == std::string_view::npos) {
        s.prefix = std::string(pattern);
        return s;
    }
    // A "." right after the last digit placeholder ("0.") still belongs to the number.
    s.prefix = std::string(pattern.substr(0, first));
    s.suffix = std::string(pattern.substr(last + 1));
    bool afterPoint = false;
    // Between the first and last placeholder only the four pattern characters count. A "#" before
    // the point changes nothing, since it asks for no padding.
    for (std::size_t i = first; i <= last; ++i) {
        const char c = pattern[i];
        if (c == '.')
            afterPoint = true;
        else if (c == ',' && !afterPoint)
            s.thousands = true;
        else if (c == '0') {
            if (afterPoint) {
                ++s.minDec;
                ++s.maxDec;
            } else {
                ++s.minInt;
            }
        } else if (c == '#' && afterPoint) {
            ++s.maxDec;
        }
    }
    return s;
}

std::string stripQuotes(const std::string& text)
{
    std::string out;
    for (char c : text)
        if (c != '"' && c != '\'')
            out += c;
    return out;
}

} // namespace

std::string formatNumber(double value)
{
    if (!std::isfinite(value))
        return {};
    // Also catches negative zero, which would otherwise print as "-0".
    if (value == 0)
        return "0";
    char buf[64];
    // Fifteen significant digits hide binary noise: 0.1 + 0.2 prints as "0.3".
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::general, 15);
    if (ec != std::errc())
        return {};
    std::string text(buf, end);
    if (text.find('e') == std::string::npos)
        return text;
    // Very large or small numbers: print plainly rather than in exponent form.
    auto [end2, ec2] = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed);
    // If the plain digits do not fit the buffer, the exponent form is kept; text is a copy, so the
    // second write to buf does not touch it.
    return ec2 == std::errc() ? std::string(buf, end2) : text;
}

std::optional<double> parseNumber(std::string_view text)
{
    if (text.empty())
        return std::nullopt;
    std::size_t i = 0;
    bool digits = false;
    bool point = false;
    if (text[0] == '-' || text[0] == '+')
        i = 1;
    // The characters are checked first because from_chars would also take "1e5", "inf" and "nan",
    // which are not numbers here.
    for (; i < text.size(); ++i) {
        if (text[i] >= '0' && text[i] <= '9')
            digits = true;
        else if (text[i] == '.' && !point)
            point = true;
        else
            return std::nullopt;
    }
    if (!digits)
        return std::nullopt;
    // from_chars accepts a leading "-" but not a "+", so the plus is stepped over.
    const char* begin = text.data() + (text[0] == '+' ? 1 : 0);
    double value = 0;
    auto [end, ec] = std::from_chars(begin, text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

std::string toText(const Value& v)
{
    // The case numbers here, in toNumber and in toBool are positions in the Value variant, so
    // reordering its types means changing all three switches.
    switch (v.index()) {
    case 1:
        return std::get<bool>(v) ? "True" : "False";
    case 2:
        return formatNumber(std::get<double>(v));
    case 3:
        return std::get<std::string>(v);
    case 4: {
        const DateTime& d = std::get<DateTime>(v);
        std::string text = std::to_string(d.year) + "-" + twoDigits(d.month) + "-" + twoDigits(d.day);
        // Milliseconds are not printed and do not bring out the time part on their own.
        if (d.hour || d.minute || d.second)
            text += " " + twoDigits(d.hour) + ":" + twoDigits(d.minute) + ":" + twoDigits(d.second);
        return text;
    }
    default:
        return {};
    }
}

std::optional<double> toNumber(const Value& v)
{
    switch (v.index()) {
    case 0:
        return 0.0;
    case 1:
        return std::get<bool>(v) ? 1.0 : 0.0;
    case 2:
        return std::get<double>(v);
    case 3: {
        const std::string& s = std::get<std::string>(v);
        // An empty text counts as 0 like an empty value, while "abc" or a single space gives
        // nothing.
        if (s.empty())
            return 0.0;
        return parseNumber(s);
    }
    default:
        return std::nullopt;
    }
}

bool toBool(const Value& v)
{
    switch (v.index()) {
    case 1:
        return std::get<bool>(v);
    case 2:
        return std::get<double>(v) != 0;
    case 3: {
        const std::string& s = std::get<std::string>(v);
        // The comparison is with exact texts, so "0.0" and "FALSE" count as true.
        return !s.empty() && s != "0" && s != "False" && s != "false";
    }
    case 4:
        return true;
    default:
        return false;
    }
}

std::string formatFloat(std::string_view pattern, double value)
{
    if (!std::isfinite(value))
        return {};
    std::string_view sections[3];
    int count = 0;
    std::size_t start = 0;
    while (count < 3) {
        std::size_t semi = pattern.find(';', start);
        sections[count++] = pattern.substr(start, semi == std::string_view::npos ? semi : semi - start);
        if (semi == std::string_view::npos)
            break;
        start = semi + 1;
    }
    std::string_view chosen = sections[0];
    bool negativeSection = false;
    // A missing or empty second section falls back to the first with a minus sign. A section that
    // is used supplies its own sign: "0.00;(0.00)" prints -5 as "(5.00)".
    if (value < 0 && count >= 2 && !sections[1].empty()) {
        chosen = sections[1];
        negativeSection = true;
    }
    const NumberSection s = parseSection(chosen);
    std::string digits = fixedDigits(std::fabs(value), s.maxDec);
    // Zero is judged on the rounded digits: with "0.00", -0.004 becomes "0.00", so it may take the
    // zero section and gets no minus sign.
    const bool roundsToZero = digits.find_first_not_of("0.") == std::string::npos;
    if (roundsToZero && count >= 3 && !sections[2].empty()) {
        if (sections[2].find_first_of("0#") == std::string_view::npos)
            return stripQuotes(std::string(sections[2]));
        // The third section holds no ";", so this call sees a single section and goes no deeper.
        return formatFloat(sections[2], 0.0);
    }
    std::string intPart = digits;
    std::string decPart;
    if (auto dot = digits.find('.'); dot != std::string::npos) {
        intPart = digits.substr(0, dot);
        decPart = digits.substr(dot + 1);
    }
    // fixedDigits wrote maxDec places; the optional ones are dropped while they are zeros. With
    // "0.0##", 2.5 goes from "2.500" to "2.5".
    while (static_cast<int>(decPart.size()) > s.minDec && !decPart.empty() && decPart.back() == '0')
        decPart.pop_back();
    // Without a "0" before the point a lone zero is dropped, so "#.##" prints 0.5 as ".5".
    if (intPart == "0" && s.minInt == 0)
        intPart.clear();
    while (static_cast<int>(intPart.size()) < s.minInt)
        intPart.insert(intPart.begin(), '0');
    if (s.thousands) {
        // Working from the right keeps the positions further left valid: 1234567 becomes
        // "1234,567", then "1,234,567".
        for (int i = static_cast<int>(intPart.size()) - 3; i > 0; i -= 3)
            intPart.insert(static_cast<std::size_t>(i), ",");
    }
    std::string number = intPart;
    if (!decPart.empty())
        number += "." + decPart;
    // A pattern of "#" alone has dropped every digit of a zero by now.
    if (number.empty())
        number = "0";
    const bool negative = value < 0 && !negativeSection && !roundsToZero;
    // The minus stands between the prefix and the digits, so "$0.00" prints -5 as "$-5.00".
    return stripQuotes(s.prefix) + (negative ? "-" : "") + number + stripQuotes(s.suffix);
}

std::string formatDateTime(std::string_view pattern, const DateTime& d)
{
    std::string out;
    // Decides what "m" means: minutes in "hh:mm", the month in "yyyy-mm". Separators, seconds and
    // quoted text leave it as it is; a year, a day or an "m" run resets it.
    bool lastWasHour = false;
    std::size_t i = 0;
    auto run = [&](char c) {
        std::size_t n = 0;
        // Setting the 0x20 bit lowers ASCII letters, so upper and lower case form one run.
        while (i + n < pattern.size() && (pattern[i + n] | 0x20) == c)
            ++n;
        return n;
    };
    while (i < pattern.size()) {
        const char c = pattern[i];
        if (c == '"' || c == '\'') {
            const std::size_t close = pattern.find(c, i + 1);
            // A quote that is not closed copies the rest of the pattern.
            const std::size_t end = close == std::string_view::npos ? pattern.size() : close;
            out += pattern.substr(i + 1, end - i - 1);
            i = end + 1;
            continue;
        }
        const char lower = static_cast<char>(c | 0x20);
        // Bytes of non-ASCII text fall outside a to z, so they get n = 0 and are copied one at a
        // time below.
        std::size_t n = (lower >= 'a' && lower <= 'z') ? run(lower) : 0;
        switch (n ? lower : '\0') {
        case 'y':
            out += n >= 3 ? std::to_string(d.year) : twoDigits(d.year % 100);
            break;
        case 'm':
            if (lastWasHour) {
                out += n >= 2 ? twoDigits(d.minute) : std::to_string(d.minute);
            } else {
                out += n >= 2 ? twoDigits(d.month) : std::to_string(d.month);
            }
            break;
        case 'd':
            out += n >= 2 ? twoDigits(d.day) : std::to_string(d.day);
            break;
        case 'h':
            out += n >= 2 ? twoDigits(d.hour) : std::to_string(d.hour);
            break;
        case 'n':
            out += n >= 2 ? twoDigits(d.minute) : std::to_string(d.minute);
            break;
        case 's':
            out += n >= 2 ? twoDigits(d.second) : std::to_string(d.second);
            break;
        case 'z': {
            char buf[8];
            std::snprintf(buf, sizeof buf, "%03d", d.millisecond);
            out += buf;
            break;
        }
        default:
            out += c;
            // A letter with no meaning is copied in its own case, one character per turn, even
            // when its run is longer.
            n = 1;
            break;
        }
        if (lower == 'h')
            lastWasHour = true;
        else if (lower == 'y' || lower == 'd' || lower == 'm')
            lastWasHour = false;
        i += n;
    }
    return out;
}

} // namespace tarnvel::engine
