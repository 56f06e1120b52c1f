#pragma once

#include "core/common/result.h"
#include "engine/layout/pages.h"

#include <functional>
#include <string>

namespace tarnvel::engine {

// What the spooler said when it took a job.
struct PrintReceipt {
    std::string printer; // the queue's own name ("Default" resolved)
    int jobId = 0;       // the spooler's id of the job; 0 where the platform does not tell
    bool processIdUnanswered = false; // a raw printer that let its process-ID request go unanswered
};

// Hands the pages to the system's spooler as one job without a dialog, and succeeds only when
// the spooler has taken it. `printer` empty takes the report's printer; "Default" (any case) is
// the system's default destination. Errors carry the output codes of CoreError (a missing printer,
// a queue that does not accept jobs, a submission that failed) with the printer's name as where.
//
// Where CUPS is the spooler, the pages go as one PDF through libcups, which answers with the
// job's id or the reason it refused it (Qt's printer on CUPS reports success even when the queue
// rejects the job). Elsewhere (Windows) Qt's printer hands them to the system.
Result<PrintReceipt> spoolPages(const PreparedReport& report, const std::string& printer = {},
    const std::string& jobName = {});

// The pages of one job, produced one at a time: hands each page in order to `page` (a layout's
// page sink), so that a job is drawn for the spooler while it is laid out and no page is kept
// once drawn. The copies and the print offset are those of the report the pages come from.
using PageSource = std::function<Result<void>(const PageSink& page)>;

// spoolPages for pages that are produced while the job is drawn. `printer` is the printer to use
// ("Default" or empty: the system's default); it is looked up before the first page.
Result<PrintReceipt> spoolPageStream(const std::string& printer, const std::string& jobName, const PageSource& pages);

// Whether the spooler holds, prints or has printed a job of this user whose name ends in
// `nameEnd`: a job that was taken whole (pending, processing, stopped or completed). False for
// held, cancelled and aborted jobs, and where the spooler cannot be asked (Qt's printer path).
bool spooledJobNamed(const std::string& nameEnd);

// The dots per millimetre a system queue prints at, where its driver tells (a label printer's
// 203 or 300 dpi); 0 when unknown. Barcodes are laid out on that grid.
double queueDotsPerMm(const std::string& printer);

// The two ways of spooling; spoolPageStream picks the platform's.
Result<PrintReceipt> spoolPageStreamWithCups(const std::string& printer, const std::string& jobName,
    const PageSource& pages);
Result<PrintReceipt> spoolPageStreamWithQt(const std::string& printer, const std::string& jobName,
    const PageSource& pages);

} // namespace tarnvel::engine
