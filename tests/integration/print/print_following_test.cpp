// Jobs followed at real CUPS queues until they printed: a device that refuses connections and
// answers later, a stopped queue, a job cancelled at the spooler, a device that takes the job.
// Only a job CUPS reports completed may be acknowledged to the sandbox cloud, and a job CUPS
// still holds is never spooled a second time.
#include "core/api/apiclient.h"

#include "core/api/curltransport.h"
#include "core/common/clock.h"
#include "core/print/printjournal.h"
#include "core/queue/printjobs.h"
#include "core/queue/queuecheck.h"
#include "engine/model/reportfile.h"
#include "engine/output/systemspoolwatch.h"
#include "engine/reportengine.h"
#include "tests/integration/sandbox_fixture.h"
#include "tests/support/recordinglog.h"
#include "unit/engine/layoutfixture.h"
#include "unit/engine/rendertools.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace tarnvel::testsupport {
namespace {

    using engine::testing::band;
    using engine::testing::runTool;
    using engine::testing::text;

    int shell(const std::string& command) { return std::system((command + " >/dev/null 2>&1").c_str()); }

    // A free loopback port: nothing listens there, so a connection to it is refused.
    int refusingPort()
    {
        const int s = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a {};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
        socklen_t size = sizeof a;
        ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &size);
        ::close(s);
        return ntohs(a.sin_port);
    }

    // A printer's network port as the socket backend sees it: takes each connection's bytes
    // until the backend closes it, then closes too. Counts the documents that came.
    class DeviceStandIn {
    public:
        explicit DeviceStandIn(int wantedPort = 0)
        {
            m_listener = ::socket(AF_INET, SOCK_STREAM, 0);
            const int yes = 1;
            ::setsockopt(m_listener, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
            sockaddr_in a {};
            a.sin_family = AF_INET;
            a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            a.sin_port = htons(static_cast<std::uint16_t>(wantedPort));
            EXPECT_EQ(::bind(m_listener, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
            EXPECT_EQ(::listen(m_listener, 4), 0);
            socklen_t size = sizeof a;
            ::getsockname(m_listener, reinterpret_cast<sockaddr*>(&a), &size);
            port = ntohs(a.sin_port);
            m_thread = std::thread([this] { serve(); });
        }
        ~DeviceStandIn()
        {
            m_stop = true;
            m_thread.join();
            ::close(m_listener);
        }
        int port = 0;
        std::atomic<int> documents { 0 };

    private:
        void serve()
        {
            while (!m_stop) {
                pollfd p { m_listener, POLLIN, 0 };
                if (::poll(&p, 1, 50) <= 0)
                    continue;
                const int c = ::accept(m_listener, nullptr, nullptr);
                if (c < 0)
                    continue;
                std::size_t bytes = 0;
                char buffer[4096];
                for (;;) {
                    pollfd q { c, POLLIN, 0 };
                    if (::poll(&q, 1, 100) <= 0) {
                        if (m_stop)
                            break;
                        continue;
                    }
                    const ssize_t n = ::read(c, buffer, sizeof buffer);
                    if (n <= 0)
                        break;
                    bytes += static_cast<std::size_t>(n);
                }
                ::close(c);
                if (bytes > 0)
                    ++documents;
            }
        }
        int m_listener = -1;
        std::atomic<bool> m_stop { false };
        std::thread m_thread;
    };

    // A queue of this test's own, removed with its jobs at the end.
    struct Queue {
        Queue(const std::string& purpose, int port)
            : name("TarnvelFollow" + purpose + std::to_string(::getpid()))
        {
            EXPECT_EQ(shell("lpadmin -p " + name + " -v socket://127.0.0.1:" + std::to_string(port) + " -E"), 0)
                << "cannot create the CUPS queue " << name;
        }
        ~Queue()
        {
            shell("cancel -a " + name);
            shell("lpadmin -x " + name);
        }
        int jobsHeld() const
        {
            const std::string listed = runTool("lpstat -o " + name + " 2>/dev/null");
            return static_cast<int>(std::count(listed.begin(), listed.end(), '\n'));
        }
        std::string name;
    };

    // What the window would be told.
    struct RecordingReports final : print::PrinterReports {
        void printerReport(const print::PrinterReport& report) override { printers.push_back(report); }
        void jobProblem(const print::JobProblem& problem) override { problems.push_back(problem); }
        void jobPrinted(std::int64_t queueId) override { printed.push_back(queueId); }
        std::optional<print::PrinterIssue> lastIssueOf(const std::string& printer) const
        {
            std::optional<print::PrinterIssue> issue;
            for (const auto& report : printers)
                if (report.printer == printer)
                    issue = report.issue;
            return issue;
        }
        std::vector<print::PrinterReport> printers;
        std::vector<print::JobProblem> problems;
        std::vector<std::int64_t> printed;
    };

    class FollowingTest : public ::testing::Test {
    protected:
        void writeTemplate(std::int64_t progid, const std::string& printer)
        {
            engine::Report r;
            r.name = "following-test";
            r.page.printer = printer;
            r.bands.push_back(band(engine::BandKind::PageHeader, 12, { text("单号 [A.\"单据号\"]", 0, 0, 190, 12) }));
            ASSERT_TRUE(engine::saveReportFile(r, folder.file("prt_" + std::to_string(progid) + ".fr5")).ok());
        }

        std::optional<print::JournalEntry> journalled(const sandbox::QueuedJob& job) const
        {
            return journal.find(job.id, job.noteno, print::JournalOwner { session.pAccid, session.httphead });
        }

        JobEnd offer(const sandbox::QueuedJob& job) { return jobs.myPrintNote(job.progid, job.id, job.noteid, job.noteno); }

        // Waits, bounded, for CUPS to report the job completed.
        bool completedAtCups(const print::SpooledJob& job, int seconds = 60)
        {
            const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
            while (std::chrono::steady_clock::now() < until) {
                if (watch->status(job).state == print::SpoolJobState::Completed)
                    return true;
                std::this_thread::sleep_for(std::chrono::milliseconds(200));
            }
            return false;
        }

        SandboxFixture cloud;
        api::Session session = cloud.session();
        api::CurlTransport transport { 5000, 30000 };
        SystemClock clock;
        ThreadSleeper sleeper;
        api::ApiClient api { transport, session, cloud.constants(), clock };
        ReportTables tables;
        engine::ReportEngine reportEngine { tables, engine::testing::reportFunctions() };
        RecordingLog log;
        engine::testing::TempFolder folder { "tarnvel-following" };
        print::PrintJournal journal { print::PrintJournal::pathIn(folder.path), clock };
        std::unique_ptr<print::SpoolWatch> watch = engine::makeSystemSpoolWatch();
        PrintOptions options { .cupswait = 3 };
        RecordingReports reports;
        print::PrintJobs jobs { print::PrinterDeps { api, tables, reportEngine, log, [this] { return options; },
            folder.path.string(), &journal, nullptr, nullptr, nullptr, nullptr, nullptr, watch.get(), &reports } };
    };

    struct NoTimer final : QueueTimer {
        void setEnabled(bool) override { }
    };

    // Catches a job acknowledged because CUPS took it while its printer refuses connections, a
    // check that holds the other printers' jobs while one waits, a job spooled a second time when
    // the server offers it again, and a closing count that hides the job that did not print.
    TEST_F(FollowingTest, ARefusingDeviceHoldsOnlyItsOwnJobWhichIsSettledByItsJobIdOnceTheDeviceAnswers)
    {
        ASSERT_TRUE(cloud.ok()) << cloud.error();
        ASSERT_TRUE(watch);
        const int port = refusingPort();
        const Queue refusing("Refusing", port);
        DeviceStandIn device;
        const Queue taking("Taking", device.port);
        writeTemplate(1302, refusing.name);
        writeTemplate(1201, taking.name);
        const auto waiting = cloud.enqueue(sandbox::JobRequest { .progid = 1302 });
        const auto printing = cloud.enqueue(sandbox::JobRequest { .progid = 1201 });
        ASSERT_TRUE(waiting.ok() && printing.ok());

        NoTimer timer;
        QueueCheck check(QueueCheck::Deps { api, jobs, log, clock, sleeper, timer, [] { return false; }, {} });
        CheckReport report = check.Timer1Timer();
        EXPECT_EQ(report.end, CheckEnd::Completed);
        EXPECT_EQ(report.handled, 2);
        EXPECT_EQ(report.unprinted, 1);
        // The second job went out while the first waited, and printed first.
        ASSERT_EQ(log.lines.size(), 7u) << ::testing::PrintToString(log.lines);
        EXPECT_EQ(log.lines[2], "正在打印 " + waiting->noteno + " ... ");
        EXPECT_EQ(log.lines[3], "正在打印 " + printing->noteno + " ... ok");
        EXPECT_TRUE(log.lines[4].starts_with("等待打印 " + waiting->noteno + ": 打印机长时间未完成打印 " + refusing.name))
            << log.lines[4];
        EXPECT_NE(log.lines[4].find("单据打印完成后会自动确认"), std::string::npos) << log.lines[4];
        EXPECT_TRUE(log.lines[5].starts_with("本次检查完成(共打印 2张) ")) << log.lines[5];
        EXPECT_EQ(log.lines[6], "其中未打印 1 张");
        EXPECT_FALSE(cloud.stillQueued(printing->id));
        EXPECT_TRUE(cloud.stillQueued(waiting->id));
        EXPECT_EQ(device.documents, 1);
        const auto entry = journalled(*waiting);
        ASSERT_TRUE(entry);
        EXPECT_EQ(entry->state, print::JournalState::Spooled);
        EXPECT_EQ(entry->spoolQueue, refusing.name);
        EXPECT_EQ(refusing.jobsHeld(), 1);
        // The window hears which printer holds what, and which job did not print.
        EXPECT_EQ(reports.lastIssueOf(taking.name), print::PrinterIssue::None);
        EXPECT_EQ(reports.lastIssueOf(refusing.name), print::PrinterIssue::NotFinished);
        ASSERT_EQ(reports.problems.size(), 1u);
        EXPECT_EQ(reports.problems[0].queueId, waiting->id);
        EXPECT_EQ(reports.problems[0].printer, refusing.name);
        EXPECT_EQ(reports.printed, std::vector<std::int64_t> { printing->id });

        // The device answers at last; the backend's next attempt hands the job over.
        DeviceStandIn late(port);
        ASSERT_TRUE(completedAtCups({ refusing.name, entry->spoolJob }));
        log.lines.clear();
        report = check.Timer1Timer();
        EXPECT_EQ(report.handled, 1);
        EXPECT_EQ(report.unprinted, 0);
        ASSERT_EQ(log.lines.size(), 4u) << ::testing::PrintToString(log.lines);
        EXPECT_TRUE(log.lines[2].starts_with("确认打印 " + waiting->noteno + " (已于 ")) << log.lines[2];
        EXPECT_TRUE(log.lines[2].ends_with("送往 " + refusing.name + ") ... ok")) << log.lines[2];
        EXPECT_FALSE(cloud.stillQueued(waiting->id));
        EXPECT_FALSE(journalled(*waiting));
        EXPECT_EQ(late.documents, 1); // one printout, never a second spool
        EXPECT_EQ(reports.printed.back(), waiting->id);
        EXPECT_EQ(reports.lastIssueOf(refusing.name), print::PrinterIssue::None);
    }

    // Catches a stopped queue counted as printed, a job spooled again at every offer while the
    // queue holds it, the same waiting line written at every check, and a held job that is not
    // acknowledged once the queue is resumed and printed it.
    TEST_F(FollowingTest, AStoppedQueueHoldsTheJobUnacknowledgedUntilItIsResumed)
    {
        ASSERT_TRUE(cloud.ok()) << cloud.error();
        DeviceStandIn device;
        const Queue stopped("Stopped", device.port);
        ASSERT_EQ(shell("cupsdisable " + stopped.name), 0);
        writeTemplate(1302, stopped.name);
        const auto job = cloud.enqueue(sandbox::JobRequest { .progid = 1302 });
        ASSERT_TRUE(job.ok());

        EXPECT_EQ(offer(*job), JobEnd::Handled);
        jobs.followSpooled(&sleeper, {});
        ASSERT_EQ(log.lines.size(), 1u);
        EXPECT_EQ(log.lines[0],
            "正在打印 " + job->noteno + " ... 打印队列已停止 " + stopped.name + "，请在系统的打印机设置中恢复该打印机，单据会自动打印");
        EXPECT_TRUE(cloud.stillQueued(job->id));
        EXPECT_EQ(stopped.jobsHeld(), 1);

        // Offered again twice: already told why it waits, so nothing more; never spooled again.
        for (int i = 0; i < 2; ++i) {
            EXPECT_EQ(offer(*job), JobEnd::Handled);
            jobs.followSpooled(&sleeper, {});
        }
        EXPECT_EQ(log.lines.size(), 1u) << ::testing::PrintToString(log.lines);
        EXPECT_EQ(stopped.jobsHeld(), 1);
        EXPECT_TRUE(cloud.stillQueued(job->id));

        ASSERT_EQ(shell("cupsenable " + stopped.name), 0);
        const auto entry = journalled(*job);
        ASSERT_TRUE(entry);
        ASSERT_TRUE(completedAtCups({ stopped.name, entry->spoolJob }));
        EXPECT_EQ(offer(*job), JobEnd::Handled);
        EXPECT_TRUE(log.lines.back().ends_with(") ... ok")) << log.lines.back();
        EXPECT_FALSE(cloud.stillQueued(job->id));
        EXPECT_EQ(device.documents, 1);
    }

    // Catches a job cancelled at the spooler that stays "waiting" for ever (never printed), or
    // that is acknowledged as if it had printed: it leaves the journal and the next offer
    // prints it again.
    TEST_F(FollowingTest, AJobCancelledAtTheSpoolerIsPrintedAgainAtTheNextOffer)
    {
        ASSERT_TRUE(cloud.ok()) << cloud.error();
        const Queue stopped("Cancelled", refusingPort());
        ASSERT_EQ(shell("cupsdisable " + stopped.name), 0);
        writeTemplate(1302, stopped.name);
        const auto job = cloud.enqueue(sandbox::JobRequest { .progid = 1302 });
        ASSERT_TRUE(job.ok());
        offer(*job);
        jobs.followSpooled(&sleeper, {});
        const auto first = journalled(*job);
        ASSERT_TRUE(first);
        ASSERT_EQ(shell("cancel " + stopped.name + "-" + std::to_string(first->spoolJob)), 0);

        log.lines.clear();
        EXPECT_EQ(offer(*job), JobEnd::Handled);
        ASSERT_EQ(log.lines.size(), 2u) << ::testing::PrintToString(log.lines);
        EXPECT_EQ(log.lines[0], "重新打印 " + job->noteno + ": 打印作业已取消 " + stopped.name);
        EXPECT_EQ(log.lines[1], "正在打印 " + job->noteno + " ... ");
        const auto second = journalled(*job);
        ASSERT_TRUE(second);
        EXPECT_EQ(second->state, print::JournalState::Spooled);
        EXPECT_NE(second->spoolJob, first->spoolJob);
        EXPECT_TRUE(cloud.stillQueued(job->id));
    }

    // Catches a job spooled again when the journal could not keep its CUPS job id (a full disk):
    // what the run left spooled is still known, and the job is not spooled twice.
    TEST_F(FollowingTest, WithoutTheJournalAWaitingJobIsStillNotSpooledTwice)
    {
        ASSERT_TRUE(cloud.ok()) << cloud.error();
        const Queue stopped("NoJournal", refusingPort());
        ASSERT_EQ(shell("cupsdisable " + stopped.name), 0);
        writeTemplate(1302, stopped.name);
        const auto job = cloud.enqueue(sandbox::JobRequest { .progid = 1302 });
        ASSERT_TRUE(job.ok());
        print::PrintJobs unrecorded { print::PrinterDeps { api, tables, reportEngine, log, [this] { return options; },
            folder.path.string(), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, watch.get() } };
        for (int offer = 0; offer < 2; ++offer) {
            EXPECT_EQ(unrecorded.myPrintNote(job->progid, job->id, job->noteid, job->noteno), JobEnd::Handled);
            unrecorded.followSpooled(&sleeper, {});
        }
        EXPECT_EQ(stopped.jobsHeld(), 1);
        EXPECT_TRUE(cloud.stillQueued(job->id));
    }

} // namespace
} // namespace tarnvel::testsupport
