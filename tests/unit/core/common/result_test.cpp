#include "core/common/result.h"
#include "core/common/coreerror.h"

#include <gtest/gtest.h>

namespace tarnvel {
namespace {

// Catches a Result that loses the error's location when it is shown to people.
TEST(Result, ErrorTextNamesWhere)
{
    Result<int> r = makeError(CoreError::MissingKey, "required key missing", "NOTENO");
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().text(), "required key missing (NOTENO)");
    EXPECT_EQ(Result<int>(7).valueOr(0), 7);
    EXPECT_EQ(r.valueOr(3), 3);
}

} // namespace
} // namespace tarnvel
