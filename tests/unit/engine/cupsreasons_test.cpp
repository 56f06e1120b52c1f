#include "engine/output/cupsjobwatch.h"

#include <gtest/gtest.h>

namespace tarnvel::engine {
namespace {

using print::PrinterIssue;

// Catches a warning or report taken for a fault that holds the job (a printer low on toner
// would stop every acknowledgement), a fault missed behind its "-error" suffix, and a stopped
// queue not told when the printer gives no reason of its own.
TEST(CupsReasons, WhatHoldsAJob)
{
    struct Case {
        std::vector<std::string> reasons;
        bool stopped;
        PrinterIssue issue;
    };
    const Case cases[] = {
        { { "none" }, false, PrinterIssue::None },
        { { "none" }, true, PrinterIssue::QueueStopped },
        { { "paused" }, false, PrinterIssue::QueueStopped },
        { { "media-empty-error" }, false, PrinterIssue::PaperOut },
        { { "media-needed" }, false, PrinterIssue::PaperOut },
        { { "media-empty-warning" }, false, PrinterIssue::None },
        { { "media-low-report", "toner-low-warning" }, false, PrinterIssue::None },
        { { "media-jam-error" }, false, PrinterIssue::PaperJam },
        { { "door-open" }, false, PrinterIssue::DoorOpen },
        { { "connecting-to-device" }, false, PrinterIssue::Offline },
        { { "offline-report" }, false, PrinterIssue::None },
        { { "cups-insecure-filter-warning", "offline" }, false, PrinterIssue::Offline },
        // Paper first: it is what the operator fixes at the printer.
        { { "offline", "media-empty" }, false, PrinterIssue::PaperOut },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.reasons) + (c.stopped ? " stopped" : ""));
        EXPECT_EQ(issueOfReasons(c.reasons, c.stopped), c.issue);
    }
}

} // namespace
} // namespace tarnvel::engine
