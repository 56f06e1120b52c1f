#pragma once

#include "core/common/result.h"
#include "engine/pages.h"

#include <string>

namespace tarnvel::engine {

// What the spooler said when it took a job.
struct PrintReceipt {
    std::string printer; // the queue's own name ("Default" resolved)
    int jobId = 0;       // the spooler's id of the job; 0 where the platform does not tell
};

// Hands the pages to the system's spooler as one job without a dialog, and succeeds only when
// the spooler has taken it. `printer` empty takes the report's printer; "Default" (any case) is
// the system's default destination. Errors carry the codes of outputerror (a missing printer,
// a queue that does not accept jobs, a submission that failed) with the printer's name as where.
//
// Where CUPS is the spooler, the pages go as one PDF through libcups, which answers with the
// job's id or the reason it refused it (Qt's printer on CUPS reports success even when the queue
// rejects the job). Elsewhere (Windows) Qt's printer hands them to the system.
Result<PrintReceipt> spoolPages(const PreparedReport& report, const std::string& printer = {},
    const std::string& jobName = {});

// The two ways of spooling; spoolPages picks the platform's.
Result<PrintReceipt> spoolPagesWithCups(const PreparedReport& report, const std::string& printer,
    const std::string& jobName);
Result<PrintReceipt> spoolPagesWithQt(const PreparedReport& report, const std::string& printer,
    const std::string& jobName);

} // namespace tarnvel::engine
