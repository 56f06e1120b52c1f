#include "core/print/joblog.h"
#include "core/common/coreerror.h"
#include "core/print/jobsteps.h"

#include "tests/support/recordinglog.h"

#include <gtest/gtest.h>

namespace {

using namespace tarnvel;
using print::JobLog;
using testsupport::RecordingLog;

// One job as a routine writes it: the progress line, then the outcome appended.
void run(JobLog& log, std::int64_t id, const std::string& outcome, JobEnd end)
{
    log.beginJob(id);
    log.myShowAndSCROLL("正在打印 NO" + std::to_string(id) + " ... ");
    log.myShowAndSCROLL(outcome, "+");
    log.endJob(end);
}

// Catches a data fault repeated at every check, a fault that changed or a job that finally
// printed going unreported, and other jobs' lines held back or lost.
TEST(JobLog, ADataFaultIsLoggedOncePerJobUntilItChangesOrPrints)
{
    RecordingLog target;
    JobLog log(target);
    const std::string missing = " 数据错误: 缺少字段 REMARK0";

    run(log, 1, missing, JobEnd::JobFault);
    run(log, 2, "ok", JobEnd::Handled);
    run(log, 1, missing, JobEnd::JobFault);
    run(log, 1, missing, JobEnd::JobFault);
    EXPECT_EQ(target.lines, (std::vector<std::string> { "正在打印 NO1 ...  数据错误: 缺少字段 REMARK0", "正在打印 NO2 ... ok" }));

    run(log, 1, " 数据错误: 字段 TOTAL 不是整数", JobEnd::JobFault);
    EXPECT_EQ(target.lines.back(), "正在打印 NO1 ...  数据错误: 字段 TOTAL 不是整数");
    run(log, 1, "ok", JobEnd::Handled);
    EXPECT_EQ(target.lines.back(), "正在打印 NO1 ... ok") << "printed at last: logged";
    run(log, 1, " 数据错误: 字段 TOTAL 不是整数", JobEnd::JobFault);
    EXPECT_EQ(target.lines.size(), 5u) << "a fault after a printout is new again";

    // Other failures (the server refused, the printer failed) are logged every time.
    run(log, 3, "err1 ", JobEnd::Handled);
    run(log, 3, "err1 ", JobEnd::Handled);
    EXPECT_EQ(target.lines.size(), 7u);
    // Lines outside a job pass through.
    log.myShowAndSCROLL("本次检查完成");
    EXPECT_EQ(target.lines.back(), "本次检查完成");
}

TEST(JobLog, FaultsInTheOperatorsWords)
{
    struct Case {
        Error error;
        const char* text;
    };
    const Case cases[] = {
        { makeError(CoreError::MissingKey, "required key missing", "REMARK0"), "缺少字段 REMARK0" },
        { makeError(CoreError::NotInteger, "value is not an integer", "total"), "字段 total 不是整数" },
        { makeError(CoreError::BadDate, "value is not a date", "NOTEDATE"), "字段 NOTEDATE 不是日期" },
        { makeError(CoreError::BadQuantity, "value is not a number", "AMOUNT"), "字段 AMOUNT 不是数字" },
        { makeError(CoreError::NotArray, "value is not a JSON array", "rows"), "字段 rows 不是列表" },
        { makeError({}, "no such field", ""), "数据无法读取 (no such field)" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(print::faultText(c.error), c.text);
    }
}

} // namespace
