#include "engine/model/reportfile.h"

#include <gtest/gtest.h>

#include <string>

using namespace tarnvel;

namespace {

std::string withCopies(const std::string& copies)
{
    return R"({"format": "tarnvel-report", "version": 1, "page": {"paper": "Custom", "width": 40.0,
        "height": 60.0, "copies": )"
        + copies + "}}";
}

} // namespace

// A whole number beyond what the template holds used to wrap silently (4294967298 copies loaded
// as 2, which passed the copies check); it is refused with the key named.
TEST(ReportFileNumbers, WholeNumbersOutOfRangeAreRefused)
{
    for (const char* copies : { "4294967298", "-2147483649", "18446744073709551615", "2.5" }) {
        SCOPED_TRACE(copies);
        const auto report = engine::parseReport(withCopies(copies));
        ASSERT_FALSE(report.ok());
        EXPECT_NE(report.error().text().find("copies"), std::string::npos) << report.error().text();
    }
    const auto report = engine::parseReport(withCopies("999"));
    ASSERT_TRUE(report.ok()) << report.error().text();
    EXPECT_EQ(report->page.copies, 999);
}
