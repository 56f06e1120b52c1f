#include "core/common/currency.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace tarnvel {

namespace {

constexpr std::int64_t MaxUnits = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t MinUnits = std::numeric_limits<std::int64_t>::min();

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Rounds a non-negative decimal given as digits before and after the point to a count of
// ten-thousandths, halves away from zero. Nothing when it does not fit.
std::optional<std::int64_t> unitsFromDigits(std::string_view whole, std::string_view fraction)
{
    std::int64_t units = 0;
    for (const char c : whole) {
        const int d = c - '0';
        if (units > (MaxUnits - d * Currency::Scale) / 10)
            return std::nullopt;
        units = units * 10 + d * Currency::Scale;
    }
    std::int64_t scale = Currency::Scale / 10;
    std::size_t i = 0;
    for (; i < fraction.size() && scale > 0; ++i, scale /= 10) {
        const std::int64_t add = (fraction[i] - '0') * scale;
        if (units > MaxUnits - add)
            return std::nullopt;
        units += add;
    }
    if (i < fraction.size() && fraction[i] >= '5') {
        if (units == MaxUnits)
            return std::nullopt;
        ++units;
    }
    return units;
}

} // namespace

std::optional<DecimalText> splitDecimal(std::string_view text)
{
    DecimalText out;
    if (!text.empty() && (text.front() == '-' || text.front() == '+')) {
        out.negative = text.front() == '-';
        text.remove_prefix(1);
    }
    const std::size_t point = text.find('.');
    out.whole = text.substr(0, point);
    out.fraction = point == std::string_view::npos ? std::string_view {} : text.substr(point + 1);
    if (out.whole.empty() && out.fraction.empty())
        return std::nullopt;
    for (const std::string_view part : { out.whole, out.fraction }) {
        for (const char c : part) {
            if (!isDigit(c))
                return std::nullopt;
        }
    }
    return out;
}

std::optional<Currency> Currency::parse(std::string_view text)
{
    const std::optional<DecimalText> decimal = splitDecimal(text);
    if (!decimal)
        return std::nullopt;
    const auto units = unitsFromDigits(decimal->whole, decimal->fraction);
    if (!units)
        return std::nullopt;
    return fromUnits(decimal->negative ? -*units : *units);
}

Currency Currency::fromDouble(double value)
{
    if (std::isnan(value))
        return {};
    // Beyond about 9.2e14 the count of ten-thousandths no longer fits in 64 bits.
    constexpr double Limit = static_cast<double>(MaxUnits / Scale);
    if (value >= Limit)
        return fromUnits(MaxUnits);
    if (value <= -Limit)
        return fromUnits(MinUnits + 1);
    // Round the shortest decimal form that reads back as this double, so 1.00005 (stored as
    // 1.0000499999...) rounds like the number the server wrote, not like its binary neighbour.
    char buffer[64];
    const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
    if (ec != std::errc {})
        return {};
    return parse(std::string_view(buffer, static_cast<std::size_t>(end - buffer))).value_or(Currency {});
}

std::string Currency::toString() const
{
    const bool negative = m_units < 0;
    // Work on the magnitude as unsigned so the most negative count does not overflow.
    const std::uint64_t magnitude = negative ? 0 - static_cast<std::uint64_t>(m_units) : static_cast<std::uint64_t>(m_units);
    std::string out = negative ? "-" : "";
    out += std::to_string(magnitude / Scale);
    std::uint64_t fraction = magnitude % Scale;
    if (fraction != 0) {
        std::string digits = std::to_string(fraction);
        digits.insert(0, 4 - digits.size(), '0');
        while (digits.back() == '0')
            digits.pop_back();
        out += '.';
        out += digits;
    }
    return out;
}

Currency Currency::rounded(int decimals) const
{
    if (decimals >= 4)
        return *this;
    if (decimals < 0)
        decimals = 0;
    std::int64_t step = 1;
    for (int i = decimals; i < 4; ++i)
        step *= 10;
    const std::int64_t rest = m_units % step; // same sign as m_units
    std::int64_t units = m_units - rest;
    if (rest * 2 >= step) {
        if (units > MaxUnits - step)
            return fromUnits(units);
        units += step;
    } else if (rest * 2 <= -step) {
        if (units < MinUnits + step)
            return fromUnits(units);
        units -= step;
    }
    return fromUnits(units);
}

} // namespace tarnvel
