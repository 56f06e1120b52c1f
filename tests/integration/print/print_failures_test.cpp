#include "core/queue/queuecheck.h"

#include "core/common/coreerror.h"
#include "core/print/printeroutages.h"
#include "tests/integration/faults.h"
#include "tests/integration/print/print_support.h"
#include "tests/unit/core/login/scriptedtransport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

namespace tarnvel::testsupport {
namespace {

    using sandbox::Fault;
    using sandbox::FaultKind;
    using Json = nlohmann::json;

    using faults::failing;
    using faults::missing;
    using faults::notJson;
    using faults::replacing;

    // A queued job run through the layout's routine.
    class PrintJobRun : public PrintJobTest {
    protected:
        // Covers document jobs only. Labels and shift reports take other arguments, so the tests
        // call myPrintbar and myPrintcalss directly.
        JobEnd run(bool across)
        {
            return across ? h.jobs.myPrintNoteh(job.progid, job.id, job.noteid, job.noteno)
                           : h.jobs.myPrintNote(job.progid, job.id, job.noteid, job.noteno);
        }

        // The job's header object, to be changed and sent back in place of the server's.
        Json headerObject(bool across)
        {
            const auto* type = print::findDocumentType(across ? print::Layout::SizeAcross : print::Layout::Standard,
                job.progid);
            api::PayloadBuilder payload;
            payload.str("noteno", job.noteno).bare("id", job.noteid);
            if (type->showbalcurr)
                payload.bare("showbalcurr", 1);
            payload.str("fieldlist", type->fieldlist);
            return listOf(fetch(type->headerAction, payload), "rows").at(0);
        }
        void sendHeader(bool across, const Json& header)
        {
            const auto* type = print::findDocumentType(across ? print::Layout::SizeAcross : print::Layout::Standard,
                job.progid);
            h.cloud.addFault(replacing(type->headerAction, "rows", Json::array({ header })));
        }

        // Looks at the latest print. It needs at least one, since back() on an empty container is
        // undefined.
        const MemTable& printedHeader() const { return h.output.shown.back().tables.Tableh; }

        // A field that is absent, null or a number gives "<not text>", so a comparison fails with
        // a readable value and std::get cannot throw. An empty text is returned as "" and stays
        // distinct from a null field.
        std::string headerText(std::string_view field) const
        {
            const FieldValue* v = valueOf(printedHeader(), 0, field);
            return v && std::holds_alternative<std::string>(*v) ? std::get<std::string>(*v) : "<not text>";
        }
        // Counts a field as a number only when it holds a double. Anything else, including amounts
        // stored as text, gives -999999, which no test expects as an amount.
        double headerNumber(std::string_view field) const
        {
            const FieldValue* v = valueOf(printedHeader(), 0, field);
            return v && std::holds_alternative<double>(*v) ? std::get<double>(*v) : -999999;
        }
    };

    // Filled by position in the case table, so the order of the fields matters. The two output
    // fields come last with defaults, which lets the cases about requests and data leave them out.
    struct FailureCase {
        const char* what;
        std::int64_t progid;
        bool across;
        std::vector<Fault> faults;
        std::vector<std::string> log; // "{N}" is the document number; a trailing "*" matches any rest
        // Compared with the queue after the run: true means the job must have left it. It is
        // separate from end, because a job can end as Handled and still be queued.
        bool acknowledged;
        JobEnd end;
        // Two ways to make the output fail: this flag alone gives the bare error word, while
        // outputError supplies an error whose text and path show up in the log line.
        bool outputFails = false;
        std::optional<Error> outputError = std::nullopt;
    };

    // Takes expected by value because the placeholders are filled in place. An ASSERT here leaves
    // only this function, so the caller's later checks still run.
    void expectLog(const std::vector<std::string>& actual, std::vector<std::string> expected, const std::string& noteno)
    {
        // The sizes must match before the loop, which indexes actual with the positions of
        // expected.
        ASSERT_EQ(actual.size(), expected.size()) << ::testing::PrintToString(actual);
        for (std::size_t i = 0; i < expected.size(); ++i) {
            std::string& e = expected[i];
            // Searches from the start again after each replacement, so several placeholders in one
            // line are filled. This ends only as long as noteno does not itself contain "{N}".
            for (std::size_t at; (at = e.find("{N}")) != std::string::npos;)
                e.replace(at, 3, noteno);
            // Drops the star and compares that many leading bytes. For " 数据错误: *" the words up to
            // the blank after the colon must match and the rest is free. If the actual line is
            // shorter, substr returns what there is and the comparison fails without throwing.
            if (!e.empty() && e.back() == '*') {
                EXPECT_EQ(actual[i].substr(0, e.size() - 1), e.substr(0, e.size() - 1)) << actual[i];
            } else {
                EXPECT_EQ(actual[i], e);
            }
        }
    }

    // Each failure of a job's requests, data or output: the words an operator reads, whether the
    // server was told (the job leaves the queue only then), that nothing was printed, and
    // whether the queue check goes on.
    TEST_F(PrintJobRun, FailuresEndTheJobWithTheirWord)
    {
        const std::string line = "正在打印 {N} ... ";
        const std::vector<FailureCase> cases {
            { "header syserror", 1302, false, { failing("getwareouthbyidx") }, { line + "err1 " }, false,
                JobEnd::Handled },
            { "header syserror empty", 1607, false, { failing("getincomecurrbyidx", FaultKind::SyserrorEmpty) },
                { line + "err1 " }, false, JobEnd::Handled },
            { "header syserror null", 1501, true, { failing("gettempcheckhbyidx", FaultKind::SyserrorNull) },
                { line + "err1 " }, false, JobEnd::Handled },
            { "document gone", 1402, false, { replacing("getallotouthbyidx", "total", 0) }, { line + " no find " }, true,
                JobEnd::Handled },
            { "print settings syserror", 1302, false, { failing("getprintcsx") }, { line + "err1.1 " }, false,
                JobEnd::Handled },
            { "print settings refused", 1309, false, { replacing("getprintcsx", "result", "0") }, { line + "err1.2 " },
                false, JobEnd::Handled },
            { "print settings refused across", 1309, true, { replacing("getprintcsx", "result", 0) },
                { line + "err1.2 " }, false, JobEnd::Handled },
            { "account summary syserror", 1302, false, { failing("getwareoutpayex") }, { line + "err2 " }, false,
                JobEnd::Handled },
            { "return summary syserror", 1303, true, { failing("getrefundoutpayex") }, { line + "err2 " }, false,
                JobEnd::Handled },
            { "purchase payments syserror", 1102, false, { failing("getwareinpayx") }, { line + "err2 " }, false,
                JobEnd::Handled },
            { "balance after syserror", 1103, false, { failing("getpaybalnotenox") }, { line + "err3" }, false,
                JobEnd::Handled },
            { "balance before syserror", 1101, true, { failing("getpaybaltimex") }, { line + "err3" }, false,
                JobEnd::Handled },
            { "customer balance syserror", 1301, false, { failing("getincomebaltimex") }, { line + "err3" }, false,
                JobEnd::Handled },
            { "retail payments syserror", 1201, false, { failing("getwaresalepayx") }, { line + "err3 " }, false,
                JobEnd::Handled },
            { "detail page syserror", 1402, false, { failing("loadprintnotenox") }, { line, "接口调用失败！" }, false,
                JobEnd::Handled },
            { "size-across page syserror", 1302, true, { failing("loadprintnotenoh") }, { line, "接口调用失败！" },
                false, JobEnd::Handled },
            { "retail detail page syserror", 1210, false, { failing("loadprintnotenox") }, { line + "err4" }, false,
                JobEnd::Handled },
            { "missing header key", 1308, false, { missing("getrefundaskhbyidx", "NOTEDATE") },
                { line + " 数据错误: *" }, false, JobEnd::JobFault },
            { "unparsable date", 1301, true, { replacing("getcustorderhbyidx", "NOTEDATE", "2017-13-45 10:00:00") },
                { line + " 数据错误: *" }, false, JobEnd::JobFault },
            { "row without remark", 1302, false, { missing("loadprintnotenox", "REMARK0") },
                { line + " 数据错误: *" }, false, JobEnd::JobFault },
            { "mall row without remark prints", 1210, false, { missing("loadprintnotenox", "REMARK0") },
                { line + "ok" }, true, JobEnd::Handled },
            { "transfer row without retail price", 1402, false, { missing("loadprintnotenox", "RETAILSALE") },
                { line + " 数据错误: *" }, false, JobEnd::JobFault },
            { "bad quantity text", 1102, true, { replacing("loadprintnotenoh", "AMOUNT1", "abc") },
                { line + " 数据错误: *" }, false, JobEnd::JobFault },
            { "null quantity word", 1102, true, { replacing("loadprintnotenoh", "AMOUNT2", "null") },
                { line + " 数据错误: *" }, false, JobEnd::JobFault },
            { "missing size slot", 1308, true, { missing("loadprintnotenoh", "SIZE15") }, { line + " 数据错误: *" },
                false, JobEnd::JobFault },
            { "payment without code", 1302, false, { missing("getwareoutpayex", "PAYNO") },
                { line + " 数据错误: *" }, false, JobEnd::JobFault },
            { "output fails", 1302, false, {}, { line + "err4" }, false, JobEnd::Handled, true },
            { "retail output fails", 1201, false, {}, { line + "err5" }, false, JobEnd::Handled, true },
            { "size-across output fails", 1303, true, {}, { line + "err4" }, false, JobEnd::Handled, true },
            { "connection dropped", 1302, false, { failing("loadprintnotenox", FaultKind::Drop) }, { line }, false,
                JobEnd::TransportFault },
            // Only a transfer that failed is the network's; an answer that does not read is this
            // document's, and the jobs behind it still print.
            { "not json", 1101, false, { failing("getprovorderhbyidx", FaultKind::NotJson) },
                { line + " 数据错误: getprovorderhbyidx 的回答不是 JSON 对象" }, false, JobEnd::JobFault },
            { "answer cut off", 1302, false, { notJson("loadprintnotenox", R"({"total":3,"rows":[{"NOTENO":"X)") },
                { line + " 数据错误: loadprintnotenox 的回答不是 JSON 对象" }, false, JobEnd::JobFault },
            { "object where a text belongs", 1302, false,
                { replacing("loadprintnotenox", "REMARK0", Json { { "wrong", "type" } }) },
                { line + " 数据错误: 字段 REMARK0 不是文字" }, false, JobEnd::JobFault },
            { "array where an amount belongs", 1302, false, { replacing("getwareouthbyidx", "TOTALCURR", Json::array()) },
                { line + " 数据错误: 字段 TOTALCURR 不是数字" }, false, JobEnd::JobFault },
            { "detail total beyond any document", 1302, false,
                { replacing("loadprintnotenox", "total", std::int64_t { 1 } << 62) },
                { line + " 数据错误: 字段 total 超出上限 100000" }, false, JobEnd::JobFault },
            { "label total beyond any job", 1015, false, { replacing("warebarprintlist", "total", 9223372036854775807LL) },
                { "正在打印 商品条码 {E} ... " + std::string(" 数据错误: 字段 total 超出上限 100000") }, false,
                JobEnd::JobFault },
            { "disk full", 1302, false, {}, { line + "err4 磁盘空间不足 /pdf/0001-prt_1302-job1.pdf" }, false,
                JobEnd::Handled, false,
                makeError(CoreError::DiskFull, "no space left", "/pdf/0001-prt_1302-job1.pdf") },
            { "acknowledgement refused", 1501, false, { failing("overbackprint") }, { line + "ok 回执失败" }, false,
                JobEnd::Handled },
            { "acknowledgement lost", 1210, false, { failing("overbackprint", FaultKind::Drop) },
                { line + "ok 回执失败" }, false, JobEnd::Handled },
        };
        for (const FailureCase& c : cases) {
            SCOPED_TRACE(c.what);
            queue(c.progid);
            for (const Fault& f : c.faults)
                h.cloud.addFault(f);
            h.output.fail = c.outputFails;
            h.output.failure = c.outputError;
            if (c.progid == 1015)
                EXPECT_EQ(h.jobs.myPrintbar(job.id, job.noteid, job.houseid), c.end);
            else
                EXPECT_EQ(run(c.across), c.end);
            std::vector<std::string> expected = c.log;
            for (std::string& e : expected) {
                for (std::size_t at; (at = e.find("{E}")) != std::string::npos;)
                    e.replace(at, 3, job.noteid);
            }
            expectLog(h.log.lines, expected, job.noteno);
            EXPECT_EQ(!stillQueued(), c.acknowledged);
            const bool printed = c.log.back().find("ok") != std::string::npos;
            EXPECT_EQ(h.output.shown.size(), printed ? 1u : 0u);
            h.cloud.clearFaults();
        }
    }

    // Every whole number the print routines read from the server, garbled: read as 0 it lost
    // the document (a header total of 0 reads as "gone" and is acknowledged, a detail total of
    // 0 prints the first page only, a label total of 0 prints an empty report). Each must end
    // the job unprinted and unacknowledged, naming the member.
    TEST_F(PrintJobRun, IntegersThatAreNoNumbersFailTheJob)
    {
        enum class Routine { Note, NoteAcross, Labels, Shift };
        struct Case {
            const char* what;
            std::int64_t progid;
            Routine routine;
            Fault fault;
            const char* member;
        };
        const auto row0 = [](Fault f) {
            f.row = 0;
            return f;
        };
        const std::vector<Case> cases {
            { "header total text", 1302, Routine::Note, replacing("getwareouthbyidx", "total", "abc"), "total" },
            { "header total fraction", 1607, Routine::Note, replacing("getincomecurrbyidx", "total", "1.5"), "total" },
            { "header total null", 1402, Routine::NoteAcross, replacing("getallotouthbyidx", "total", nullptr), "total" },
            { "detail total text", 1302, Routine::Note, replacing("loadprintnotenox", "total", "25x"), "total" },
            { "detail total object", 1201, Routine::Note, replacing("loadprintnotenox", "total", Json::object()), "total" },
            { "size-across detail total", 1303, Routine::NoteAcross, replacing("loadprintnotenoh", "total", "many"),
                "total" },
            { "label total", 1015, Routine::Labels, replacing("warebarprintlist", "total", "abc"), "total" },
            { "shift found flag", 1208, Routine::Shift, replacing("houseworktotalx", "result", "yes"), "result" },
            { "special-price flag", 1302, Routine::Note, row0(replacing("loadprintnotenox", "TJTAG", "x")), "TJTAG" },
            { "special-price flag across", 1302, Routine::NoteAcross, row0(replacing("loadprintnotenoh", "TJTAG", "[]")),
                "TJTAG" },
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.what);
            queue(c.progid);
            h.cloud.addFault(c.fault);
            JobEnd end = JobEnd::Handled;
            switch (c.routine) {
            case Routine::Note:
                end = h.jobs.myPrintNote(job.progid, job.id, job.noteid, job.noteno);
                break;
            case Routine::NoteAcross:
                end = h.jobs.myPrintNoteh(job.progid, job.id, job.noteid, job.noteno);
                break;
            case Routine::Labels:
                end = h.jobs.myPrintbar(job.id, job.noteid, job.houseid);
                break;
            case Routine::Shift:
                end = h.jobs.myPrintcalss(job.id, job.noteid);
                break;
            }
            EXPECT_EQ(end, JobEnd::JobFault);
            EXPECT_TRUE(h.output.shown.empty()) << "printed";
            EXPECT_TRUE(stillQueued()) << "acknowledged";
            ASSERT_FALSE(h.log.lines.empty());
            const std::string& last = h.log.lines.back();
            EXPECT_TRUE(last.starts_with("正在打印 ")) << last;
            EXPECT_NE(last.find(c.member), std::string::npos) << last;
            EXPECT_EQ(last.find("ok"), std::string::npos) << last;
            EXPECT_EQ(last.find("no find"), std::string::npos) << last;
            h.cloud.clearFaults();
        }
    }

    // Ignores being switched on and off, so no tick comes by itself and the test decides when a
    // check runs by calling Timer1Timer().
    struct IdleTimer final : QueueTimer {
        void setEnabled(bool) override { }
    };

    // One answer that does not read used to end every check at its job, so that nothing queued
    // behind it ever printed: a document's answer cut off, a name cut inside a Chinese character.
    // A queue row whose number is an object printed "{...}" as the number and was acknowledged.
    // Each now stays with its own job; the check goes on and the others print.
    TEST_F(PrintJobRun, OneBadAnswerHoldsUpNoOtherJob)
    {
        // The faults below pick header calls by their number: one request after another, so
        // that the n-th call is the n-th job's (in flight together, the next job's header goes
        // out beside the job's own and may come first).
        h.options.pipeline = 1;
        queue(1302);
        const sandbox::QueuedJob first = job;
        std::vector<sandbox::QueuedJob> jobs { first };
        for (int i = 0; i < 3; ++i)
            jobs.push_back(*h.cloud.enqueue(jobRequest(1302)));
        // The header answer again, with a Chinese name cut after the first byte of its last character.
        Json header = headerObject(false);
        std::string cut;
        for (auto& [key, value] : header.items()) {
            if (!value.is_string())
                continue;
            const std::string name = value.get<std::string>();
            const auto lead = std::find_if(name.rbegin(), name.rend(), [](char c) { return static_cast<unsigned char>(c) >= 0xE0; });
            if (lead != name.rend()) {
                cut = name.substr(0, static_cast<std::size_t>(name.rend() - lead)); // up to the lead byte
                value = "@CUT@";
                break;
            }
        }
        ASSERT_FALSE(cut.empty()) << "no Chinese text in the header";
        std::string damaged = Json { { "total", 1 }, { "rows", Json::array({ header }) } }.dump();
        damaged.replace(damaged.find("@CUT@"), 5, cut);

        Fault cutOff = notJson("getwareouthbyidx", R"({"total":1,"rows":[{"NOTENO":")");
        cutOff.firstCall = 2;
        cutOff.calls = 1;
        Fault badText = notJson("getwareouthbyidx", damaged);
        badText.firstCall = 3;
        badText.calls = 1;
        Fault objectNumber = replacing("backprintlist", "NOTENO", Json { { "wrong", "type" } });
        objectNumber.row = 3;
        for (const Fault& f : { cutOff, badText, objectNumber })
            h.cloud.addFault(f);

        fakes::RecordingSleeper sleeper;
        IdleTimer timer;
        QueueCheck check(QueueCheck::Deps { h.api, h.jobs, h.log, h.clock, sleeper, timer, [] { return false; }, {} });
        const CheckReport report = check.Timer1Timer();
        EXPECT_EQ(report.end, CheckEnd::Completed) << ::testing::PrintToString(h.log.lines);
        EXPECT_EQ(report.handled, 3);
        EXPECT_EQ(report.unreadable, 1);
        EXPECT_EQ(h.output.shown.size(), 2u);
        const auto lines = h.log.lines;
        const auto has = [&](const std::string& text) {
            return std::count(lines.begin(), lines.end(), text);
        };
        EXPECT_EQ(has("正在打印 " + first.noteno + " ... ok"), 2) << ::testing::PrintToString(lines);
        EXPECT_EQ(has("正在打印 " + first.noteno + " ...  数据错误: getwareouthbyidx 的回答不是 JSON 对象"), 1);
        EXPECT_EQ(has(print::damagedTextLine(first.noteno)), 1) << "told once";
        EXPECT_EQ(std::count_if(lines.begin(), lines.end(), [](const std::string& l) { return l.starts_with("打印任务无效(NOTENO) "); }), 1);
        std::vector<std::int64_t> left;
        for (const auto& q : h.cloud.queue())
            left.push_back(q.id);
        EXPECT_EQ(left, (std::vector<std::int64_t> { jobs[1].id, jobs[3].id }));

        // A queue whose total no queue can have ends the check at once instead of paging for ever.
        h.cloud.clearFaults();
        h.cloud.clearJournal();
        h.log.lines.clear();
        h.cloud.addFault(replacing("backprintlist", "total", 9223372036854775807LL));
        EXPECT_EQ(check.Timer1Timer().end, CheckEnd::NetworkFailed);
        EXPECT_EQ(h.actions(), std::vector<std::string> { "backprintlist" });
        ASSERT_EQ(h.log.lines.size(), 3u);
        EXPECT_EQ(h.log.lines[2], "打印队列的任务总数 9223372036854775807 超出上限 100000，本次检查结束");
    }

    // Catches requests sent for a job that cannot be printed: no template, an unknown type (and
    // its job left out of the log), a document id that is not a number (it would be spliced into
    // the payload), a header without the shop the print settings need.
    TEST_F(PrintJobRun, JobsRefusedBeforeTheirRequests)
    {
        queue(1302);
        std::filesystem::remove(h.folder / "prt_1302.fr5");
        EXPECT_EQ(run(false), JobEnd::Handled);
        EXPECT_EQ(h.log.lines,
            std::vector<std::string> { "报表格式 " + (h.folder / "prt_1302.fr5").string() + " 文件未找到！" });
        EXPECT_TRUE(h.cloud.journal().empty());
        EXPECT_TRUE(stillQueued());

        queue(1302);
        EXPECT_EQ(h.jobs.myPrintNote(-1201, job.id, job.noteid, job.noteno), JobEnd::JobFault);
        EXPECT_EQ(h.jobs.myPrintNoteh(1201, job.id, job.noteid, job.noteno), JobEnd::JobFault);
        EXPECT_EQ(h.log.lines,
            (std::vector<std::string> { "正在打印 " + job.noteno + " ... 单据类型 -1201 未知，未打印",
                "正在打印 " + job.noteno + " ... 单据类型 1201 不能尺码横向打印，未打印" }));
        EXPECT_TRUE(h.cloud.journal().empty());
        EXPECT_TRUE(stillQueued());
        h.log.lines.clear();

        queue(1402);
        EXPECT_EQ(h.jobs.myPrintNote(1402, job.id, job.noteid + ",\"id\":1", job.noteno), JobEnd::JobFault);
        EXPECT_TRUE(h.cloud.journal().empty());
        ASSERT_EQ(h.log.lines.size(), 1u);
        EXPECT_NE(h.log.lines[0].find(" 数据错误: "), std::string::npos);

        // One after another, a header that does not read is the only request; in flight
        // together, the requests that went out beside it are reads, and nothing else follows.
        h.options.pipeline = 1;
        queue(1201);
        h.cloud.addFault(missing("getwaresalehbyidx", "HOUSEID"));
        EXPECT_EQ(run(false), JobEnd::JobFault);
        EXPECT_EQ(h.actions(), std::vector<std::string> { "getwaresalehbyidx" });
        h.options.pipeline = DefaultPipeline;
        queue(1201);
        h.cloud.addFault(missing("getwaresalehbyidx", "HOUSEID"));
        EXPECT_EQ(run(false), JobEnd::JobFault);
        // (Those cut off when the job ended may not have reached the server.)
        const auto actions = h.actions();
        ASSERT_FALSE(actions.empty());
        EXPECT_EQ(std::count(actions.begin(), actions.end(), "getwaresalehbyidx"), 1);
        for (const std::string& action : actions)
            EXPECT_TRUE(action == "getwaresalehbyidx" || action == "getwaresalepayx" || action == "loadprintnotenox")
                << action;
        EXPECT_TRUE(stillQueued());
    }

    // The purchase receipt's worked example: allowance apart, payments listed and summed, the
    // balance before the receipt worked back from the one after it.
    TEST_F(PrintJobRun, PurchaseReceiptBalances)
    {
        for (const bool across : { false, true }) {
            SCOPED_TRACE(across ? "size-across" : "standard");
            queue(1102);
            h.cloud.addFault(replacing("getwareinhbyidx", "CHECKCURR", 500));
            h.cloud.addFault(replacing("getwareinpayx", "rows",
                Json::parse(R"([{"PAYNO":"*","PAYNAME":"折让","CURR":20},{"PAYNO":"01","PAYNAME":"cash","CURR":300},)"
                            R"({"PAYNO":"02","PAYNAME":"bank","CURR":100.5}])")));
            h.cloud.addFault(replacing("getpaybalnotenox", "CURR", 1200));
            ASSERT_EQ(run(across), JobEnd::Handled);
            ASSERT_EQ(h.output.shown.size(), 1u);
            EXPECT_EQ(headerNumber("折让金额"), 20);
            EXPECT_EQ(headerText("结算方式"), "cash:300,bank:100.5");
            EXPECT_EQ(headerNumber("付款金额"), 400.5);
            EXPECT_EQ(headerNumber("挂账金额"), 99.5);
            EXPECT_EQ(headerNumber("累计欠款"), 1200);
            EXPECT_EQ(headerNumber("上次欠款"), 1100.5);
        }

        // Without payments: no allowance, nothing paid, everything on account.
        queue(1102);
        h.cloud.addFault(replacing("getwareinhbyidx", "CHECKCURR", 1260));
        h.cloud.addFault(replacing("getwareinpayx", "rows", "[]"));
        h.cloud.addFault(replacing("getpaybalnotenox", "CURR", "3000.123456"));
        ASSERT_EQ(run(false), JobEnd::Handled);
        EXPECT_TRUE(isNull(valueOf(printedHeader(), 0, "折让金额")));
        EXPECT_EQ(headerText("结算方式"), "");
        EXPECT_EQ(headerNumber("付款金额"), 0);
        EXPECT_EQ(headerNumber("挂账金额"), 1260);
        // Amounts keep four decimals, read from text as well as from numbers.
        EXPECT_DOUBLE_EQ(headerNumber("累计欠款"), 3000.1235);
        EXPECT_DOUBLE_EQ(headerNumber("上次欠款"), 1740.1235);
    }

    // Wholesale payment texts: the delivery note shows amounts as the server wrote them, the
    // return note reversed as shortest decimals; the allowance never appears.
    TEST_F(PrintJobRun, WholesalePaymentTexts)
    {
        const Json payments = Json::parse(R"([{"PAYNO":"01","PAYNAME":"A","CURR":100},)"
                                          R"({"PAYNO":"*","PAYNAME":"折让","CURR":5},)"
                                          R"({"PAYNO":"02","PAYNAME":"B","CURR":"80.50"},)"
                                          R"({"PAYNO":"03","PAYNAME":"现金","CURR":-80},)"
                                          R"({"PAYNO":"04","PAYNAME":"C","CURR":50.5}])");
        const std::vector<std::tuple<std::int64_t, bool, const char*, std::string>> cases {
            { 1302, false, "getwareoutpayex", "A:100,B:80.50,现金:-80,C:50.5" },
            { 1302, true, "getwareoutpayex", "A:100,B:80.50,现金:-80,C:50.5" },
            { 1303, false, "getrefundoutpayex", "A:-100,B:-80.5,现金:80,C:-50.5" },
            { 1303, true, "getrefundoutpayex", "A:-100,B:-80.5,现金:80,C:-50.5" },
        };
        for (const auto& [progid, across, action, text] : cases) {
            SCOPED_TRACE(std::to_string(progid) + (across ? " size-across" : ""));
            queue(progid);
            h.cloud.addFault(replacing(action, "PAYLIST", payments.dump()));
            ASSERT_EQ(run(across), JobEnd::Handled);
            ASSERT_EQ(h.output.shown.size(), 1u);
            EXPECT_EQ(headerText("结算方式"), text);
        }
    }

    // The custom page header and footer: "&nbsp;" a space, "<br/> " with its space one carriage
    // return in the footer only, case-sensitive, no rescanning of replaced text.
    TEST_F(PrintJobRun, CustomPageHeaderAndFooter)
    {
        queue(1201);
        h.cloud.addFault(replacing("getprintcsx", "PRTHEADER", "x&nbsp;y<br/> z&nbsp;&nbsp;"));
        ASSERT_EQ(run(false), JobEnd::Handled);
        EXPECT_EQ(headerText("自定义页眉"), "x y<br/> z  ");

        queue(1302);
        h.cloud.addFault(replacing("getprintcsx", "PRTFOOTER", "a<br/> b<br/>c<BR/> d e&nbsp;<br/> f x<br/>&nbsp;y"));
        ASSERT_EQ(run(false), JobEnd::Handled);
        EXPECT_EQ(headerText("自定义页脚"), "a\rb<br/>c<BR/> d e \rf x<br/> y");

        // An absent key leaves its field null.
        queue(1201);
        h.cloud.addFault(missing("getprintcsx", "PRTHEADER"));
        ASSERT_EQ(run(false), JobEnd::Handled);
        EXPECT_TRUE(isNull(valueOf(printedHeader(), 0, "自定义页眉")));
    }

    // Retail receipts: amounts written as text, the payment list joined without a trailing
    // comma, the mall receipt's own payment text copied, a null member read as empty text.
    TEST_F(PrintJobRun, RetailReceiptTexts)
    {
        queue(1201);
        Json header = headerObject(false);
        header["BALCENT"] = 1250;
        header["BALCURR"] = 12.5;
        header["CENT"] = "0";
        header["MOBILE"] = nullptr;
        header["GUESTNAME"] = "王小明的很长很长的名字啊";
        sendHeader(false, header);
        h.cloud.addFault(replacing("getwaresalepayx", "rows", R"([{"PAYNAME":"A","CURR":100},{"PAYNAME":"B","CURR":50}])"));
        ASSERT_EQ(run(false), JobEnd::Handled);
        EXPECT_EQ(headerText("积分余额"), "1250");
        EXPECT_EQ(headerText("储值余额"), "12.5");
        EXPECT_EQ(headerText("本次积分"), "0");
        EXPECT_EQ(headerText("移动电话"), "");
        EXPECT_EQ(headerText("会员姓名"), "王小明的很长很长的名") << "cut to ten characters";
        EXPECT_EQ(headerText("结算方式"), "A:100,B:50");

        queue(1210);
        h.cloud.addFault(replacing("getshopsalehbyidx", "PAYLIST", "现金:100,银行卡:50,"));
        ASSERT_EQ(run(false), JobEnd::Handled);
        EXPECT_EQ(headerText("结算方式"), "现金:100,银行卡:50,");
        EXPECT_EQ(h.payloads("getprintcsx"), std::vector<std::string> { R"({"quvesh":"20150107","progid":1210})" });
    }

    // Size slots are copied slot by slot: names cut to ten, empty quantities null, 0 kept, a
    // number with a fraction kept; "小计" is the server's line total.
    TEST_F(PrintJobRun, SizeSlotsCopiedAsSent)
    {
        queue(1402);
        api::PayloadBuilder page;
        page.bare("rows", 10).bare("page", 1).str("tablename", "allotoutm").str("noteno", job.noteno).bare("sortfs", 0);
        Json rows = listOf(fetch("loadprintnotenoh", page), "rows");
        ASSERT_FALSE(rows.empty());
        Json& row = rows[0];
        const std::vector<std::pair<std::string, Json>> slots { { "SIZE1", "S" }, { "AMOUNT1", 1 }, { "SIZE2", "M" },
            { "AMOUNT2", "2" }, { "SIZE3", "L" }, { "AMOUNT3", 0 }, { "SIZE4", "XXXXXXXXXXL" }, { "AMOUNT4", 2.5 },
            { "SIZE5", "" }, { "AMOUNT5", "" }, { "AMOUNT6", nullptr }, { "AMOUNT", 5.5 } };
        for (const auto& [member, value] : slots)
            row[member] = value;
        Fault first = replacing("loadprintnotenoh", "rows", rows);
        first.calls = 1;
        h.cloud.addFault(first);
        ASSERT_EQ(run(true), JobEnd::Handled);
        ASSERT_EQ(h.output.shown.size(), 1u);
        const MemTable& m = h.output.shown.back().tables.Tablem;
        ASSERT_GE(m.recordCount(), 1u);
        EXPECT_EQ(*valueOf(m, 0, "尺码1"), FieldValue(std::string("S")));
        EXPECT_EQ(*valueOf(m, 0, "数量1"), FieldValue(1.0));
        EXPECT_EQ(*valueOf(m, 0, "数量2"), FieldValue(2.0));
        EXPECT_EQ(*valueOf(m, 0, "数量3"), FieldValue(0.0));
        EXPECT_EQ(*valueOf(m, 0, "尺码4"), FieldValue(std::string("XXXXXXXXXX")));
        EXPECT_EQ(*valueOf(m, 0, "数量4"), FieldValue(2.5));
        EXPECT_EQ(*valueOf(m, 0, "尺码5"), FieldValue(std::string()));
        EXPECT_TRUE(isNull(valueOf(m, 0, "数量5")));
        EXPECT_TRUE(isNull(valueOf(m, 0, "数量6")));
        EXPECT_EQ(*valueOf(m, 0, "小计"), FieldValue(5.5));
    }

    // The members whose place is easy to get wrong land in their own fields: the two shops of a
    // transfer in opposite roles, the crossed price tiers, the money fields of either party, the
    // mall receipt's per-line shop and salesperson.
    TEST_F(PrintJobRun, MembersLandInTheirFields)
    {
        struct Mapping {
            std::int64_t progid;
            bool across;
            char dataset;
            const char* field;
            const char* member;
        };
        const std::vector<Mapping> cases {
            { 1402, false, 'A', "调出店铺", "HOUSENAME" },
            { 1402, false, 'A', "调入店铺", "TOHOUSENAME" },
            { 1403, false, 'A', "调出店铺", "FROMHOUSENAME" },
            { 1403, false, 'A', "调入店铺", "HOUSENAME" },
            { 1403, true, 'A', "调出店铺", "FROMHOUSENAME" },
            { 1403, true, 'A', "调入店铺", "HOUSENAME" },
            { 1607, false, 'A', "客户", "CUSTNAME" },
            { 1607, false, 'A', "累计欠款", "BALCURR" },
            { 1601, false, 'A', "供应商", "PROVNAME" },
            { 1601, false, 'A', "结算方式", "PAYNAME" },
            { 1302, false, 'A', "收款金额", "ZPAYCURR" },
            { 1303, false, 'A', "退款金额", "ZPAYCURR" },
            { 1302, false, 'A', "销售人", "SALEMANLIST" },
            { 1302, false, 'A', "销售费用", "XSFYLIST" },
            { 1201, false, 'A', "收银", "OPERANT" },
            { 1302, false, 'B', "批发价", "SALE4" },
            { 1302, false, 'B', "打包价", "SALE5" },
            { 1302, false, 'B', "售价1", "SALE1" },
            { 1302, true, 'B', "批发价", "SALE4" },
            { 1302, true, 'B', "小计", "AMOUNT" },
            { 1210, false, 'B', "店铺", "HOUSENAME" },
            { 1210, false, 'B', "销售人", "SALEMANNAME" },
            { 1103, false, 'B', "上市日期", "SSDATE" },
            { 1309, false, 'B', "销售类型", "SALENAME" },
        };
        for (const Mapping& c : cases) {
            SCOPED_TRACE(std::to_string(c.progid) + (c.across ? " size-across " : " ") + c.field);
            queue(c.progid);
            Json object;
            if (c.dataset == 'A') {
                object = headerObject(c.across);
            } else {
                const auto* type = print::findDocumentType(
                    c.across ? print::Layout::SizeAcross : print::Layout::Standard, c.progid);
                api::PayloadBuilder page;
                page.bare("rows", 10).bare("page", 1).str("tablename", type->detailTable).str("noteno", job.noteno);
                if (!c.across || type->sendsHzfs)
                    page.bare("hzfs", 0);
                page.bare("sortfs", 0);
                object = listOf(fetch(c.across ? "loadprintnotenoh" : "loadprintnotenox", page), "rows").at(0);
            }
            ASSERT_TRUE(object.contains(c.member)) << "the sandbox sends " << c.member;
            // A recognisable value, so that a field filled from any other member shows.
            const bool number = !object.at(c.member).is_string();
            object[c.member] = number ? Json(4321.5) : Json("标记值");
            if (c.dataset == 'A') {
                sendHeader(c.across, object);
            } else {
                Fault f = replacing(c.across ? "loadprintnotenoh" : "loadprintnotenox", c.member, object[c.member]);
                f.row = 0;
                h.cloud.addFault(f);
            }
            ASSERT_EQ(run(c.across), JobEnd::Handled);
            ASSERT_EQ(h.output.shown.size(), 1u);
            const ReportTables& t = h.output.shown.back().tables;
            const FieldValue* value = valueOf(c.dataset == 'A' ? t.Tableh : t.Tablem, 0, c.field);
            ASSERT_NE(value, nullptr);
            EXPECT_EQ(*value, number ? FieldValue(4321.5) : FieldValue(std::string("标记值")));
        }
    }

    // The total of the page just read decides whether another page is asked for: a multiple of
    // ten costs one more page, a total of 0 ends at once with an empty detail table.
    TEST_F(PrintJobRun, PagesFollowTheTotal)
    {
        const std::vector<std::pair<int, std::size_t>> cases { { 0, 1 }, { 9, 1 }, { 10, 2 }, { 11, 2 }, { 20, 3 },
            { 25, 3 } };
        for (const bool across : { false, true }) {
            for (const auto& [total, pages] : cases) {
                SCOPED_TRACE(std::to_string(total) + (across ? " size-across" : " standard"));
                queue(1302);
                const char* action = across ? "loadprintnotenoh" : "loadprintnotenox";
                h.cloud.addFault(replacing(action, "total", total));
                ASSERT_EQ(run(across), JobEnd::Handled);
                EXPECT_EQ(h.payloads(action).size(), pages);
                ASSERT_EQ(h.output.shown.size(), 1u);
                if (total == 0) {
                    EXPECT_EQ(h.output.shown.back().tables.Tablem.recordCount(), 0u);
                }
                EXPECT_FALSE(stillQueued());
            }
        }
    }

    // The choices in force when a job starts go with every page; preview instead of print still
    // acknowledges; size-across pages carry hzfs only for the types that aggregate.
    TEST_F(PrintJobRun, OptionsTravelWithThePages)
    {
        queue(1302);
        // Filled by position; the third value, true, is the preview choice checked below. The two
        // leading values differ from the zeros used in the tests' own page requests, so a default
        // sent by mistake would show.
        h.options = PrintOptions { 2, 2, true, false, false };
        ASSERT_EQ(run(false), JobEnd::Handled);
        ASSERT_EQ(h.output.shown.size(), 1u);
        EXPECT_TRUE(h.output.shown.front().preview);
        EXPECT_FALSE(stillQueued());
        // The closing brace in the pattern fixes hzfs and sortfs as the last two members, in that
        // order.
        for (const std::string& p : h.payloads("loadprintnotenox"))
            EXPECT_NE(p.find(R"("hzfs":2,"sortfs":2})"), std::string::npos) << p;

        // The options are not set again, so sortfs must still be 2 for this second job. 1303 is a
        // type that does not aggregate, so hzfs has to be left out altogether and not sent as 0.
        queue(1303);
        ASSERT_EQ(run(true), JobEnd::Handled);
        for (const std::string& p : h.payloads("loadprintnotenoh")) {
            EXPECT_EQ(p.find("hzfs"), std::string::npos) << p;
            EXPECT_NE(p.find(R"("sortfs":2})"), std::string::npos) << p;
        }
    }

    // A printer that is off costs its connect limit once, not once a job and check: the rest of
    // the check holds its jobs without fetching them, each later check tells it in one line
    // until its back-off is over, and then its jobs print, each once.
    TEST_F(PrintJobRun, JobsOfAPrinterNotReachedWaitWithOneLineACheck)
    {
        // One request after another, so that the fetches counted are the jobs' own (in flight
        // together, the second job's first requests go out while the first one prints).
        h.options.pipeline = 1;
        queue(1302);
        for (int i = 0; i < 3; ++i)
            ASSERT_TRUE(h.cloud.enqueue(jobRequest(1302)).ok());
        h.output.printer = "escpos://10.0.0.9?drawer=1";
        h.output.failure = makeError(CoreError::PrinterOffline, "no answer within 3000 ms", h.output.printer);
        print::PrinterOutages::TimePoint now {};
        print::PrinterOutages outages([&] { return now; });
        print::PrintJobs jobs(print::PrinterDeps { h.api, h.tables, h.output, h.log, [this] { return h.options; },
            h.folder.string(), nullptr, nullptr, nullptr, nullptr, nullptr, &outages });
        fakes::RecordingSleeper sleeper;
        IdleTimer timer;
        QueueCheck check(QueueCheck::Deps { h.api, jobs, h.log, h.clock, sleeper, timer, [] { return false; }, {} });
        const auto printing = [&] {
            return std::count_if(h.log.lines.begin(), h.log.lines.end(), [](const std::string& l) { return l.starts_with("正在打印"); });
        };

        check.Timer1Timer();
        EXPECT_EQ(h.output.attempts, 1);
        EXPECT_EQ(printing(), 1) << ::testing::PrintToString(h.log.lines);
        EXPECT_EQ(h.cloud.journal("getwareouthbyidx").size(), 1u) << "held jobs are not fetched";

        h.log.lines.clear();
        now += std::chrono::seconds(1);
        check.Timer1Timer();
        EXPECT_EQ(h.output.attempts, 1);
        EXPECT_EQ(printing(), 0);
        EXPECT_EQ(std::count(h.log.lines.begin(), h.log.lines.end(), print::heldPrinterLine(h.output.printer, 9)), 1)
            << ::testing::PrintToString(h.log.lines);
        EXPECT_EQ(h.cloud.queue().size(), 4u);

        h.output.failure.reset();
        now += std::chrono::seconds(9);
        check.Timer1Timer();
        EXPECT_EQ(h.output.shown.size(), 4u);
        EXPECT_TRUE(h.cloud.queue().empty());
    }

} // namespace
} // namespace tarnvel::testsupport
