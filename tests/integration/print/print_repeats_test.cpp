#include "core/print/printjournal.h"

#include "core/common/coreerror.h"
#include "tests/integration/print/print_support.h"

#include <gtest/gtest.h>

#include <string>

namespace tarnvel::testsupport {
namespace {

    // The print routines with a journal in the program folder, as both programs run them.
    struct JournalRig {
        PrintHarness h;
        print::PrintJournal journal { print::PrintJournal::pathIn(h.folder), h.clock };
        JobTally tally;
        print::PrintJobs jobs { print::PrinterDeps { h.api, h.tables, h.output, h.log, [this] { return h.options; },
            h.folder.string(), &journal, &tally } };
    };

    JobEnd dispatch(print::PrintJobs& jobs, const sandbox::QueuedJob& job)
    {
        if (job.progid == 1015)
            return jobs.myPrintbar(job.id, job.noteid, job.houseid);
        if (job.progid == 1208)
            return jobs.myPrintcalss(job.id, job.noteid);
        return jobs.myPrintNote(job.progid, job.id, job.noteid, job.noteno);
    }

    bool queued(const SandboxFixture& cloud, std::int64_t id)
    {
        for (const auto& q : cloud.queue()) {
            if (q.id == id)
                return true;
        }
        return false;
    }

    // An acknowledgement lost on the way (the sandbox drops the connection and does not carry it
    // out): the server offers the job again, and the program, even after a restart, sends the
    // acknowledgement again instead of a second printout.
    TEST(PrintJournal, ALostAcknowledgementIsSentAgainNotPrintedAgain)
    {
        for (const std::int64_t progid : { 1302, 1015, 1208 }) {
            SCOPED_TRACE(progid);
            JournalRig rig;
            ASSERT_TRUE(rig.h.cloud.ok()) << rig.h.cloud.error();
            const auto job = rig.h.cloud.enqueue(jobRequest(progid));
            ASSERT_TRUE(job.ok());
            sandbox::Fault drop;
            drop.action = "overbackprint";
            drop.kind = sandbox::FaultKind::Drop;
            drop.calls = 1;
            rig.h.cloud.addFault(drop);

            EXPECT_EQ(dispatch(rig.jobs, *job), JobEnd::Handled);
            EXPECT_EQ(rig.h.output.shown.size(), 1u);
            ASSERT_FALSE(rig.h.log.lines.empty());
            EXPECT_TRUE(rig.h.log.lines.back().ends_with("ok 回执失败")) << rig.h.log.lines.back();
            EXPECT_TRUE(queued(rig.h.cloud, job->id)) << "the server never heard of the printout";
            EXPECT_EQ(rig.journal.size(), 1u);

            // The next start of the program: its own journal, read from the file.
            print::PrintJournal journal(print::PrintJournal::pathIn(rig.h.folder), rig.h.clock);
            ASSERT_TRUE(journal.load().ok());
            JobTally tally;
            print::PrintJobs restarted(print::PrinterDeps { rig.h.api, rig.h.tables, rig.h.output, rig.h.log,
                [&rig] { return rig.h.options; }, rig.h.folder.string(), &journal, &tally });
            rig.h.cloud.clearJournal();
            EXPECT_EQ(dispatch(restarted, *job), JobEnd::Handled);

            EXPECT_EQ(rig.h.output.shown.size(), 1u) << "printed twice";
            EXPECT_EQ(rig.h.actions(), std::vector<std::string> { "overbackprint" });
            const std::string number = progid == 1015 || progid == 1208 ? job->noteid : job->noteno;
            EXPECT_TRUE(rig.h.log.lines.back().starts_with("补发回执 " + number + " (已于 "))
                << rig.h.log.lines.back();
            EXPECT_TRUE(rig.h.log.lines.back().ends_with(" 打印) ... ok")) << rig.h.log.lines.back();
            EXPECT_FALSE(queued(rig.h.cloud, job->id));
            EXPECT_EQ(journal.size(), 0u);
            EXPECT_EQ(tally.resent, 1);
            EXPECT_EQ(tally.acknowledged, 1);
        }
    }

    // A program killed during a printout leaves its job as printing. When the job is offered
    // again, the output decides: a printout it completed (the file is there, the spooler has the
    // job) is acknowledged without a second one; one it has no trace of is printed. Entries of
    // another account never acknowledge anything.
    TEST(PrintJournal, AJobLeftAsPrintingIsSettledByTheOutput)
    {
        JournalRig rig;
        ASSERT_TRUE(rig.h.cloud.ok()) << rig.h.cloud.error();
        const print::JournalOwner owner { rig.h.session.pAccid, rig.h.session.httphead };
        const struct {
            const char* what;
            print::JournalOwner owner;
            bool outputDone;
            bool printed;
        } cases[] = {
            { "the printout was completed", owner, true, false },
            { "the printout never came out", owner, false, true },
            { "another account's entry", { "OTHER", owner.host }, true, true },
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(c.what);
            const auto job = rig.h.cloud.enqueue(jobRequest(1302));
            ASSERT_TRUE(job.ok());
            ASSERT_TRUE(rig.journal.recordPrinting(job->id, job->noteno, c.owner).ok());
            rig.h.output.shown.clear();
            rig.h.output.tags.clear();
            rig.h.output.doneTags = c.outputDone ? std::vector<std::string> { outputTag(job->id) } : std::vector<std::string> {};
            EXPECT_EQ(dispatch(rig.jobs, *job), JobEnd::Handled);
            EXPECT_EQ(rig.h.output.shown.size(), c.printed ? 1u : 0u);
            if (c.printed)
                EXPECT_EQ(rig.h.output.tags, std::vector<std::string> { "job" + std::to_string(job->id) });
            else
                EXPECT_TRUE(rig.h.log.lines.back().starts_with("补发回执 " + job->noteno)) << rig.h.log.lines.back();
            EXPECT_FALSE(queued(rig.h.cloud, job->id));
            EXPECT_FALSE(rig.journal.find(job->id, job->noteno, owner).has_value());
        }
    }

    // Catches the silent second printout after a kill between the printer's last byte and the
    // journal's "printed": the job is recorded as sent the moment the last byte is taken; found
    // sent after a restart it prints again only with the repeat mark and the line
    // "可能重复打印 <number>", unless the output shows it complete. A marked copy that fails
    // keeps the job sent, so that the copy after it is marked too.
    TEST(PrintJournal, AJobSentBeforeAKillPrintsAgainOnlyWithTheRepeatMark)
    {
        JournalRig rig;
        ASSERT_TRUE(rig.h.cloud.ok()) << rig.h.cloud.error();
        const print::JournalOwner owner { rig.h.session.pAccid, rig.h.session.httphead };

        // An ordinary job: sent at the last byte, gone once acknowledged, no mark.
        const auto plain = rig.h.cloud.enqueue(jobRequest(1302));
        ASSERT_TRUE(plain.ok());
        std::optional<print::JournalState> atTaken;
        rig.h.output.onTaken = [&] {
            print::PrintJournal onDisk(print::PrintJournal::pathIn(rig.h.folder), rig.h.clock);
            EXPECT_TRUE(onDisk.load().ok());
            if (const auto entry = onDisk.find(plain->id, plain->noteno, owner))
                atTaken = entry->state;
        };
        EXPECT_EQ(dispatch(rig.jobs, *plain), JobEnd::Handled);
        rig.h.output.onTaken = {};
        EXPECT_EQ(atTaken, print::JournalState::Sent) << "not on the disk as sent when the last byte was taken";
        ASSERT_EQ(rig.h.output.shown.size(), 1u);
        EXPECT_EQ(rig.h.output.shown[0].repeatMark, "");
        EXPECT_EQ(rig.journal.size(), 0u);

        const struct {
            const char* what;
            print::JournalState left;
            bool outputDone;
            bool printed;
            bool marked;
        } cases[] = {
            { "sent, no trace of the output", print::JournalState::Sent, false, true, true },
            { "sent, the output has it", print::JournalState::Sent, true, false, false },
            { "printing, no trace of the output", print::JournalState::Printing, false, true, false },
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(c.what);
            const auto job = rig.h.cloud.enqueue(jobRequest(1302));
            ASSERT_TRUE(job.ok());
            ASSERT_TRUE(rig.journal.recordPrinting(job->id, job->noteno, owner).ok());
            if (c.left == print::JournalState::Sent)
                ASSERT_TRUE(rig.journal.recordSent(job->id, job->noteno, owner).ok());
            // The next start of the program reads what the killed one left.
            print::PrintJournal journal(print::PrintJournal::pathIn(rig.h.folder), rig.h.clock);
            ASSERT_TRUE(journal.load().ok());
            JobTally tally;
            print::PrintJobs restarted(print::PrinterDeps { rig.h.api, rig.h.tables, rig.h.output, rig.h.log,
                [&rig] { return rig.h.options; }, rig.h.folder.string(), &journal, &tally });
            rig.h.output.shown.clear();
            rig.h.output.doneTags = c.outputDone ? std::vector<std::string> { outputTag(job->id) } : std::vector<std::string> {};
            rig.h.log.lines.clear();

            EXPECT_EQ(dispatch(restarted, *job), JobEnd::Handled);
            ASSERT_EQ(rig.h.output.shown.size(), c.printed ? 1u : 0u);
            if (c.printed)
                EXPECT_EQ(rig.h.output.shown[0].repeatMark, c.marked ? "重打" : "");
            EXPECT_EQ(rig.h.output.repeatMark, "") << "the mark outlived its job";
            const std::vector<std::string> warned { "可能重复打印 " + job->noteno };
            ASSERT_FALSE(rig.h.log.lines.empty());
            if (c.marked) {
                ASSERT_EQ(rig.h.log.lines.size(), 2u);
                EXPECT_EQ(rig.h.log.lines[0], warned[0]);
                EXPECT_EQ(rig.h.log.lines[1], "正在打印 " + job->noteno + " ... ok");
            } else {
                for (const std::string& line : rig.h.log.lines)
                    EXPECT_EQ(line.find("可能重复打印"), std::string::npos) << line;
            }
            EXPECT_FALSE(queued(rig.h.cloud, job->id));
            EXPECT_EQ(journal.size(), 0u);
            ASSERT_TRUE(rig.journal.load().ok());
        }

        // A marked copy that fails before its last byte, and a first copy that fails after it
        // (the printer's checks after the document): the job is sent, and the copy that follows
        // is marked.
        for (const bool afterTaken : { false, true }) {
            SCOPED_TRACE(afterTaken ? "a first copy failed after the last byte" : "a marked copy failed before it");
            const auto job = rig.h.cloud.enqueue(jobRequest(1302));
            ASSERT_TRUE(job.ok());
            if (!afterTaken)
                ASSERT_TRUE(rig.journal.recordSent(job->id, job->noteno, owner).ok());
            rig.h.output.doneTags.clear();
            rig.h.output.shown.clear();
            rig.h.output.fail = true;
            rig.h.output.failAfterTaken = afterTaken;
            EXPECT_EQ(dispatch(rig.jobs, *job), JobEnd::Handled);
            EXPECT_EQ(rig.journal.find(job->id, job->noteno, owner)->state, print::JournalState::Sent);
            EXPECT_TRUE(queued(rig.h.cloud, job->id));
            rig.h.output.fail = false;
            rig.h.output.failAfterTaken = false;
            EXPECT_EQ(dispatch(rig.jobs, *job), JobEnd::Handled);
            ASSERT_EQ(rig.h.output.shown.size(), 1u);
            EXPECT_EQ(rig.h.output.shown[0].repeatMark, "重打");
            EXPECT_FALSE(queued(rig.h.cloud, job->id));
            EXPECT_EQ(rig.journal.size(), 0u);
        }
    }

    // The journal holds a job only between its printout and the server's answer: an ordinary
    // job leaves nothing behind, and a job whose acknowledgement is lost twice is still not
    // printed a second time.
    TEST(PrintJournal, EntriesLastOnlyUntilTheServerTakesTheAcknowledgement)
    {
        JournalRig rig;
        ASSERT_TRUE(rig.h.cloud.ok()) << rig.h.cloud.error();
        const auto job = rig.h.cloud.enqueue(jobRequest(1201));
        ASSERT_TRUE(job.ok());
        sandbox::Fault drop;
        drop.action = "overbackprint";
        drop.kind = sandbox::FaultKind::Drop;
        drop.calls = 2;
        rig.h.cloud.addFault(drop);

        for (int offer = 1; offer <= 3; ++offer)
            EXPECT_EQ(dispatch(rig.jobs, *job), JobEnd::Handled);
        EXPECT_EQ(rig.h.output.shown.size(), 1u);
        EXPECT_EQ(rig.journal.size(), 0u);
        EXPECT_FALSE(queued(rig.h.cloud, job->id));
        EXPECT_EQ(rig.tally.printed, 1);
        EXPECT_EQ(rig.tally.resent, 2);

        const auto next = rig.h.cloud.enqueue(jobRequest(1302));
        ASSERT_TRUE(next.ok());
        EXPECT_EQ(dispatch(rig.jobs, *next), JobEnd::Handled);
        EXPECT_EQ(rig.h.output.shown.size(), 2u);
        EXPECT_EQ(rig.journal.size(), 0u);
        EXPECT_EQ(rig.tally.acknowledged, 2);
    }

    // A job whose data is at fault is offered at every check: its line is written once in a run,
    // in the operator's words, and again when the job finally prints.
    TEST(PrintJobLog, ADataFaultIsLoggedOncePerRunAndAgainWhenTheJobPrints)
    {
        JournalRig rig;
        ASSERT_TRUE(rig.h.cloud.ok()) << rig.h.cloud.error();
        const auto job = rig.h.cloud.enqueue(jobRequest(1302));
        ASSERT_TRUE(job.ok());
        sandbox::Fault missing;
        missing.action = "loadprintnotenox";
        missing.kind = sandbox::FaultKind::MissingMember;
        missing.member = "REMARK0";
        rig.h.cloud.addFault(missing);

        for (int check = 0; check < 3; ++check)
            EXPECT_EQ(dispatch(rig.jobs, *job), JobEnd::JobFault);
        EXPECT_EQ(rig.h.log.lines,
            std::vector<std::string> { "正在打印 " + job->noteno + " ...  数据错误: 缺少字段 REMARK0" });

        rig.h.cloud.clearFaults();
        EXPECT_EQ(dispatch(rig.jobs, *job), JobEnd::Handled);
        ASSERT_EQ(rig.h.log.lines.size(), 2u);
        EXPECT_EQ(rig.h.log.lines.back(), "正在打印 " + job->noteno + " ... ok");
        EXPECT_EQ(rig.h.output.shown.size(), 1u);
    }

} // namespace
} // namespace tarnvel::testsupport

namespace tarnvel::testsupport {
namespace {

    // The history as the routines see it: every call in order, and whether the cloud had been
    // told about the job when its row was written.
    class RecordingHistory final : public print::PrintHistory {
    public:
        explicit RecordingHistory(const SandboxFixture& cloud)
            : m_cloud(cloud)
        {
        }
        std::string now() const override { return "2026-12-15 08:00:00"; }
        std::int64_t record(const print::HistoryEntry& entry, const ReportTables* tables) override
        {
            rows.push_back(entry);
            keptTables.push_back(tables ? tables->Tableh.recordCount() + tables->Tablem.recordCount() : 0);
            acknowledgedBefore.push_back(!m_cloud.journal("overbackprint").empty());
            return static_cast<std::int64_t>(rows.size());
        }
        void acknowledged(std::int64_t row) override { acknowledgedRows.push_back(row); }

        std::vector<print::HistoryEntry> rows;
        std::vector<std::size_t> keptTables;
        std::vector<bool> acknowledgedBefore;
        std::vector<std::int64_t> acknowledgedRows;

    private:
        const SandboxFixture& m_cloud;
    };

    struct HistoryRig {
        PrintHarness h;
        print::PrintJournal journal { print::PrintJournal::pathIn(h.folder), h.clock };
        RecordingHistory history { h.cloud };
        print::PrintJobs jobs { print::PrinterDeps { h.api, h.tables, h.output, h.log, [this] { return h.options; },
            h.folder.string(), &journal, nullptr, nullptr, nullptr, &history } };
    };

    // Catches a printed row written after the acknowledgement (a kill in between loses the row
    // of an acknowledged job), a row without the tables to print it again, and a printout
    // whose acknowledgement is not marked on its own row.
    TEST(PrintHistory, APrintedJobIsRecordedWithItsTablesBeforeItIsAcknowledged)
    {
        for (const std::int64_t progid : { 1302, 1015, 1208 }) {
            SCOPED_TRACE(progid);
            HistoryRig rig;
            ASSERT_TRUE(rig.h.cloud.ok()) << rig.h.cloud.error();
            const auto job = rig.h.cloud.enqueue(jobRequest(progid));
            ASSERT_TRUE(job.ok());
            EXPECT_EQ(dispatch(rig.jobs, *job), JobEnd::Handled);

            ASSERT_EQ(rig.history.rows.size(), 1u);
            const print::HistoryEntry& row = rig.history.rows[0];
            EXPECT_EQ(row.result, print::HistoryResult::Printed);
            EXPECT_EQ(row.queueId, job->id);
            EXPECT_EQ(row.progid, progid);
            EXPECT_EQ(row.noteno, progid == 1015 || progid == 1208 ? job->noteid : job->noteno);
            EXPECT_FALSE(row.caption.empty());
            EXPECT_EQ(row.templateFile, "prt_" + std::to_string(progid) + ".fr5");
            EXPECT_FALSE(row.started.empty());
            EXPECT_GT(rig.history.keptTables[0], 0u) << "no tables to print it again from";
            EXPECT_FALSE(rig.history.acknowledgedBefore[0]) << "recorded after the acknowledgement";
            EXPECT_EQ(rig.history.acknowledgedRows, std::vector<std::int64_t> { 1 });
        }
    }

    // Catches a failed output left out of the history or recorded with the tables of a printed
    // one, an acknowledgement that did not arrive marked as arrived, and a job acknowledged
    // again from the journal that leaves no row.
    TEST(PrintHistory, FailuresAndResentAcknowledgementsHaveTheirOwnRows)
    {
        HistoryRig rig;
        ASSERT_TRUE(rig.h.cloud.ok()) << rig.h.cloud.error();
        const auto job = rig.h.cloud.enqueue(jobRequest(1302));
        ASSERT_TRUE(job.ok());

        rig.h.output.failure = makeError(CoreError::PrinterRejects, "queue rejects jobs", "Counter1");
        EXPECT_EQ(dispatch(rig.jobs, *job), JobEnd::Handled);
        ASSERT_EQ(rig.history.rows.size(), 1u);
        EXPECT_EQ(rig.history.rows[0].result, print::HistoryResult::Failed);
        EXPECT_EQ(rig.history.rows[0].errorCode, errorSpelling(CoreError::PrinterRejects));
        EXPECT_EQ(rig.history.rows[0].errorText, "打印机拒绝接收作业 Counter1");
        EXPECT_EQ(rig.history.keptTables[0], 0u);

        // Printed, but the acknowledgement is lost: the row stays printed.
        rig.h.output.failure.reset();
        sandbox::Fault drop;
        drop.action = "overbackprint";
        drop.kind = sandbox::FaultKind::Drop;
        drop.calls = 1;
        rig.h.cloud.addFault(drop);
        EXPECT_EQ(dispatch(rig.jobs, *job), JobEnd::Handled);
        ASSERT_EQ(rig.history.rows.size(), 2u);
        EXPECT_EQ(rig.history.rows[1].result, print::HistoryResult::Printed);
        EXPECT_TRUE(rig.history.acknowledgedRows.empty());

        // Offered again: acknowledged from the journal, recorded as such, not printed.
        EXPECT_EQ(dispatch(rig.jobs, *job), JobEnd::Handled);
        ASSERT_EQ(rig.history.rows.size(), 3u);
        EXPECT_EQ(rig.history.rows[2].result, print::HistoryResult::Resent);
        EXPECT_EQ(rig.history.rows[2].noteno, job->noteno);
        EXPECT_EQ(rig.h.output.shown.size(), 1u);
    }

    // Catches a job that fails before its output (its data at fault, refused by the server, no
    // template) missing from the history, where a shop looks for why a document did not print,
    // and one offered at every check filling the history with the same row.
    TEST(PrintHistory, AJobThatEndsBeforeItsOutputIsRecordedOncePerFailure)
    {
        HistoryRig rig;
        ASSERT_TRUE(rig.h.cloud.ok()) << rig.h.cloud.error();
        const auto job = rig.h.cloud.enqueue(jobRequest(1302));
        ASSERT_TRUE(job.ok());
        sandbox::Fault damaged;
        damaged.action = "loadprintnotenox";
        damaged.kind = sandbox::FaultKind::WrongType;
        damaged.member = "total";
        damaged.value = "25x";
        rig.h.cloud.addFault(damaged);

        for (int offer = 0; offer < 3; ++offer)
            EXPECT_EQ(dispatch(rig.jobs, *job), JobEnd::JobFault);
        ASSERT_EQ(rig.history.rows.size(), 1u) << "one row for the same failure";
        const print::HistoryEntry& fault = rig.history.rows[0];
        EXPECT_EQ(fault.result, print::HistoryResult::Failed);
        EXPECT_EQ(fault.queueId, job->id);
        EXPECT_EQ(fault.progid, 1302);
        EXPECT_EQ(fault.noteno, job->noteno);
        EXPECT_EQ(fault.caption, "批发出库单");
        EXPECT_EQ(fault.templateFile, "prt_1302.fr5");
        EXPECT_EQ(fault.errorText, "正在打印 " + job->noteno + " ...  数据错误: 字段 total 不是整数");

        // Another failure is another row; the job printing at last is recorded as printed only.
        rig.h.cloud.clearFaults();
        sandbox::Fault refused;
        refused.action = "getwareouthbyidx";
        refused.kind = sandbox::FaultKind::Syserror;
        rig.h.cloud.addFault(refused);
        EXPECT_EQ(dispatch(rig.jobs, *job), JobEnd::Handled);
        ASSERT_EQ(rig.history.rows.size(), 2u);
        EXPECT_EQ(rig.history.rows[1].errorText, "正在打印 " + job->noteno + " ... err1 ");
        rig.h.cloud.clearFaults();
        EXPECT_EQ(dispatch(rig.jobs, *job), JobEnd::Handled);
        ASSERT_EQ(rig.history.rows.size(), 3u);
        EXPECT_EQ(rig.history.rows[2].result, print::HistoryResult::Printed);

        // A template that is missing is a failure of the station too.
        const auto label = rig.h.cloud.enqueue(jobRequest(1015));
        ASSERT_TRUE(label.ok());
        std::filesystem::remove(rig.h.folder / "prt_1015.fr5");
        EXPECT_EQ(dispatch(rig.jobs, *label), JobEnd::Handled);
        ASSERT_EQ(rig.history.rows.size(), 4u);
        EXPECT_EQ(rig.history.rows[3].progid, 1015);
        EXPECT_EQ(rig.history.rows[3].noteno, label->noteid);
        EXPECT_NE(rig.history.rows[3].errorText.find("文件未找到！"), std::string::npos) << rig.history.rows[3].errorText;
    }

} // namespace
} // namespace tarnvel::testsupport
