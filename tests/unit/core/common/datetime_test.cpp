/*
 * Checks that date text is either read into exact fields or refused outright, and that printing
 * pads those fields back to fixed width. Parsing is table-driven; formatting uses one value with
 * one-digit parts.
 */
#include "core/common/datetime.h"

#include <gtest/gtest.h>

namespace tarnvel {
namespace {

// Catches impossible dates accepted (2026-02-30), one-digit fields refused, and a time
// without seconds or a date alone refused.
TEST(DateTime, ParseServerDateTimes)
{
    const struct {
        const char* text;
        // Fields left out of the text become 0, and extra blanks around or between the parts are
        // accepted. 2024-02-29 exists, but 2100-02-29 does not, since a century year is a leap
        // year only when divisible by 400.
        std::optional<DateTime> expected;
    } cases[] = {
        { "2026-03-05 09:07:02", DateTime { 2026, 3, 5, 9, 7, 2, 0 } },
        { "2026-3-5 9:07", DateTime { 2026, 3, 5, 9, 7, 0, 0 } },
        { "2026-3-5", DateTime { 2026, 3, 5, 0, 0, 0, 0 } },
        { "2024-02-29 23:59:59", DateTime { 2024, 2, 29, 23, 59, 59, 0 } },
        { " 2026-12-31  1:2:3 ", DateTime { 2026, 12, 31, 1, 2, 3, 0 } },
        { "2026-02-30", std::nullopt },
        { "2100-02-29", std::nullopt },
        { "2026-13-01", std::nullopt },
        { "2026-00-10", std::nullopt },
        { "2026-04-31", std::nullopt },
        { "2026-03-05 24:00", std::nullopt },
        { "2026-03-05 10:60", std::nullopt },
        { "2026-03-05 10", std::nullopt },
        { "2026-03-05 10:00:00.0", std::nullopt },
        { "2026-03-05T10:00", std::nullopt },
        { "2026/03/05", std::nullopt },
        { "26-03-05", std::nullopt },
        { "", std::nullopt },
        { "null", std::nullopt },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // Comparing whole optionals covers refusals too, without dereferencing an empty one.
        EXPECT_EQ(DateTime::parse(c.text), c.expected);
    }
}

TEST(DateTime, FormatsWithLeadingZeros)
{
    const DateTime dt { 2026, 3, 5, 9, 7, 2, 0 };
    EXPECT_EQ(dt.toString(), "2026-03-05 09:07:02");
    EXPECT_EQ(dt.toDateString(), "2026-03-05");
    EXPECT_EQ(dt.dateOnly().toString(), "2026-03-05 00:00:00");
}

} // namespace
} // namespace tarnvel
