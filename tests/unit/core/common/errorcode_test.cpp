#include "core/common/coreerror.h"
#include "core/common/errorcode.h"
#include "core/common/result.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <type_traits>

namespace tarnvel {
namespace {

// A code is named by its enumerator; text is no code, so a misspelt one cannot compile.
static_assert(!std::is_constructible_v<ErrorCode, const char*>);
static_assert(!std::is_constructible_v<ErrorCode, std::string>);
static_assert(!std::is_constructible_v<ErrorCode, int>);

enum class OtherLayer { MissingKey };

constexpr std::string_view errorSpelling(OtherLayer) { return "missing-key"; }

// Catches two codes taken for one because they are spelt alike, and a code that loses its
// catalogue on its way through the layers.
TEST(ErrorCode, EqualOnlyAsTheSameEnumeratorOfTheSameCatalogue)
{
    const ErrorCode core = CoreError::MissingKey;
    const ErrorCode other = OtherLayer::MissingKey;
    EXPECT_EQ(core.spelling(), other.spelling());
    EXPECT_NE(core, other);
    EXPECT_EQ(core, CoreError::MissingKey);
    EXPECT_NE(core, CoreError::NotInteger);
    EXPECT_EQ(core.as<CoreError>(), CoreError::MissingKey);
    EXPECT_FALSE(other.as<CoreError>().has_value());

    const Error passed = makeError(makeError(CoreError::DiskFull, "full").code, "rewrapped", "x.pdf");
    EXPECT_EQ(passed.code, CoreError::DiskFull);

    const ErrorCode none;
    EXPECT_TRUE(none.empty());
    EXPECT_EQ(none.spelling(), "");
    EXPECT_FALSE(none.as<CoreError>().has_value());
}

// Catches two faults of the core spelt alike (the history could no longer tell them apart), a
// code without a spelling, and a spelling that changed under the print history and its readers.
TEST(ErrorCode, CoreSpellingsAreUniqueAndStable)
{
    std::set<std::string_view> seen;
    for (int i = 0; i <= static_cast<int>(CoreError::DesignSample); ++i) {
        const std::string_view spelling = errorSpelling(static_cast<CoreError>(i));
        SCOPED_TRACE(i);
        EXPECT_FALSE(spelling.empty());
        EXPECT_TRUE(seen.insert(spelling).second) << spelling;
    }
    const struct {
        CoreError code;
        std::string_view spelling;
    } kept[] = {
        { CoreError::MissingKey, "missing-key" },
        { CoreError::NotInteger, "not-integer" },
        { CoreError::PrinterRejects, "printer-rejects" },
        { CoreError::DiskFull, "disk-full" },
        { CoreError::JournalTooLarge, "journal-too-large" },
        { CoreError::MemtableConvert, "memtable.convert" },
    };
    for (const auto& k : kept)
        EXPECT_EQ(errorSpelling(k.code), k.spelling);
}

// Catches words for a user that lose the place they name or keep a dangling space.
TEST(ErrorCode, UserTextsNameWhere)
{
    EXPECT_EQ(dataFaultText(CoreError::MissingKey, "NOTENO"), "缺少字段 NOTENO");
    EXPECT_EQ(dataFaultText(CoreError::NotJson, "getnote"), "getnote 的回答不是 JSON 对象");
    EXPECT_EQ(dataFaultText(CoreError::PrinterMissing, "Counter1"), "");
    EXPECT_EQ(outputFaultText(CoreError::PrinterMissing, "Counter1"), "打印机不存在 Counter1");
    EXPECT_EQ(outputFaultText(CoreError::PrinterMissing), "打印机不存在");
    EXPECT_EQ(outputFaultText(CoreError::MissingKey, "NOTENO"), "");
}

} // namespace
} // namespace tarnvel
