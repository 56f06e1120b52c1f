/*
 * Pins how money text and doubles become a signed 64-bit count of ten-thousandths, and how that
 * count is printed again. Each test walks a table and compares exact integers or text, never
 * doubles. Halves go away from zero on every route: parsing, conversion from a double, and
 * rounding to fewer decimals.
 */
#include "core/common/currency.h"

#include <gtest/gtest.h>

#include <limits>

namespace tarnvel {
namespace {

// Catches rounding through a double, halves rounded to even, and garbage accepted as money.
TEST(Currency, ParseRoundsDecimalTextHalfAwayFromZero)
{
    const struct {
        const char* text;
        // Nothing means the text must be refused. The fifth decimal decides the rounding: 1.23455
        // is 12345.5 units and gives 12346. One unit past the 64-bit maximum is refused here,
        // whereas fromDouble clamps.
        std::optional<std::int64_t> units;
    } cases[] = {
        { "-12.5", -125000 }, { "3", 30000 }, { "0.00005", 1 }, { "0.00004999", 0 }, { "-0.00005", -1 },
        { "1.23455", 12346 }, { ".5", 5000 }, { "7.", 70000 }, { "+2", 20000 }, { "922337203685477.5807", std::numeric_limits<std::int64_t>::max() },
        { "922337203685477.5808", std::nullopt }, { "", std::nullopt }, { "-", std::nullopt }, { ".", std::nullopt },
        { "1e3", std::nullopt }, { "1,5", std::nullopt }, { " 1", std::nullopt }, { "1 ", std::nullopt },
        { "1.2.3", std::nullopt }, { "--1", std::nullopt }, { "0x10", std::nullopt },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const auto parsed = Currency::parse(c.text);
        ASSERT_EQ(parsed.has_value(), c.units.has_value());
        if (parsed) {
            EXPECT_EQ(parsed->units(), *c.units);
        }
    }
}

// Catches 1.00005 rounding down because its double is 1.0000499999..., and overflow on huge values.
TEST(Currency, FromDoubleRoundsTheShortestDecimal)
{
    const struct {
        double value;
        // Huge negatives clamp to min() + 1, the exact negative of the upper limit.
        std::int64_t units;
    } cases[] = {
        { 1.00005, 10001 }, { -1.00005, -10001 }, { 2.675, 26750 }, { 0.1 + 0.2, 3000 }, { 12.34565, 123457 },
        { 1e300, std::numeric_limits<std::int64_t>::max() }, { -1e300, std::numeric_limits<std::int64_t>::min() + 1 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(Currency::fromDouble(c.value).units(), c.units);
    }
}

TEST(Currency, ToStringAndRounded)
{
    const struct {
        std::int64_t units;
        const char* text;
        // Text after rounded(2), with trailing zeros dropped. The min() row matters because its
        // magnitude does not fit a positive 64-bit integer.
        const char* twoDecimals;
    } cases[] = {
        { 125000, "12.5", "12.5" }, { -30000, "-3", "-3" }, { 1, "0.0001", "0" }, { -12345, "-1.2345", "-1.23" },
        { 12350, "1.235", "1.24" }, { -12350, "-1.235", "-1.24" }, { 0, "0", "0" },
        { std::numeric_limits<std::int64_t>::min(), "-922337203685477.5808", "-922337203685477.58" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(Currency::fromUnits(c.units).toString(), c.text);
        EXPECT_EQ(Currency::fromUnits(c.units).rounded(2).toString(), c.twoDecimals);
    }
    EXPECT_EQ(Currency::fromUnits(15000).rounded(0).units(), 20000);
    // -2.5 becomes -3; rounding halves to even would give -2, which the 1.5 case above cannot
    // reveal.
    EXPECT_EQ(Currency::fromUnits(-25000).rounded(0).units(), -30000);
}

} // namespace
} // namespace tarnvel
