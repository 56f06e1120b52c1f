#include "core/print/jobsteps.h"
#include "core/common/coreerror.h"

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

// A raw printer's fault is told in the log with the printer's address, so the operator knows
// which printer to see to; the failure word (err5 for retail, err4 for labels) goes before it.
TEST(JobSteps, RawPrinterFaultsAreToldWithTheAddress)
{
    const struct {
        CoreError code;
        const char* reason;
    } cases[] = {
        { CoreError::PaperOut, " 打印机缺纸 escpos://10.0.0.5" },
        { CoreError::CoverOpen, " 打印机盖未关 escpos://10.0.0.5" },
        { CoreError::PrinterOffline, " 打印机离线 escpos://10.0.0.5" },
        { CoreError::PaperJam, " 打印机卡纸 escpos://10.0.0.5" },
        { CoreError::RibbonOut, " 打印机碳带用完 escpos://10.0.0.5" },
        { CoreError::PrinterFault, " 打印机故障 escpos://10.0.0.5" },
        { CoreError::LinkBroken, " 打印机连接中断 escpos://10.0.0.5" },
        { CoreError::BadPrinterAddress, " 打印机地址无效 escpos://10.0.0.5: bad port" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reason);
        EXPECT_EQ(outputFailureReason(makeError(c.code, "bad port", "escpos://10.0.0.5")), c.reason);
    }
}

} // namespace
} // namespace tarnvel::print
