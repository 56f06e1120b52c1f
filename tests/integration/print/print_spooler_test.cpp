// The print routines through the real report engine and real CUPS queues: a queue that rejects
// jobs, a printer that does not exist, and a stopped queue that holds the job. Only the job the
// spooler took may be acknowledged to the sandbox cloud.
#include "core/api/apiclient.h"

#include "core/api/curltransport.h"
#include "core/common/clock.h"
#include "core/common/coreerror.h"
#include "core/queue/printjobs.h"
#include "engine/model/reportfile.h"
#include "engine/output/printspooler.h"
#include "engine/output/systemspoolwatch.h"
#include "engine/reportengine.h"
#include "tests/integration/sandbox_fixture.h"
#include "tests/support/recordinglog.h"
#include "unit/engine/layoutfixture.h"
#include "unit/engine/rendertools.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

namespace tarnvel::testsupport {
namespace {

    using engine::testing::band;
    using engine::testing::runTool;
    using engine::testing::text;

    // Queues of this test's own, never the shared PDF printer. Neither ever prints: the one is
    // set to reject jobs, the other is stopped (it accepts and holds them), and both point at a
    // port where nothing listens.
    constexpr const char* Rejecting = "TarnvelRejecting";
    constexpr const char* Stopped = "TarnvelStopped";
    constexpr const char* Missing = "TarnvelNoSuchQueue";

    int shell(const std::string& command) { return std::system((command + " >/dev/null 2>&1").c_str()); }

    // Creates the queue when it is missing and puts it in the wanted state; run as a user who may
    // administer CUPS (root in CI).
    void ensureQueue(const std::string& name, const std::string& state)
    {
        if (shell("lpstat -p " + name) != 0) {
            ASSERT_EQ(shell("ppd=$(lpinfo -m 2>/dev/null | awk '/CUPS-PDF/ {print $1; exit}'); "
                            "lpadmin -p "
                      + name + " -v socket://127.0.0.1:9 ${ppd:+-m \"$ppd\"}"),
                0)
                << "cannot create the CUPS queue " << name;
        }
        ASSERT_EQ(shell(state), 0) << state;
    }

    int jobsIn(const std::string& queue)
    {
        const std::string listed = runTool("lpstat -o " + queue + " 2>/dev/null");
        return static_cast<int>(std::count(listed.begin(), listed.end(), '\n'));
    }

    class SpoolerTest : public ::testing::Test {
    protected:
        static void SetUpTestSuite()
        {
            ensureQueue(Rejecting, std::string("cupsenable ") + Rejecting + " && cupsreject -r 'no jobs here' " + Rejecting);
            ensureQueue(Stopped, std::string("cupsdisable ") + Stopped + " && cupsaccept " + Stopped);
            shell(std::string("lpadmin -x ") + Missing);
        }
        void TearDown() override { shell(std::string("cancel -a ") + Stopped); }

        // A template of its own per printer, in the program folder of the test.
        void writeTemplate(std::int64_t progid, const std::string& printer)
        {
            engine::Report r;
            r.name = "spooler-test";
            r.page.printer = printer;
            r.bands.push_back(band(engine::BandKind::PageHeader, 12, { text("单号 [A.\"单据号\"]", 0, 0, 190, 12) }));
            ASSERT_TRUE(engine::saveReportFile(r, folder.file("prt_" + std::to_string(progid) + ".fr5")).ok());
        }

        SandboxFixture cloud;
        api::Session session = cloud.session();
        api::CurlTransport transport { 5000, 30000 };
        SystemClock clock;
        api::ApiClient api { transport, session, cloud.constants(), clock };
        ReportTables tables;
        engine::ReportEngine reportEngine { tables, engine::testing::reportFunctions() };
        RecordingLog log;
        engine::testing::TempFolder folder { "tarnvel-spooler" };
        std::unique_ptr<print::SpoolWatch> watch = engine::makeSystemSpoolWatch();
        print::PrintJobs jobs { print::PrinterDeps { api, tables, reportEngine, log, [] { return PrintOptions {}; },
            folder.path.string(), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, watch.get() } };
    };

    // Catches a job logged "ok" and acknowledged although nothing reached the spooler: a queue
    // that rejects jobs, or a printer that is not there, must leave the job queued with the
    // reason on its line; a stopped queue takes and holds the job, which is not printed yet.
    TEST_F(SpoolerTest, AcknowledgedOnlyWhenTheSpoolerTookTheJob)
    {
        ASSERT_TRUE(cloud.ok()) << cloud.error();
        struct Case {
            const char* printer;
            std::int64_t progid;
            std::string word; // appended after "正在打印 <number> ... "
            bool acknowledged;
        };
        const Case cases[] = {
            { Rejecting, 1302, std::string("err4 打印机拒绝接收作业 ") + Rejecting, false },
            { Rejecting, 1201, std::string("err5 打印机拒绝接收作业 ") + Rejecting, false },
            { Missing, 1302, std::string("err4 打印机不存在 ") + Missing, false },
            { Stopped, 1302, std::string("打印队列已停止 ") + Stopped + "，请在系统的打印机设置中恢复该打印机，单据会自动打印", false },
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.printer + std::string(" ") + std::to_string(c.progid));
            writeTemplate(c.progid, c.printer);
            const auto job = cloud.enqueue(sandbox::JobRequest { .progid = c.progid });
            ASSERT_TRUE(job.ok()) << job.error().text();
            log.lines.clear();
            const int held = jobsIn(Stopped);

            EXPECT_EQ(jobs.myPrintNote(job->progid, job->id, job->noteid, job->noteno), JobEnd::Handled);
            jobs.followSpooled(nullptr, {});
            ASSERT_FALSE(log.lines.empty());
            EXPECT_EQ(log.lines.back(), "正在打印 " + job->noteno + " ... " + c.word);
            EXPECT_EQ(!cloud.stillQueued(job->id), c.acknowledged);
            EXPECT_EQ(jobsIn(Stopped), held + (c.printer == std::string(Stopped) ? 1 : 0));
        }
    }

    // Catches a spooler seam that reports success without a job: the job id it returns is the one
    // CUPS holds, and each refusal has its code and names the printer.
    TEST_F(SpoolerTest, ReceiptCarriesTheJobIdAndRefusalsTheirCode)
    {
        engine::PreparedReport pages;
        pages.pages.emplace_back();
        pages.printer = Stopped;
        const auto taken = engine::spoolPages(pages, {}, "spooler-receipt");
        ASSERT_TRUE(taken.ok()) << taken.error().text();
        EXPECT_EQ(taken->printer, Stopped);
        ASSERT_GT(taken->jobId, 0);
        EXPECT_NE(runTool(std::string("lpstat -o ") + Stopped).find(std::string(Stopped) + "-" + std::to_string(taken->jobId)),
            std::string::npos);

        const struct {
            const char* printer;
            CoreError code;
        } refusals[] = { { Rejecting, CoreError::PrinterRejects }, { Missing, CoreError::PrinterMissing } };
        for (const auto& r : refusals) {
            SCOPED_TRACE(r.printer);
            const auto refused = engine::spoolPages(pages, r.printer, "spooler-refused");
            ASSERT_FALSE(refused.ok());
            EXPECT_EQ(refused.error().code, r.code);
            EXPECT_EQ(refused.error().where, r.printer);
        }
    }

} // namespace
} // namespace tarnvel::testsupport
