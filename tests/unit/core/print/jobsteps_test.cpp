#include "core/print/jobsteps.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>

namespace tarnvel::print {
namespace {

// Ids and label counts come as decimal text: the whole part is cut toward zero (never rounded like
// money), reaches the full 64-bit range (beyond what money holds), and takes only what money's
// parser takes.
TEST(JobSteps, WholePartTruncatesAndTakesOnlyDecimalText)
{
    const struct {
        const char* text;
        std::optional<std::int64_t> whole;
    } cases[] = {
        { "12", 12 }, { "12.0", 12 }, { "-3.7", -3 }, { "2.99999", 2 }, { "+5", 5 }, { ".5", 0 }, { "7.", 7 },
        { "9223372036854775807", INT64_MAX }, { "9223372036854775808", std::nullopt },
        { "", std::nullopt }, { ".", std::nullopt }, { "1e3", std::nullopt }, { " 1", std::nullopt },
        { "1.2.3", std::nullopt }, { "0x10", std::nullopt }, { "1,5", std::nullopt },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(wholePart(c.text), c.whole);
    }
}

} // namespace
} // namespace tarnvel::print
