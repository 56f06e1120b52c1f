// A job on a printer installed in Windows followed through a fake of the spooler's functions:
// every state a real spooler reports, which Wine's spooler never shows.

#include "engine/output/winjobwatch.h"

#include <gtest/gtest.h>

namespace tarnvel::engine {
namespace {

using print::PrinterIssue;
using print::SpoolJobState;
namespace sp = spooler;

class FakeSpooler final : public WindowsSpooler {
public:
    Lookup printerLookup = Lookup::Found;
    Printer state;
    std::vector<Job> queued; // by id
    Lookup jobLookup = Lookup::Found; // Failed: the spooler cannot be asked

    Lookup printer(const std::string& name, Printer& out) override
    {
        if (name != "Receipt" || printerLookup != Lookup::Found)
            return name != "Receipt" ? Lookup::NoPrinter : printerLookup;
        out = state;
        return Lookup::Found;
    }
    Lookup job(const std::string& printerName, int id, Job& out) override
    {
        if (printerName != "Receipt")
            return Lookup::NoPrinter;
        if (jobLookup != Lookup::Found)
            return jobLookup;
        for (const Job& j : queued)
            if (j.id == id) {
                out = j;
                return Lookup::Found;
            }
        return Lookup::NoJob;
    }
    Lookup jobs(const std::string& printerName, std::vector<Job>& out) override
    {
        if (printerName != "Receipt")
            return Lookup::NoPrinter;
        out = queued;
        return Lookup::Found;
    }
    std::vector<std::string> printers() override { return { "Office", "Receipt" }; }
};

// One look at a job in each state the spooler can hold it in.
TEST(WindowsJobWatch, EachStateOfTheJobAndItsPrinter)
{
    const struct {
        const char* name;
        std::uint32_t job;
        std::uint32_t printer;
        std::uint32_t attributes;
        SpoolJobState state;
        PrinterIssue issue;
    } cases[] = {
        { "spooling", sp::job::Spooling, 0, 0, SpoolJobState::Waiting, PrinterIssue::None },
        { "printing", sp::job::Printing, 0, 0, SpoolJobState::Waiting, PrinterIssue::None },
        { "printed, kept", sp::job::Printed, 0, 0, SpoolJobState::Completed, PrinterIssue::None },
        { "printed, being deleted", sp::job::Printed | sp::job::Deleting, 0, 0, SpoolJobState::Completed, PrinterIssue::None },
        { "deleted before printing", sp::job::Deleting, 0, 0, SpoolJobState::Ended, PrinterIssue::JobCancelled },
        { "paper out", sp::job::PaperOut, sp::printer::PaperOut, 0, SpoolJobState::Waiting, PrinterIssue::PaperOut },
        { "printer error: jam", sp::job::Error, sp::printer::PaperJam | sp::printer::Error, 0, SpoolJobState::Waiting, PrinterIssue::PaperJam },
        { "offline", sp::job::Offline, sp::printer::Offline, 0, SpoolJobState::Waiting, PrinterIssue::Offline },
        { "use printer offline", 0, 0, sp::printer::AttributeWorkOffline, SpoolJobState::Waiting, PrinterIssue::Offline },
        { "queue paused", 0, sp::printer::Paused, 0, SpoolJobState::Waiting, PrinterIssue::QueueStopped },
        { "job paused", sp::job::Paused, 0, 0, SpoolJobState::Waiting, PrinterIssue::JobHeld },
        { "door open", 0, sp::printer::DoorOpen, 0, SpoolJobState::Waiting, PrinterIssue::DoorOpen },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto fake = std::make_shared<FakeSpooler>();
        fake->state = { c.printer, c.attributes, 1 };
        fake->queued = { { 7, c.job, "Tarnvel LS1" } };
        WindowsJobWatch watch(fake);
        const print::SpoolStatus status = watch.status({ "Receipt", 7 });
        EXPECT_EQ(status.state, c.state);
        EXPECT_EQ(status.issue, c.issue);
    }
}

// The spooler removes a printed job at once unless the printer keeps printed documents: gone
// after printing counts as printed, gone while it was held (deleted by someone) does not.
TEST(WindowsJobWatch, AJobThatIsGoneIsJudgedByHowItWasLastSeen)
{
    auto fake = std::make_shared<FakeSpooler>();
    WindowsJobWatch watch(fake);
    fake->queued = { { 3, sp::job::Printing, "a" }, { 4, sp::job::PaperOut, "b" } };
    fake->state.status = sp::printer::PaperOut;
    EXPECT_EQ(watch.status({ "Receipt", 3 }).issue, PrinterIssue::PaperOut); // held behind the printer
    fake->state.status = 0;
    fake->queued[0].status = sp::job::Printing;
    EXPECT_EQ(watch.status({ "Receipt", 3 }).state, SpoolJobState::Waiting);
    EXPECT_EQ(watch.status({ "Receipt", 4 }).state, SpoolJobState::Waiting);
    fake->queued.clear();
    EXPECT_EQ(watch.status({ "Receipt", 3 }).state, SpoolJobState::Completed) << "last seen printing";
    const print::SpoolStatus deleted = watch.status({ "Receipt", 4 });
    EXPECT_EQ(deleted.state, SpoolJobState::Ended) << "last seen out of paper";
    EXPECT_EQ(deleted.issue, PrinterIssue::JobGone);
    EXPECT_EQ(watch.status({ "Receipt", 9 }).state, SpoolJobState::Completed) << "never seen: gone at once, as under Wine";

    fake->jobLookup = WindowsSpooler::Lookup::Failed;
    EXPECT_EQ(watch.status({ "Receipt", 3 }).state, SpoolJobState::Waiting);
    EXPECT_EQ(watch.status({ "Receipt", 3 }).issue, PrinterIssue::NoSpooler);
    const print::SpoolStatus missing = watch.status({ "Removed printer", 3 });
    EXPECT_EQ(missing.state, SpoolJobState::Ended);
    EXPECT_EQ(missing.issue, PrinterIssue::PrinterMissing);
}

// The job Qt's printing started is found by its document name, the newest of that name; a job
// spooled before a kill is found by the end of its name at any printer.
TEST(WindowsJobWatch, JobsFoundByTheirNames)
{
    FakeSpooler fake;
    fake.queued = { { 11, 0, "Tarnvel 1201 LS1" }, { 15, 0, "Tarnvel 1201 LS1" }, { 12, 0, "Tarnvel 1201 LS2" } };
    EXPECT_EQ(spooledJobId(fake, "Receipt", "Tarnvel 1201 LS1"), 15);
    EXPECT_EQ(spooledJobId(fake, "Receipt", "Tarnvel 1201 LS3"), 0);
    EXPECT_EQ(spooledJobId(fake, "Office", "Tarnvel 1201 LS1"), 0);
    EXPECT_TRUE(anyJobNamed(fake, "LS2"));
    EXPECT_FALSE(anyJobNamed(fake, "LS3"));
}

} // namespace
} // namespace tarnvel::engine
