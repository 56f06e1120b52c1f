#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tarnvel {

// A plain decimal number split into its sign and the digits before and after the "." (either may be
// empty, not both). Nothing for anything else: exponents, grouping, spaces, a second point.
struct DecimalText {
    bool negative = false;
    std::string_view whole;
    std::string_view fraction;
};
std::optional<DecimalText> splitDecimal(std::string_view text);

// Money: a signed fixed-point amount with four decimals, held as a 64-bit count of
// ten-thousandths. Never passes through a double until it is written to a number field.
class Currency {
public:
    static constexpr std::int64_t Scale = 10000;

    constexpr Currency() = default;
    static constexpr Currency fromUnits(std::int64_t units) { Currency c; c.m_units = units; return c; }
    static constexpr Currency fromInteger(std::int64_t whole) { return fromUnits(whole * Scale); }
    // Rounds to four decimals, halves away from zero; out-of-range values saturate.
    static Currency fromDouble(double value);
    // A plain decimal number with "." as separator ("-12.5", "3", "0.00005" rounds to 0.0001);
    // no exponent, no grouping, no surrounding spaces. Anything else gives nothing.
    static std::optional<Currency> parse(std::string_view text);

    constexpr std::int64_t units() const { return m_units; }
    double toDouble() const { return static_cast<double>(m_units) / Scale; }
    // Shortest decimal form: "12.5", "-3", "0.0001"; "." whatever the locale.
    std::string toString() const;
    // Rounds to `decimals` (0..4) places, halves away from zero.
    Currency rounded(int decimals) const;

    constexpr bool isZero() const { return m_units == 0; }
    constexpr bool isNegative() const { return m_units < 0; }
    constexpr Currency operator-() const { return fromUnits(-m_units); }
    constexpr Currency operator+(Currency o) const { return fromUnits(m_units + o.m_units); }
    constexpr Currency operator-(Currency o) const { return fromUnits(m_units - o.m_units); }
    constexpr auto operator<=>(const Currency&) const = default;

private:
    std::int64_t m_units = 0;
};

} // namespace tarnvel
