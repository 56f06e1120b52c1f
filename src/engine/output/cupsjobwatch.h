#pragma once

#include "core/print/spoolwatch.h"

#include <string>
#include <vector>

namespace tarnvel::engine {

// A job and its queue as CUPS tells them: Get-Job-Attributes, then, while the job may still
// print, Get-Printer-Attributes for what holds it.
//
// What CUPS can tell: whether the job is pending, held, processing, stopped, cancelled, aborted
// or completed, and what the queue and the printer report (stopped, printer-state-reasons such
// as media-empty, the printer's message). What it cannot: "completed" means the backend handed
// every byte to the device and the device closed the connection, not that paper came out; a
// printer that takes the data and then jams reports it, if at all, only through its own
// reasons, and only while CUPS still talks to it. A socket device that refuses connections
// leaves the job processing with no reason but the message.
class CupsJobWatch final : public print::SpoolWatch {
public:
    print::SpoolStatus status(const print::SpooledJob& job) override;
};

// The issue printer-state-reasons (and the queue's state) stand for; None for none that holds
// jobs. `stopped`: printer-state is stopped.
print::PrinterIssue issueOfReasons(const std::vector<std::string>& reasons, bool stopped);

// The job's name as Get-Job-Attributes tells it (Get-Jobs may leave a name that is not ASCII
// out); empty when unknown.
std::string cupsJobName(int jobId);

} // namespace tarnvel::engine
