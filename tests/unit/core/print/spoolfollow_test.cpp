/*
 * Runs a table of single readings of a spooled job through decideFollow and checks both the step
 * and the issue that come back for each.
 */
#include "core/print/spoolwatch.h"

#include <gtest/gtest.h>

namespace tarnvel::print {
namespace {

// Catches a followed job acknowledged before CUPS completed it, a passing printer condition that
// gives the job up at once, a stopped queue waited on for the whole limit, and a cancelled job
// left "waiting" instead of printed again.
TEST(FollowDecision, OneLookAtAJob)
{
    // The first number bounds sinceSpooled, the second issueFor. Both bounds are inclusive: a
    // paper fault of 14.9 still waits while one of 15 leaves, and a job with no reason leaves at
    // exactly 120.
    const FollowLimits limits { 120, 15 };
    struct Case {
        const char* name;
        SpoolJobState state;
        PrinterIssue issue;
        double sinceSpooled;
        double issueFor;
        FollowStep step;
        // The issue expected back, which can differ from the one put in: None becomes NotFinished
        // at the limit and JobGone for a job that ended without a reason.
        PrinterIssue why;
    };
    // Most rows isolate one rule. The offline row has an issueFor of 3, below the grace of 15, so
    // only the limit of 120 can end it. The stopped queue and the held job leave at 0, so neither
    // bound plays a part there.
    const Case cases[] = {
        { "completed", SpoolJobState::Completed, PrinterIssue::None, 1, 0, FollowStep::Acknowledge, PrinterIssue::None },
        { "processing", SpoolJobState::Waiting, PrinterIssue::None, 10, 0, FollowStep::Wait, PrinterIssue::None },
        { "no reason at the limit", SpoolJobState::Waiting, PrinterIssue::None, 120, 0, FollowStep::Leave,
            PrinterIssue::NotFinished },
        { "paper out for a moment", SpoolJobState::Waiting, PrinterIssue::PaperOut, 20, 14.9, FollowStep::Wait,
            PrinterIssue::PaperOut },
        { "paper out past the grace", SpoolJobState::Waiting, PrinterIssue::PaperOut, 20, 15, FollowStep::Leave,
            PrinterIssue::PaperOut },
        { "offline at the limit", SpoolJobState::Waiting, PrinterIssue::Offline, 120, 3, FollowStep::Leave,
            PrinterIssue::Offline },
        { "queue stopped", SpoolJobState::Waiting, PrinterIssue::QueueStopped, 0, 0, FollowStep::Leave,
            PrinterIssue::QueueStopped },
        { "job held", SpoolJobState::Waiting, PrinterIssue::JobHeld, 0, 0, FollowStep::Leave, PrinterIssue::JobHeld },
        { "spooler not answering", SpoolJobState::Waiting, PrinterIssue::NoSpooler, 5, 5, FollowStep::Wait,
            PrinterIssue::NoSpooler },
        { "cancelled", SpoolJobState::Ended, PrinterIssue::JobCancelled, 1, 0, FollowStep::Release,
            PrinterIssue::JobCancelled },
        { "gone without a reason", SpoolJobState::Ended, PrinterIssue::None, 1, 0, FollowStep::Release,
            PrinterIssue::JobGone },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new status for each row keeps one case from leaking into the next.
        SpoolStatus status;
        status.state = c.state;
        status.issue = c.issue;
        const FollowDecision decision = decideFollow(status, c.sinceSpooled, c.issueFor, limits);
        EXPECT_EQ(decision.step, c.step);
        EXPECT_EQ(decision.issue, c.why);
    }
}

} // namespace
} // namespace tarnvel::print
