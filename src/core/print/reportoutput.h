#pragma once

#include "core/common/result.h"
#include "core/common/wholefile.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace tarnvel {

// The output errors a job's log line explains (CoreError: PrinterMissing, where the printer's
// name; PrinterRejects, SpoolFailed, TooManyPages; DiskFull, where the file that could not be
// written whole); any other output error is reported by the failure word alone.

// The name the output of a queue job carries ("job" + the queue id): the PDF file's name ends in
// it and the spooler's job is called by it, so that after a kill the output can be found again.
inline std::string outputTag(std::int64_t queueId) { return "job" + std::to_string(queueId); }

// Where the last output went, for the print history.
struct OutputFacts {
    std::string printer; // the printer's queue, the PDF file, or "预览"
    int pages = 0;
    int copies = 0;
    // The system spooler's id of the job it took; 0 when none did (a receipt or label printer
    // spoken to directly, a file, a preview, a spooler that tells no id).
    int spoolJob = 0;
};

// The report engine as the print routines use it. The implementation is bound to the four
// ReportTables and reaches them by dataset name ("A".."D") and field name.
class ReportOutput {
public:
    virtual ~ReportOutput() = default;
    // Empties the report, then loads the template; an absent file leaves the report empty.
    virtual Result<void> load(const std::string& path) = 0;
    // Prepares the report (discarding earlier pages) and prints it without a dialog, with the
    // printer and copies of the loaded template; returns when the pages are spooled. Success
    // means the spooler took the job (it holds it even while its queue is stopped); a printer
    // that is missing or does not accept jobs is an error. A receipt or label printer spoken to
    // in its own command set succeeds only once it took every byte and reported no fault.
    virtual Result<void> print() = 0;
    // Prepares and shows the preview; returns when the operator has closed it.
    virtual Result<void> preview() = 0;

    // Names the outputs that follow after a queue job (outputTag); empty: no job. An output
    // that keeps no trace ignores it.
    virtual void setJobTag(std::string tag) { (void)tag; }
    // Whether an output named `tag` was completed, in this run or an earlier one: its file is
    // there, or the spooler holds or has printed a job of that name. False when unknown (a
    // preview keeps no trace): the job is then printed again.
    virtual bool outputDone(const std::string& tag) { (void)tag; return false; }
    // Where the last print() or preview() went and how many pages it had; empty when unknown.
    virtual OutputFacts lastOutput() const { return {}; }
    // The printer print() would print on, as the loaded template names it; empty for the
    // system's default printer, an output that prints on no printer (PDF files), or unknown.
    virtual std::string templatePrinter() const { return {}; }

    // Called during the print() calls that follow, once per document, the moment the last byte
    // of the document was taken: a raw printer's link took every byte, the spooler took the job,
    // the file is in its place. What the output checks after that moment (a raw printer's status)
    // may still fail the job, but paper may be out from here on. Empty: nobody is told.
    virtual void setTakenHandler(std::function<void()> taken) { (void)taken; }
    // A line of text printed above the documents that follow, on their first page (the mark of
    // a copy that may be a second one); empty: none.
    virtual void setRepeatMark(std::string mark) { (void)mark; }
};

} // namespace tarnvel
