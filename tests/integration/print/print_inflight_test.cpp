#include "core/queue/queuecheck.h"
#include "tests/integration/print/print_support.h"
#include "tests/unit/core/login/scriptedtransport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

// A document's requests in flight together against the sandbox: what the report and the log
// get must not depend on the order the answers come back in, and a failure must end the job as
// it does with the requests one after another.
namespace tarnvel::testsupport {
namespace {

    using sandbox::Fault;
    using sandbox::FaultKind;

    Fault onDetailCall(FaultKind kind, int call, int delayMs = 0)
    {
        Fault f;
        f.action = "loadprintnotenox";
        f.kind = kind;
        f.firstCall = call;
        f.calls = 1;
        f.delayMs = delayMs;
        return f;
    }

    class InFlight : public PrintJobTest {
    protected:
        struct Outcome {
            JobEnd end = JobEnd::Handled;
            std::vector<std::string> log;
            std::vector<std::vector<FieldValue>> details;
            bool printed = false;
        };

        // The 317-line delivery note: 32 detail pages.
        void queueLongNote()
        {
            ASSERT_TRUE(h.cloud.ok()) << h.cloud.error();
            h.cloud.reset();
            const sandbox::DocumentInfo note = h.cloud.documents(1302).back();
            ASSERT_EQ(note.lines, 317);
            sandbox::JobRequest request = jobRequest(1302);
            request.noteno = note.noteno;
            request.noteid = note.noteid;
            auto queued = h.cloud.enqueue(request);
            ASSERT_TRUE(queued.ok()) << queued.error().text();
            job = *queued;
            h.cloud.clearJournal();
            h.log.lines.clear();
            h.output.shown.clear();
        }

        Outcome run(int pipeline, const std::vector<Fault>& faults = {})
        {
            queueLongNote();
            for (const Fault& f : faults)
                h.cloud.addFault(f);
            h.options.pipeline = pipeline;
            Outcome out;
            out.end = h.jobs.myPrintNote(job.progid, job.id, job.noteid, job.noteno);
            out.log = h.log.lines;
            out.printed = !h.output.shown.empty();
            if (out.printed) {
                const MemTable& details = h.output.shown.back().tables.Tablem;
                for (std::size_t r = 0; r < details.recordCount(); ++r)
                    out.details.push_back(details.record(r));
            }
            return out;
        }

        // Every detail page the server was asked for, each must be asked for once.
        void expectEachPageOnce()
        {
            std::multiset<std::string> pages;
            for (const std::string& payload : h.payloads("loadprintnotenox"))
                pages.insert(payload);
            for (const std::string& page : pages)
                EXPECT_EQ(pages.count(page), 1u) << page;
        }
    };

    // Catches records written in the order the answers arrive: the second and fifth pages come
    // back after pages behind them, the records must still be the server's order.
    TEST_F(InFlight, RecordsInPageOrderWhenAnswersComeBackOutOfOrder)
    {
        const Outcome sequential = run(1);
        ASSERT_EQ(sequential.details.size(), 317u);
        for (const int pipeline : { DefaultPipeline, 16 }) {
            SCOPED_TRACE(pipeline);
            const Outcome together = run(pipeline,
                { onDetailCall(FaultKind::Delay, 2, 300), onDetailCall(FaultKind::Delay, 5, 150) });
            EXPECT_EQ(together.end, JobEnd::Handled);
            EXPECT_EQ(together.log, std::vector<std::string> { "正在打印 " + job.noteno + " ... ok" });
            EXPECT_EQ(together.details, sequential.details);
            expectEachPageOnce();
            EXPECT_EQ(h.payloads("loadprintnotenox").size(), 32u);
            EXPECT_TRUE(h.acknowledged());
        }
    }

    // Catches a partial document printed, a failure worded or ended differently, and a job
    // acknowledged, when a page in the middle fails with the pages around it in flight.
    TEST_F(InFlight, PageFailingInTheMiddleFailsTheDocumentAsOneAfterAnother)
    {
        struct Case {
            const char* name;
            Fault fault;
            JobEnd end;
        };
        const std::vector<Case> cases {
            { "refused", onDetailCall(FaultKind::Syserror, 17), JobEnd::Handled },
            { "not JSON", onDetailCall(FaultKind::NotJson, 17), JobEnd::JobFault },
            { "connection dropped", onDetailCall(FaultKind::Drop, 17), JobEnd::TransportFault },
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            const Outcome sequential = run(1, { c.fault });
            EXPECT_EQ(sequential.end, c.end);
            const Outcome together = run(DefaultPipeline, { c.fault });
            EXPECT_EQ(together.end, c.end);
            EXPECT_EQ(together.log, sequential.log);
            EXPECT_FALSE(together.printed);
            EXPECT_FALSE(h.acknowledged());
            EXPECT_TRUE(stillQueued());
            expectEachPageOnce();
        }
    }

    // Catches connections opened for every document: once the first document opened its
    // connections, the next one finds them kept.
    TEST_F(InFlight, ConnectionsAreKeptBetweenDocuments)
    {
        const Outcome first = run(DefaultPipeline);
        ASSERT_TRUE(first.printed);
        const auto opened = h.transport.stats().connections;
        EXPECT_GE(opened, 1u);
        EXPECT_LE(opened, static_cast<std::uint64_t>(DefaultPipeline) + 1);
        const Outcome second = run(DefaultPipeline);
        ASSERT_TRUE(second.printed);
        EXPECT_EQ(h.transport.stats().connections, opened);
        EXPECT_LE(h.transport.stats().mostInFlight, DefaultPipeline);
    }

    struct IdleTimer final : QueueTimer {
        void setEnabled(bool) override { }
    };

    // Catches a job printed or acknowledged from what was fetched ahead for it, a job's requests
    // fetched twice, and answers fetched ahead kept past a stop (a later check would print from
    // them): the next receipt's requests go out while one prints, and a stop drops them.
    TEST_F(InFlight, NextJobFetchedWhileOnePrintsAndDroppedOnStop)
    {
        ASSERT_TRUE(h.cloud.ok()) << h.cloud.error();
        h.cloud.reset();
        const auto receipts = h.cloud.documents(1201);
        ASSERT_GE(receipts.size(), 3u);
        std::vector<sandbox::QueuedJob> jobs;
        for (std::size_t i = 0; i < 3; ++i) {
            sandbox::JobRequest request = jobRequest(1201);
            request.noteno = receipts[i].noteno;
            request.noteid = receipts[i].noteid;
            jobs.push_back(*h.cloud.enqueue(request));
        }
        h.cloud.clearJournal();
        h.options.pipeline = DefaultPipeline;
        bool stopAfterFirst = true;
        fakes::RecordingSleeper sleeper;
        IdleTimer timer;
        QueueCheck check(QueueCheck::Deps { h.api, h.jobs, h.log, h.clock, sleeper, timer, [] { return false; },
            [&] { return stopAfterFirst && h.output.shown.size() == 1; } });

        EXPECT_EQ(check.Timer1Timer().end, CheckEnd::Stopped);
        EXPECT_EQ(h.output.shown.size(), 1u);
        EXPECT_EQ(h.cloud.journal("overbackprint").size(), 1u);
        EXPECT_EQ(h.cloud.queue().size(), 2u);
        EXPECT_FALSE(h.api.hasAhead()) << "the stop dropped what was fetched for the second receipt";
        const auto headersBefore = h.payloads("getwaresalehbyidx");
        ASSERT_EQ(headersBefore.size(), 2u) << "the second receipt's header went out while the first printed";
        EXPECT_NE(headersBefore[1].find(receipts[1].noteno), std::string::npos);

        stopAfterFirst = false;
        h.cloud.clearJournal();
        h.log.lines.clear();
        EXPECT_EQ(check.Timer1Timer().end, CheckEnd::Completed);
        EXPECT_EQ(h.output.shown.size(), 3u);
        EXPECT_TRUE(h.cloud.queue().empty());
        for (std::size_t i = 1; i < 3; ++i)
            EXPECT_EQ(std::count(h.log.lines.begin(), h.log.lines.end(), "正在打印 " + receipts[i].noteno + " ... ok"), 1);
        // Each receipt's requests went out once in this check, the acknowledgements after each printout.
        std::multiset<std::string> requests;
        for (const auto& entry : h.cloud.journal())
            requests.insert(entry.action + " " + entry.payload);
        for (const std::string& request : requests) {
            if (!request.starts_with("backprintlist")) {
                EXPECT_EQ(requests.count(request), 1u) << request;
            }
        }
        EXPECT_EQ(h.cloud.journal("overbackprint").size(), 2u);
        EXPECT_EQ(h.payloads("getwaresalehbyidx").size(), 2u);
    }

} // namespace
} // namespace tarnvel::testsupport
