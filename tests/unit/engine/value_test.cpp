#include "engine/expressions/value.h"

#include <gtest/gtest.h>

#include <clocale>

using namespace tarnvel::engine;

// Wrong digits, rounding or grouping on amounts would print plainly wrong money figures.
TEST(Value, FormatFloatPatterns)
{
    struct Case {
        const char* pattern;
        double value;
        const char* expected;
    };
    // 2.675 is stored slightly below its decimal form, yet 2.68 is expected, so rounding follows
    // the decimal digits. Semicolons separate the positive, negative and zero forms; 0.001 rounds
    // to zero and takes the third.
    const Case cases[] = {
        { "0.00", 12.345, "12.35" },
        { "0.00", -12.345, "-12.35" },
        { "0.00", 2.675, "2.68" },
        { "#,##0.00", 1234567.891, "1,234,567.89" },
        { "#,##0", -1234.5, "-1,235" },
        { "0.##", 3.1, "3.1" },
        { "0.##", 3, "3" },
        { "#.##", 0.5, ".5" },
        { "¥#,##0.00元", 1000, "¥1,000.00元" },
        { "0.00;(0.00);零", -5, "(5.00)" },
        { "0.00;(0.00);零", 0.001, "零" },
        { "0.00", -0.001, "0.00" },
        { "000", 7, "007" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.pattern) + " " + std::to_string(c.value));
        EXPECT_EQ(formatFloat(c.pattern, c.value), c.expected);
    }
}

TEST(Value, FormatDateTimePatterns)
{
    // Single-digit parts show the padding: mm gives 03, m gives 3, and 12 milliseconds give 012.
    const tarnvel::DateTime d { 2026, 3, 5, 9, 7, 4, 12 };
    struct Case {
        const char* pattern;
        const char* expected;
    };
    const Case cases[] = {
        { "yyyy-mm-dd", "2026-03-05" },
        { "yyyy-mm-dd hh:nn:ss", "2026-03-05 09:07:04" },
        { "hh:mm", "09:07" }, // minutes after hours
        { "yy/m/d", "26/3/5" },
        { "yyyy\"年\"m\"月\"d\"日\"", "2026年3月5日" },
        { "hh:nn:ss.zzz", "09:07:04.012" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pattern);
        EXPECT_EQ(formatDateTime(c.pattern, d), c.expected);
    }
}

// A comma locale must not turn "12.5" into "12,5" or make "12.5" unreadable.
TEST(Value, NumbersUseDotWhateverTheLocale)
{
    const char* saved = std::setlocale(LC_NUMERIC, nullptr);
    // Copied because a later setlocale call may overwrite the returned string.
    const std::string restore = saved ? saved : "C";
    std::setlocale(LC_NUMERIC, "de_DE.UTF-8");
    EXPECT_EQ(formatNumber(12.5), "12.5");
    EXPECT_EQ(formatNumber(0.1 + 0.2), "0.3");
    EXPECT_EQ(formatNumber(-3), "-3");
    EXPECT_EQ(parseNumber("12.5"), 12.5);
    EXPECT_EQ(parseNumber("12,5"), std::nullopt);
    EXPECT_EQ(formatFloat("0.00", 1.5), "1.50");
    // The locale belongs to the whole process, so tests run afterwards would inherit it.
    std::setlocale(LC_NUMERIC, restore.c_str());
}
