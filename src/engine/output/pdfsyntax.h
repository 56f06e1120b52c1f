#pragma once

#include <QString>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <string>

// How a PDF writes its numbers, two-byte codes and text strings. Inline: a page holds hundreds
// of thousands of numbers.
namespace tarnvel::engine::pdf {

// A number to a thousandth (a micrometre in page units), or to `decimals` places; no trailing
// zeros, no point for a whole number, never "-0".
inline void appendNumber(std::string& out, double value, int decimals = 3)
{
    char buffer[40];
    if (decimals == 3 && std::abs(value) < 1e12) {
        // The common case, in whole thousandths.
        const long long thousandths = std::llround(value * 1000);
        unsigned long long rest = static_cast<unsigned long long>(thousandths < 0 ? -thousandths : thousandths);
        char* end = buffer + sizeof buffer;
        char* at = end;
        int fraction = static_cast<int>(rest % 1000);
        rest /= 1000;
        if (fraction != 0) {
            int digits = 3;
            while (fraction % 10 == 0) {
                fraction /= 10;
                --digits;
            }
            for (int i = 0; i < digits; ++i, fraction /= 10)
                *--at = static_cast<char>('0' + fraction % 10);
            *--at = '.';
        }
        do {
            *--at = static_cast<char>('0' + rest % 10);
            rest /= 10;
        } while (rest != 0);
        if (thousandths < 0)
            *--at = '-';
        out.append(at, static_cast<std::size_t>(end - at)); // a plain copy, not the iterator range's replace
        return;
    }
    if (std::abs(value) < 0.5 * std::pow(10.0, -decimals))
        value = 0;
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
    if (ec != std::errc {}) {
        out += '0';
        return;
    }
    char* last = end;
    while (last > buffer && last[-1] == '0')
        --last;
    if (last > buffer && last[-1] == '.')
        --last;
    out.append(buffer, last);
}

// A content-stream operator: its numbers separated by spaces, then the operator and a line end.
template <typename... Numbers> void appendOp(std::string& out, const char* op, Numbers... numbers)
{
    ((appendNumber(out, static_cast<double>(numbers)), out += ' '), ...);
    out += op;
    out += '\n';
}

// Four upper-case hexadecimal digits.
inline void appendHex16(std::string& out, std::uint16_t value)
{
    static const char digits[] = "0123456789ABCDEF";
    const char hex[4] = { digits[(value >> 12) & 0xF], digits[(value >> 8) & 0xF], digits[(value >> 4) & 0xF], digits[value & 0xF] };
    out.append(hex, sizeof hex);
}

// A PDF text string: UTF-16 with its byte order mark, in hexadecimal.
inline std::string textString(const QString& text)
{
    std::string out = "<FEFF";
    for (QChar c : text)
        appendHex16(out, c.unicode());
    return out + ">";
}

} // namespace tarnvel::engine::pdf
