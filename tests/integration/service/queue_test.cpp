#include "core/queue/queuecheck.h"
#include "tests/integration/service/service_support.h"

#include <gtest/gtest.h>

#include <map>

namespace {

using namespace tarnvel;
using namespace tarnvel::servicetest;

// Records each dispatch and acknowledges nothing, so the queue stays as it was queued.
struct RecordingRoutines final : PrintRoutines {
    JobEnd myPrintbar(std::int64_t id, const std::string& epid, const std::string& houseid) override
    {
        calls.push_back("bar " + epid + " " + houseid);
        ids.push_back(id);
        return JobEnd::Handled;
    }
    JobEnd myPrintcalss(std::int64_t id, const std::string& classid) override
    {
        calls.push_back("calss " + classid);
        ids.push_back(id);
        return JobEnd::Handled;
    }
    JobEnd myPrintNoteh(std::int64_t progid, std::int64_t id, const std::string& idstr, const std::string& noteno) override
    {
        calls.push_back("noteh " + std::to_string(progid) + " " + idstr + " " + noteno);
        ids.push_back(id);
        return JobEnd::Handled;
    }
    JobEnd myPrintNote(std::int64_t progid, std::int64_t id, const std::string& idstr, const std::string& noteno) override
    {
        calls.push_back("note " + std::to_string(progid) + " " + idstr + " " + noteno);
        ids.push_back(id);
        return JobEnd::Handled;
    }
    std::vector<std::string> calls;
    std::vector<std::int64_t> ids;
};

struct RecordingTimer final : QueueTimer {
    void setEnabled(bool enabled) override { switches.push_back(enabled); }
    std::vector<bool> switches;
};

struct QueueRig : ClientRig {
    QueueRig()
        : check(QueueCheck::Deps { api, routines, log, clock, sleeper, timer, [this] { return sizeprt; }, {} })
    {
        session = cloud.session();
    }

    std::vector<sandbox::QueuedJob> enqueue(std::int64_t progid, int count)
    {
        std::vector<sandbox::QueuedJob> jobs;
        for (int i = 0; i < count; ++i) {
            auto job = cloud.enqueue(sandbox::JobRequest { .progid = progid });
            EXPECT_TRUE(job.ok()) << job.error().text();
            if (job)
                jobs.push_back(*job);
        }
        return jobs;
    }

    RecordingRoutines routines;
    RecordingTimer timer;
    bool sizeprt = false;
    QueueCheck check;
};

bool isClosingLine(const std::string& line, const std::string& count)
{
    return line.starts_with("本次检查完成(共打印" + count + "张) ") && line.size() == std::string("本次检查完成(共打印张) ").size() + count.size() + 17;
}

// Catches paging against the real server (a total that is a multiple of ten costs a page more),
// the counter over all pages and its alignment, and the queue asked for the selected port only.
TEST(ServiceQueue, ChecksEveryPageAndCountsTheJobs)
{
    struct Case {
        int jobs;
        std::size_t pages;
        std::string count;
    };
    const Case cases[] = { { 0, 1, " 0" }, { 10, 2, "10" }, { 125, 13, "125" } };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.jobs);
        QueueRig rig;
        ASSERT_TRUE(rig.cloud.ok()) << rig.cloud.error();
        const auto queued = rig.enqueue(1302, c.jobs);
        rig.cloud.clearJournal();

        const CheckReport report = rig.check.Timer1Timer();
        EXPECT_EQ(report.end, CheckEnd::Completed);
        EXPECT_EQ(report.handled, c.jobs);
        const auto pages = rig.cloud.journal("backprintlist");
        ASSERT_EQ(pages.size(), c.pages);
        EXPECT_NE(pages[0].payload.find("\"prtid\":" + rig.session.pPrintidstr), std::string::npos) << pages[0].payload;
        ASSERT_EQ(rig.routines.ids.size(), queued.size());
        for (std::size_t i = 0; i < queued.size(); ++i)
            EXPECT_EQ(rig.routines.ids[i], queued[i].id);
        EXPECT_EQ(rig.sleeper.pauses, std::vector<int>(c.jobs == 0 ? 0 : c.pages, 500));
        ASSERT_EQ(rig.log.lines.size(), 3u);
        EXPECT_EQ(rig.log.lines[0], std::string(46, '='));
        EXPECT_TRUE(rig.log.lines[1].starts_with("开始检查打印队列               ")) << rig.log.lines[1];
        EXPECT_TRUE(isClosingLine(rig.log.lines[2], c.count)) << rig.log.lines[2];
        EXPECT_EQ(rig.timer.switches, (std::vector<bool> { false, true }));
    }
}

// Catches a wrong dispatch of real queue rows: labels and shift reports keep their routines
// with "尺码横向打印" on, the retail receipt never goes size-across, the delivery note does.
TEST(ServiceQueue, DispatchTableWithSizeAcrossOnAndOff)
{
    for (const bool sizeprt : { false, true }) {
        SCOPED_TRACE(sizeprt);
        QueueRig rig;
        ASSERT_TRUE(rig.cloud.ok()) << rig.cloud.error();
        rig.sizeprt = sizeprt;
        std::map<std::int64_t, sandbox::QueuedJob> jobs;
        for (const std::int64_t progid : { 1015, 1208, 1201, 1302 })
            jobs[progid] = rig.enqueue(progid, 1).at(0);

        EXPECT_EQ(rig.check.Timer1Timer().handled, 4);
        const auto& bar = jobs[1015];
        const auto& shift = jobs[1208];
        const auto& retail = jobs[1201];
        const auto& delivery = jobs[1302];
        const std::vector<std::string> expected {
            "bar " + bar.noteid + " " + bar.houseid,
            "calss " + shift.noteid,
            "note 1201 " + retail.noteid + " " + retail.noteno,
            std::string(sizeprt ? "noteh" : "note") + " 1302 " + delivery.noteid + " " + delivery.noteno,
        };
        EXPECT_EQ(rig.routines.calls, expected);
    }
}

// Catches the failure paths against the real server: a dropped connection ends the check after
// its two opening lines, a "syserror" page with its own line; a row whose "PROGID" is 1302.0
// or whose "ID" is no whole number is reported and skipped while the jobs behind it still print.
TEST(ServiceQueue, NetworkDownSyserrorAndABadRow)
{
    struct Case {
        const char* name;
        sandbox::FaultKind kind;
        std::string member;
        std::optional<nlohmann::json> value;
        CheckEnd end;
        std::string line;
        int handled;
    };
    const Case cases[] = {
        { "network down", sandbox::FaultKind::Drop, "", std::nullopt, CheckEnd::NetworkFailed, "网络异常,请检查...", 0 },
        { "syserror", sandbox::FaultKind::Syserror, "", std::nullopt, CheckEnd::InterfaceFailed, "接口调用失败！", 0 },
        { "PROGID 1302.0", sandbox::FaultKind::WrongType, "PROGID", nlohmann::json(1302.0), CheckEnd::Completed,
            "本次检查完成(共打印 0张) ", 0 },
        // Read as 0, the job printed and the acknowledgement named queue entry 0: the job stayed
        // queued and printed again at every check.
        { "ID not a number", sandbox::FaultKind::WrongType, "ID", nlohmann::json("abc"), CheckEnd::Completed,
            "本次检查完成(共打印 0张) ", 0 },
        { "ID with a fraction", sandbox::FaultKind::WrongType, "ID", nlohmann::json("7.5"), CheckEnd::Completed,
            "本次检查完成(共打印 0张) ", 0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QueueRig rig;
        ASSERT_TRUE(rig.cloud.ok()) << rig.cloud.error();
        rig.enqueue(1302, 3);
        sandbox::Fault fault;
        fault.action = "backprintlist";
        fault.kind = c.kind;
        fault.member = c.member;
        fault.value = c.value;
        rig.cloud.addFault(fault);

        const CheckReport report = rig.check.Timer1Timer();
        EXPECT_EQ(report.end, c.end);
        EXPECT_EQ(report.handled, c.handled);
        ASSERT_GE(rig.log.lines.size(), 3u);
        EXPECT_EQ(rig.log.lines[0], std::string(46, '='));
        EXPECT_TRUE(rig.log.lines.back().starts_with(c.line)) << rig.log.lines.back();
        EXPECT_EQ(rig.timer.switches, (std::vector<bool> { false, true }));
        if (c.end == CheckEnd::Completed) {
            // every row carried the bad member: each is reported on a line of its own, none dispatched
            ASSERT_EQ(rig.log.lines.size(), 6u);
            EXPECT_TRUE(rig.log.lines[2].starts_with("打印任务无效(" + c.member + ") ")) << rig.log.lines[2];
            EXPECT_TRUE(rig.routines.calls.empty());
        } else {
            EXPECT_EQ(rig.log.lines.size(), 3u);
        }
    }
}

} // namespace
