/*
 * Runs a label job and a shift report job against the sandbox cloud and compares the log, the
 * requests sent, the tables given to the output and the state of the queue with what is expected.
 * Each test begins with queue, so that job describes the work in hand, then arranges faults and
 * options, and only then calls the print method. Expected values come mostly from the sandbox's
 * own answer, fetched before the run, so the checks follow its data instead of fixed totals. The
 * failure tests run tables of cases through the same steps, separating a job that ended as handled
 * from one that was also acknowledged.
 */
#include "tests/integration/print/print_support.h"

#include "core/labels/labelprinter.h"

#include <gtest/gtest.h>

#include <cmath>

namespace tarnvel::testsupport {
namespace {

    using sandbox::Fault;
    using sandbox::FaultKind;
    using Json = nlohmann::json;

    // Order matters here: the list is compared as a whole with the fields of the printed table, so
    // a field moved, renamed or given another width fails the label test.
    const std::string LabelFields = "条码:t30 条码ID:t40 商品名称:t100 商品编码:t20 国标条码:t20 计量单位:t10 品牌:t40 "
                                    "类型:t40 大类:t40 规格:t40 执行标准:t100 洗涤说明:t100 面料成份:t100 里料成份:t100 "
                                    "配料成份:t100 毛料成份:t100 填充物:t100 厂家编码:t30 等级:t60 检验员:t40 设计师:t40 "
                                    "颜色:t30 颜色备注:t40 色码:t10 尺码:t40 吊牌价:n 零售价:n 批发价:n 打包价:n 售价一:n "
                                    "售价二:n 售价三:n 条码说明:t100 备注:t60 货位:t20 区位:t20 上市日期:t10 上货日期:t10 "
                                    "商品图片:b";

    // Lets a case table build its fault inline. Member and value stay empty for faults that hit
    // the whole call, such as a dropped connection; the WrongType cases name the member to replace
    // and its new value. Settings not passed here, such as calls, keep their defaults.
    Fault fault(std::string action, FaultKind kind, std::string member = {}, std::optional<Json> value = {})
    {
        Fault f;
        f.action = std::move(action);
        f.kind = kind;
        f.member = std::move(member);
        f.value = std::move(value);
        return f;
    }

    // Adds an independent reading of the label list and of the copy rule, from which the label
    // test works out how many records the job should print.
    class SpecialJobs : public PrintJobTest {
    protected:
        // Every label row of the job in the order `sortfs` asks for, page by page.
        std::vector<Json> labelRows(int sortfs)
        {
            std::vector<Json> rows;
            for (int page = 1;; ++page) {
                api::PayloadBuilder payload;
                payload.bare("rows", 10).bare("page", page).bare("houseid", job.houseid).bare("epid", job.noteid).bare(
                    "sortfs", sortfs);
                const Json answer = fetch("warebarprintlist", payload);
                // The total is accepted as a JSON number or as text holding one.
                const std::int64_t total = answer.at("total").is_string() ? std::stoll(answer.at("total").get<std::string>())
                                                                          : answer.at("total").get<std::int64_t>();
                for (const Json& row : listOf(answer, "rows"))
                    rows.push_back(row);
                // Stops only once the page reaches beyond the total. With 19 rows, page 2 ends the
                // loop because 20 > 19; with 20 rows, 20 > 20 is false and an empty page 3 is
                // still requested. The page count expected from the job follows the same rule.
                if (total == 0 || page * 10 > total)
                    return rows;
            }
        }
        // Truncates toward zero and then clamps at zero: "2.9" gives 2, while 0 and -1 both give
        // 0. Text that does not start with a number makes stod throw.
        static std::int64_t copies(const Json& row)
        {
            const Json& amount = row.at("AMOUNT");
            const double value = amount.is_string() ? std::stod(amount.get<std::string>()) : amount.get<double>();
            return std::max<std::int64_t>(0, static_cast<std::int64_t>(std::trunc(value)));
        }
    };

    // One record per label copy, the label fields in order, the pages without idbj unless asked,
    // the job acknowledged; a copy count with a fraction truncates, none or fewer adds nothing.
    TEST_F(SpecialJobs, LabelsOneRecordPerCopy)
    {
        // The rows are read before the fault is added, so they are the sandbox's unchanged list;
        // the edits below touch only this local copy.
        queue(1015);
        std::vector<Json> rows = labelRows(2);
        ASSERT_GE(rows.size(), 4u) << "the sandbox's first label list is long enough for the copy cases";
        // Covers a plain number, a fraction sent as text, zero and a negative count. Together
        // these four rows add 3 + 2 + 0 + 0 = 5 labels to the expected sum.
        const std::vector<Json> counts { 3, "2.9", 0, -1 };
        for (std::size_t i = 0; i < counts.size(); ++i)
            rows[i]["AMOUNT"] = counts[i];
        // The two texts differ only in the space after the tag. The job turns the tag with its
        // space into a carriage return and leaves the tag without one as it is.
        rows[0]["USERITEM1"] = "棉<br/> 涤纶";
        rows[0]["USERITEM2"] = "棉<br/>涤纶";
        std::int64_t expected = 0;
        for (const Json& row : rows)
            expected += copies(row);
        // Page one of the job comes back with the changed rows.
        Fault first = fault("warebarprintlist", FaultKind::WrongType, "rows",
            Json(std::vector<Json>(rows.begin(), rows.begin() + static_cast<long>(std::min<std::size_t>(10, rows.size())))));
        // One use is enough, since only page one was altered. On a longer list, a repeated fault
        // would return the first ten rows again for later pages and spoil the expected sum.
        first.calls = 1;
        h.cloud.addFault(first);

        // Must equal the argument given to labelRows, or the edited rows would not be the ones the
        // job meets on page one.
        h.options.sortfs = 2;
        // The note id is passed with ".0" appended, yet the log line and the payload below must
        // show it without that ending.
        EXPECT_EQ(h.jobs.myPrintbar(job.id, job.noteid + ".0", job.houseid), JobEnd::Handled);
        EXPECT_EQ(h.log.lines, std::vector<std::string> { "正在打印 商品条码 " + job.noteid + " ... ok" });
        EXPECT_FALSE(stillQueued());
        const auto pages = h.payloads("warebarprintlist");
        // Whole division plus one matches the paging rule: 20 rows need three requests and 19 need
        // two.
        ASSERT_EQ(pages.size(), rows.size() / 10 + 1);
        EXPECT_EQ(pages.front(), "{\"quvesh\":\"20150107\",\"rows\":10,\"page\":1,\"houseid\":" + job.houseid
                + ",\"epid\":" + job.noteid + ",\"sortfs\":2}");
        ASSERT_EQ(h.output.shown.size(), 1u);
        const MemTable& m = h.output.shown.front().tables.Tablem;
        EXPECT_EQ(m.fields(), fieldDefs(LabelFields));
        EXPECT_EQ(m.recordCount(), static_cast<std::size_t>(expected));
        // Records 0 to 2 are the three copies of the first row, so each must carry the converted
        // text.
        for (std::size_t r = 0; r < 3; ++r)
            EXPECT_EQ(*valueOf(m, r, "面料成份"), FieldValue(std::string("棉\r涤纶")));
        EXPECT_EQ(*valueOf(m, 0, "里料成份"), FieldValue(std::string("棉<br/>涤纶")));
        EXPECT_NE(*valueOf(m, 2, "条码"), *valueOf(m, 3, "条码")) << "the fourth label is the second row's";
        EXPECT_TRUE(isNull(valueOf(m, 0, "颜色备注")));

        // The second run needs a newly queued job, because the first was acknowledged. Every
        // payload is then checked for idbj standing directly before sortfs.
        queue(1015);
        h.options.barid = true;
        EXPECT_EQ(h.jobs.myPrintbar(job.id, job.noteid, job.houseid), JobEnd::Handled);
        for (const std::string& p : h.payloads("warebarprintlist"))
            EXPECT_NE(p.find(",\"idbj\":1,\"sortfs\":"), std::string::npos) << p;
    }

    // The label job's failures, including a copy count no real job reaches.
    TEST_F(SpecialJobs, LabelFailures)
    {
        struct Case {
            const char* what;
            std::optional<Fault> fault;
            bool outputFails;
            std::vector<std::string> tail; // after "正在打印 商品条码 <epid> ... "
            bool acknowledged;
            bool printed;
            JobEnd end;
        };
        // Only a successful output acknowledges the job; a total of zero still prints and counts
        // as success. Handled therefore does not imply acknowledged: a syserror or a failed output
        // ends that way with the job still queued.
        const std::vector<Case> cases {
            { "page syserror", fault("warebarprintlist", FaultKind::Syserror), false, { "", "接口调用失败！" }, false,
                false, JobEnd::Handled },
            { "empty list prints", fault("warebarprintlist", FaultKind::WrongType, "total", 0), false, { "ok" }, true,
                true, JobEnd::Handled },
            { "absurd copy count", fault("warebarprintlist", FaultKind::WrongType, "AMOUNT", 1e9), false,
                { std::string(labels::TooManyLabelsWord) }, false, false, JobEnd::JobFault },
            { "copy count not a number", fault("warebarprintlist", FaultKind::WrongType, "AMOUNT", "三"), false,
                { " 数据错误: " }, false, false, JobEnd::JobFault },
            { "output fails", std::nullopt, true, { "err4" }, false, false, JobEnd::Handled },
            { "connection dropped", fault("warebarprintlist", FaultKind::Drop), false, { "" }, false, false,
                JobEnd::TransportFault },
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.what);
            queue(1015);
            if (c.fault)
                h.cloud.addFault(*c.fault);
            h.output.fail = c.outputFails;
            EXPECT_EQ(h.jobs.myPrintbar(job.id, job.noteid, job.houseid), c.end);
            // Stops the test on a wrong line count, which also protects the indexing of the log
            // below.
            ASSERT_EQ(h.log.lines.size(), c.tail.size());
            const std::string line = "正在打印 商品条码 " + job.noteid + " ... ";
            // Compares only the beginning of the line, so error detail after the expected words
            // may vary. An empty tail checks just the fixed opening.
            EXPECT_EQ(h.log.lines[0].substr(0, line.size() + c.tail[0].size()), line + c.tail[0]);
            if (c.tail.size() > 1) {
                EXPECT_EQ(h.log.lines[1], c.tail[1]);
            }
            EXPECT_EQ(!stillQueued(), c.acknowledged);
            EXPECT_EQ(h.output.shown.size(), c.printed ? 1u : 0u);
            h.output.fail = false;
        }

        queue(1015);
        // Unlike an id ending in ".0", this one must be rejected before the first request goes
        // out.
        EXPECT_EQ(h.jobs.myPrintbar(job.id, "12a", job.houseid), JobEnd::JobFault);
        EXPECT_TRUE(h.cloud.journal().empty()) << "nothing sent for an employee id that is not a number";
    }

    // The shift report fills all four tables; the cashier is the operator of the session; the
    // shift times keep their dates only.
    TEST_F(SpecialJobs, ShiftReportFillsFourTables)
    {
        queue(1208);
        // Fetches the same shift directly, so the table contents can be compared with the answer
        // they should come from.
        api::PayloadBuilder payload;
        payload.bare("classid", job.noteid);
        const Json answer = fetch("houseworktotalx", payload);

        EXPECT_EQ(h.jobs.myPrintcalss(job.id, job.noteid + ".0"), JobEnd::Handled);
        EXPECT_EQ(h.log.lines, std::vector<std::string> { "正在打印 交班表  ... ok" });
        EXPECT_FALSE(stillQueued());
        EXPECT_EQ(h.payloads("houseworktotalx"),
            std::vector<std::string> { "{\"quvesh\":\"20150107\",\"classid\":" + job.noteid + "}" });
        ASSERT_EQ(h.output.shown.size(), 1u);
        const ReportTables& t = h.output.shown.front().tables;
        EXPECT_EQ(t.Tableh.fields(),
            fieldDefs("店铺名称:t100 开班时间:d 交班时间:d 上班结存:n 现金收支:n 销售总额:n 费用开支:n 本班余额:n "
                      "损益金额:n 银行存款:n 本班结存:n 备注:t500 收银员:t20"));
        EXPECT_EQ(t.Tablem.fields(), fieldDefs("商品:t100 数量:n 金额:n"));
        EXPECT_EQ(t.tablec.fields(), fieldDefs("结算方式:t100 销售收入:n 费用支出:n 小计:n"));
        EXPECT_EQ(t.tabled.fields(), fieldDefs("项目名称:t100 支出:n 收入:n 小计:n"));
        ASSERT_EQ(t.Tableh.recordCount(), 1u);
        // The cut at 20 matches the width t20 declared for this field above; a longer user name
        // would otherwise fail the comparison.
        EXPECT_EQ(*valueOf(t.Tableh, 0, "收银员"), FieldValue(h.session.pUsername.substr(0, 20)));
        const DateTime opened = std::get<DateTime>(*valueOf(t.Tableh, 0, "开班时间"));
        // A value equal to its own date part has no time of day left.
        EXPECT_EQ(opened, opened.dateOnly());
        EXPECT_TRUE(isNull(valueOf(t.Tableh, 0, "费用开支")));
        const Json sales = listOf(answer, "XSLIST");
        ASSERT_EQ(t.Tablem.recordCount(), sales.size());
        // Rows keep the order of the answer, and the item text is name followed directly by
        // number, with no separator.
        for (std::size_t i = 0; i < sales.size(); ++i)
            EXPECT_EQ(*valueOf(t.Tablem, i, "商品"),
                FieldValue(sales[i].at("WARENAME").get<std::string>() + sales[i].at("WARENO").get<std::string>()));
        EXPECT_EQ(t.tablec.recordCount(), listOf(answer, "PAYCURRLIST").size());
        EXPECT_EQ(t.tabled.recordCount(), listOf(answer, "FYLIST").size());
    }

    TEST_F(SpecialJobs, ShiftReportFailures)
    {
        struct Case {
            const char* what;
            std::optional<Fault> fault;
            bool outputFails;
            std::vector<std::string> log;
            bool acknowledged;
            JobEnd end;
        };
        // This opening carries no note id, so one constant serves all the cases. It ends in a
        // space, and the data error text begins with another, so two are expected there.
        const std::string line = "正在打印 交班表  ... ";
        // A result of 0 ends quietly: nothing follows the opening, the job counts as handled and
        // it stays queued. An empty sales list, in contrast, prints and is acknowledged.
        const std::vector<Case> cases {
            { "syserror", fault("houseworktotalx", FaultKind::Syserror), false, { line, "接口调用失败！" }, false,
                JobEnd::Handled },
            { "unknown shift", fault("houseworktotalx", FaultKind::WrongType, "result", 0), false, { line }, false,
                JobEnd::Handled },
            { "bad shift start", fault("houseworktotalx", FaultKind::WrongType, "MINDATE", "昨天"), false,
                { line + " 数据错误: " }, false, JobEnd::JobFault },
            { "empty lists", fault("houseworktotalx", FaultKind::WrongType, "XSLIST", "[]"), false, { line + "ok" },
                true, JobEnd::Handled },
            { "output fails", std::nullopt, true, { line + "err4" }, false, JobEnd::Handled },
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.what);
            queue(1208);
            if (c.fault)
                h.cloud.addFault(*c.fault);
            // Set on each pass, so a case does not inherit the output state of the one before.
            h.output.fail = c.outputFails;
            EXPECT_EQ(h.jobs.myPrintcalss(job.id, job.noteid), c.end);
            ASSERT_EQ(h.log.lines.size(), c.log.size());
            for (std::size_t i = 0; i < c.log.size(); ++i)
                EXPECT_EQ(h.log.lines[i].substr(0, c.log[i].size()), c.log[i]);
            EXPECT_EQ(!stillQueued(), c.acknowledged);
            h.output.fail = false;
        }
    }

} // namespace
} // namespace tarnvel::testsupport
