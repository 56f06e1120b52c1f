// What the Windows spooler says of printers and jobs, and how USB printers are found: the states
// Wine's spooler never shows are told here by their flags.

#include "engine/output/rawprint/usbprinters.h"
#include "engine/output/spoolerstates.h"

#include <gtest/gtest.h>

namespace tarnvel::engine {
namespace {

using print::PrinterCondition;
namespace sp = spooler;

// A printer that keeps jobs from printing is caught before a job is spooled; the most telling
// reason wins; states that still print (busy, printing, warming up, toner low) hold nothing.
TEST(SpoolerStates, PrinterConditionFromStatusAndAttributes)
{
    const struct {
        const char* name;
        std::uint32_t status;
        std::uint32_t attributes;
        std::optional<PrinterCondition> expected;
    } cases[] = {
        { "idle", 0, 0, std::nullopt },
        { "busy printing, warming up, toner low", 0x200 | 0x400 | 0x10000 | 0x20000, 0, std::nullopt },
        { "paper out with error", sp::printer::PaperOut | sp::printer::Error, 0, PrinterCondition::PaperOut },
        { "jam", sp::printer::PaperJam | sp::printer::Error, 0, PrinterCondition::PaperJam },
        { "door open", sp::printer::DoorOpen, 0, PrinterCondition::CoverOpen },
        { "offline", sp::printer::Offline, 0, PrinterCondition::Offline },
        { "queue paused", sp::printer::Paused, 0, PrinterCondition::Offline },
        { "not available (unplugged)", sp::printer::NotAvailable, 0, PrinterCondition::Offline },
        { "use printer offline", 0, sp::printer::AttributeWorkOffline, PrinterCondition::Offline },
        { "bare error", sp::printer::Error, 0, PrinterCondition::Fault },
        { "needs attention", sp::printer::UserIntervention, 0, PrinterCondition::Fault },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(sp::printerCondition(c.status, c.attributes), c.expected);
    }
    EXPECT_EQ(sp::statusWords(sp::printer::Paused | sp::printer::PaperOut, sp::printer::AttributeWorkOffline),
        "paused, paper out, set to use the printer offline");
}

// A job is printed only on the spooler's word (or gone without trouble, as Wine's always is);
// held by its own or its printer's trouble; removed before printing is not printed.
TEST(SpoolerStates, JobFollowedToItsEnd)
{
    const struct {
        const char* name;
        std::uint32_t job;
        std::uint32_t printer;
        sp::JobState state;
        std::optional<PrinterCondition> condition;
    } cases[] = {
        { "spooling", sp::job::Spooling, 0, sp::JobState::Waiting, std::nullopt },
        { "printing", sp::job::Printing, 0, sp::JobState::Waiting, std::nullopt },
        { "printed", sp::job::Printed, 0, sp::JobState::Printed, std::nullopt },
        { "printed, being deleted", sp::job::Printed | sp::job::Deleting, 0, sp::JobState::Printed, std::nullopt },
        { "complete", sp::job::Complete, 0, sp::JobState::Printed, std::nullopt },
        { "deleted before printing", sp::job::Deleting, 0, sp::JobState::Removed, std::nullopt },
        { "paper out", sp::job::PaperOut | sp::job::Printing, 0, sp::JobState::Held, PrinterCondition::PaperOut },
        { "offline", sp::job::Offline, 0, sp::JobState::Held, PrinterCondition::Offline },
        { "paused", sp::job::Paused, 0, sp::JobState::Held, PrinterCondition::Offline },
        { "error, the printer says jam", sp::job::Error, sp::printer::PaperJam, sp::JobState::Held, PrinterCondition::PaperJam },
        { "blocked", sp::job::BlockedDevq, 0, sp::JobState::Held, PrinterCondition::Fault },
        { "queued behind a paused printer", 0, sp::printer::Paused, sp::JobState::Held, PrinterCondition::Offline },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const sp::JobView view = sp::jobView(c.job, c.printer, 0);
        EXPECT_EQ(view.state, c.state);
        EXPECT_EQ(view.condition, c.condition);
    }
    EXPECT_EQ(sp::goneJob(std::nullopt), sp::JobState::Printed);
    EXPECT_EQ(sp::goneJob(sp::JobView { sp::JobState::Waiting, {} }), sp::JobState::Printed);
    EXPECT_EQ(sp::goneJob(sp::JobView { sp::JobState::Held, PrinterCondition::PaperOut }), sp::JobState::Removed);
    EXPECT_EQ(sp::goneJob(sp::JobView { sp::JobState::Removed, {} }), sp::JobState::Removed);
}

// The printer is found by its ids in the interface path only, whatever the case; a printer
// function of a composite device counts too.
TEST(UsbPrinters, FoundByVendorAndProductInThePath)
{
    const std::string guid = "#{28d78fad-5a12-11d1-ae5b-0000f803a8c2}";
    const std::vector<std::string> paths {
        "\\\\?\\usb#vid_04b8&pid_0202#1234#" + guid.substr(1),
        "\\\\?\\USB#VID_0416&PID_50111#5&1&0&2" + guid, // another product whose id starts alike
        "\\\\?\\usb#vid_1a86&pid_7584&mi_01#6&2a&0&1" + guid,
        "\\\\?\\USB#VID_0416&PID_5011#5&1a2b&0&3" + guid,
    };
    EXPECT_EQ(usbprint::pathOf(paths, 0x0416, 0x5011), paths[3]);
    EXPECT_EQ(usbprint::pathOf(paths, 0x1a86, 0x7584), paths[2]);
    EXPECT_EQ(usbprint::pathOf(paths, 0x04b8, 0x0202), paths[0]);
    EXPECT_EQ(usbprint::pathOf(paths, 0x0416, 0x5012), std::nullopt);
    EXPECT_EQ(usbprint::pathOf({}, 0x0416, 0x5011), std::nullopt);

    EXPECT_EQ(usbprint::lptCondition(0x18), PrinterCondition::Ready);
    EXPECT_EQ(usbprint::lptCondition(0x38), PrinterCondition::PaperOut);
    EXPECT_EQ(usbprint::lptCondition(0x10), PrinterCondition::Fault);
    EXPECT_EQ(usbprint::lptCondition(0x08), PrinterCondition::Offline);
}

} // namespace
} // namespace tarnvel::engine
