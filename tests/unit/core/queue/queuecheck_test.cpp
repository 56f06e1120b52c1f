#include "core/queue/queuecheck.h"

#include "unit/core/login/scriptedtransport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>

namespace {

using namespace tarnvel;

// Records every dispatch; answers with the JobEnd queued for the job's id (Handled otherwise).
// Never acknowledges anything: what the queue does with the result is the test's subject.
struct RecordingRoutines final : PrintRoutines {
    JobEnd myPrintbar(std::int64_t id, const std::string& epid, const std::string& houseid) override
    {
        return record("bar " + std::to_string(id) + " " + epid + " " + houseid, id);
    }
    JobEnd myPrintcalss(std::int64_t id, const std::string& classid) override
    {
        return record("calss " + std::to_string(id) + " " + classid, id);
    }
    JobEnd myPrintNoteh(std::int64_t progid, std::int64_t id, const std::string& idstr, const std::string& noteno) override
    {
        return record("noteh " + std::to_string(progid) + " " + std::to_string(id) + " " + idstr + " " + noteno, id);
    }
    JobEnd myPrintNote(std::int64_t progid, std::int64_t id, const std::string& idstr, const std::string& noteno) override
    {
        return record("note " + std::to_string(progid) + " " + std::to_string(id) + " " + idstr + " " + noteno, id);
    }
    JobEnd record(std::string call, std::int64_t id)
    {
        calls.push_back(std::move(call));
        if (onJob)
            onJob();
        const auto it = ends.find(id);
        return it == ends.end() ? JobEnd::Handled : it->second;
    }

    std::vector<std::string> calls;
    std::map<std::int64_t, JobEnd> ends;
    std::function<void()> onJob;
};

struct RecordingTimer final : QueueTimer {
    void setEnabled(bool enabled) override { switches.push_back(enabled); }
    std::vector<bool> switches;
};

std::string row(std::int64_t id, const std::string& progid)
{
    return R"({"ID":)" + std::to_string(id) + R"(,"PROGID":)" + progid + R"(,"NOTEID":"N)" + std::to_string(id)
        + R"(","NOTENO":"NO)" + std::to_string(id) + R"(","HOUSEID":"H1"})";
}

std::string queuePage(int total, const std::vector<std::string>& rows)
{
    std::string joined;
    for (const auto& r : rows)
        joined += (joined.empty() ? "" : ",") + r;
    return R"({"total":")" + std::to_string(total) + R"(","rows":[)" + joined + "]}";
}

struct QueueRig {
    QueueRig()
        : transport(fakes::testConstants())
        , api(transport, session, fakes::testConstants(), clock)
        , check(QueueCheck::Deps { api, routines, log, clock, sleeper, timer, [this] { return sizeprt; },
              [this] { return stop.load(); } })
    {
        session.pAccid = "77";
        session.pUserid = "5";
        session.pAccesskey = "K";
        session.pPrintidstr = "12";
    }

    // The pages of a queue of `count` label-free standard jobs (1302) that nobody acknowledges.
    void queueOf(int count)
    {
        for (int first = 1; first <= count + 1; first += 10) {
            std::vector<std::string> rows;
            for (int id = first; id < first + 10 && id <= count; ++id)
                rows.push_back(row(id, "1302"));
            transport.answer("backprintlist", queuePage(count, rows));
            if (first > count)
                break;
        }
    }

    fakes::ScriptedTransport transport;
    api::Session session;
    fakes::FixedClock clock;
    api::ApiClient api;
    fakes::RecordingLog log;
    fakes::RecordingSleeper sleeper;
    RecordingTimer timer;
    RecordingRoutines routines;
    bool sizeprt = false;
    std::atomic<bool> stop { false };
    QueueCheck check;
};

const std::string Separator(46, '=');
const std::string StartLine = "开始检查打印队列               26-03-05 09:07:03";

// Catches a wrong page count (a total that is a multiple of ten costs one page more), missing
// pauses, a miscounted or misaligned closing line, the payload members out of order or the port
// id quoted, and a timer left off after the check.
TEST(QueueCheck, PagesCountsAndClosesTheCheck)
{
    struct Case {
        int jobs;
        std::size_t requests;
        std::string closing;
    };
    const Case cases[] = {
        { 0, 1, "本次检查完成(共打印 0张) 26-03-05 09:07:03" },
        { 7, 1, "本次检查完成(共打印 7张) 26-03-05 09:07:03" },
        { 10, 2, "本次检查完成(共打印10张) 26-03-05 09:07:03" },
        { 125, 13, "本次检查完成(共打印125张) 26-03-05 09:07:03" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.jobs);
        QueueRig rig;
        rig.queueOf(c.jobs);
        const CheckReport report = rig.check.Timer1Timer();
        EXPECT_EQ(report.end, CheckEnd::Completed);
        EXPECT_EQ(report.handled, c.jobs);
        ASSERT_EQ(rig.transport.requests.size(), c.requests);
        EXPECT_EQ(rig.transport.requests[0].payload, R"({"quvesh":"20150107","rows":10,"page":1,"prtid":12})");
        EXPECT_EQ(rig.transport.requests.back().payload,
            R"({"quvesh":"20150107","rows":10,"page":)" + std::to_string(c.requests) + R"(,"prtid":12})");
        EXPECT_EQ(rig.sleeper.pauses, std::vector<int>(c.jobs == 0 ? 0 : c.requests, 500));
        EXPECT_EQ(rig.routines.calls.size(), static_cast<std::size_t>(c.jobs));
        EXPECT_EQ(rig.log.lines, (std::vector<std::string> { Separator, StartLine, c.closing }));
        EXPECT_EQ(rig.timer.switches, (std::vector<bool> { false, true }));
    }
}

// Catches a wrong dispatch: labels and shift reports go to their routines whatever the
// size-across box says, and the four retail and payment types never go size-across.
TEST(QueueCheck, DispatchTable)
{
    const std::vector<std::string> rows { row(1, "1015"), row(2, "1208"), row(3, "1201"), row(4, "1210"),
        row(5, "1601"), row(6, "1607"), row(7, "1302"), row(8, "\"1101\"") };
    struct Case {
        bool sizeprt;
        std::vector<std::string> calls;
    };
    const Case cases[] = {
        { false,
            { "bar 1 N1 H1", "calss 2 N2", "note 1201 3 N3 NO3", "note 1210 4 N4 NO4", "note 1601 5 N5 NO5",
                "note 1607 6 N6 NO6", "note 1302 7 N7 NO7", "note 1101 8 N8 NO8" } },
        { true,
            { "bar 1 N1 H1", "calss 2 N2", "note 1201 3 N3 NO3", "note 1210 4 N4 NO4", "note 1601 5 N5 NO5",
                "note 1607 6 N6 NO6", "noteh 1302 7 N7 NO7", "noteh 1101 8 N8 NO8" } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sizeprt);
        QueueRig rig;
        rig.sizeprt = c.sizeprt;
        rig.transport.answer("backprintlist", queuePage(8, rows));
        EXPECT_EQ(rig.check.Timer1Timer().handled, 8);
        EXPECT_EQ(rig.routines.calls, c.calls);
    }
}

// Catches the failure paths: a "syserror" page, an unreachable server, a page that does not read
// and a routine that lost the server end the check without a closing line, and the timer is on
// again afterwards; only the unreachable server is called a network failure.
TEST(QueueCheck, FailuresEndTheCheck)
{
    struct Case {
        const char* name;
        std::string page;
        CheckEnd end;
        std::string line;
        std::size_t dispatched;
    };
    const Case cases[] = {
        { "syserror", R"({"syserror":""})", CheckEnd::InterfaceFailed, "接口调用失败！", 0 },
        { "network down", R"({"syserror1":"Couldn't connect to server"})", CheckEnd::NetworkFailed, "网络异常,请检查...", 0 },
        // A page that came and does not read is no network failure: the line says what is wrong.
        { "not json", "<html>", CheckEnd::NetworkFailed, "打印队列无法读取: backprintlist 的回答不是 JSON 对象", 0 },
        { "total not an integer", R"({"total":"1.0","rows":[]})", CheckEnd::NetworkFailed,
            "打印队列无法读取: 字段 total 不是整数", 0 },
        { "rows missing", R"({"total":"1"})", CheckEnd::NetworkFailed, "打印队列无法读取: 缺少字段 rows", 0 },
        { "routine lost the server", queuePage(3, { row(1, "1302"), row(99, "1302"), row(3, "1302") }),
            CheckEnd::NetworkFailed, "网络异常,请检查...", 2 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QueueRig rig;
        rig.routines.ends[99] = JobEnd::TransportFault;
        rig.transport.answer("backprintlist", c.page);
        const CheckReport report = rig.check.Timer1Timer();
        EXPECT_EQ(report.end, c.end);
        EXPECT_EQ(rig.log.lines, (std::vector<std::string> { Separator, StartLine, c.line }));
        EXPECT_EQ(rig.routines.calls.size(), c.dispatched);
        EXPECT_EQ(rig.timer.switches, (std::vector<bool> { false, true }));
    }
}

// Catches one bad job stopping the port for good: a job whose data or template failed, and a
// queue row that cannot be read (a "PROGID" of 1302.0, a missing "ID"), leave the check going.
TEST(QueueCheck, OneBadJobDoesNotStopTheOthers)
{
    QueueRig rig;
    rig.routines.ends[2] = JobEnd::JobFault;
    rig.transport.answer("backprintlist",
        queuePage(5, { row(1, "1302"), row(2, "1302"), row(3, "1302.0"), R"({"PROGID":"1302","NOTEID":"x","NOTENO":"y"})",
                         row(5, "1101") }));
    const CheckReport report = rig.check.Timer1Timer();
    EXPECT_EQ(report.end, CheckEnd::Completed);
    EXPECT_EQ(rig.routines.calls,
        (std::vector<std::string> { "note 1302 1 N1 NO1", "note 1302 2 N2 NO2", "note 1101 5 N5 NO5" }));
    ASSERT_EQ(rig.log.lines.size(), 5u);
    EXPECT_TRUE(rig.log.lines[2].starts_with("打印任务无效(PROGID) ")) << rig.log.lines[2];
    EXPECT_TRUE(rig.log.lines[3].starts_with("打印任务无效(ID) ")) << rig.log.lines[3];
    EXPECT_EQ(rig.log.lines[4], "本次检查完成(共打印 3张) 26-03-05 09:07:03");
}

// Catches a stop that cuts a job short, starts another job after it, or lets the check switch
// the timer on again behind the stop.
TEST(QueueCheck, StopFinishesTheJobInHandAndStartsNoOther)
{
    QueueRig rig;
    rig.queueOf(25);
    rig.routines.onJob = [&] {
        if (rig.routines.calls.size() == 12)
            rig.stop = true;
    };
    const CheckReport report = rig.check.Timer1Timer();
    EXPECT_EQ(report.end, CheckEnd::Stopped);
    EXPECT_EQ(report.handled, 12);
    EXPECT_EQ(rig.routines.calls.size(), 12u);
    EXPECT_EQ(rig.transport.requests.size(), 2u);
    EXPECT_EQ(rig.timer.switches, std::vector<bool> { false });
    EXPECT_EQ(rig.log.lines.size(), 2u);
}

TEST(QueueCheck, ClosingCountIsRightAlignedInTwoCharacters)
{
    EXPECT_EQ(closingCount(0), " 0");
    EXPECT_EQ(closingCount(9), " 9");
    EXPECT_EQ(closingCount(10), "10");
    EXPECT_EQ(closingCount(125), "125");
}

} // namespace
