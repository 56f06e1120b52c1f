#pragma once

#include "core/common/result.h"
#include "core/common/wholefile.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace tarnvel {

// Codes of the output errors that a job's log line explains; any other output error is reported
// by the failure word alone.
namespace outputerror {
    inline constexpr std::string_view PrinterMissing = "printer-missing"; // where: the printer's name
    inline constexpr std::string_view PrinterRejects = "printer-rejects"; // the queue does not accept jobs
    inline constexpr std::string_view SpoolFailed = "spool-failed"; // the spooler did not take the job
    inline constexpr std::string_view TooManyPages = "too-many-pages"; // a runaway layout, refused
    inline constexpr std::string_view DiskFull = fileerror::DiskFull; // where: the file that could not be written whole
    // Raw printers (receipt and label printers spoken to in their own command set); where: the
    // printer's address as the template writes it.
    inline constexpr std::string_view BadAddress = "printer-address";      // the address does not read
    inline constexpr std::string_view PaperOut = "printer-paper-out";      // paper end, or stopped by it
    inline constexpr std::string_view CoverOpen = "printer-cover-open";    // cover or print head open
    inline constexpr std::string_view PrinterOffline = "printer-offline";  // paused, switched off, not reached
    inline constexpr std::string_view PaperJam = "printer-paper-jam";      // paper jam or cutter error
    inline constexpr std::string_view RibbonOut = "printer-ribbon-out";    // labels: the ribbon ran out
    inline constexpr std::string_view PrinterFault = "printer-fault";      // any other error the printer reports
    inline constexpr std::string_view LinkBroken = "printer-link-broken";  // the connection broke mid-document
} // namespace outputerror

// The name the output of a queue job carries ("job" + the queue id): the PDF file's name ends in
// it and the spooler's job is called by it, so that after a kill the output can be found again.
inline std::string outputTag(std::int64_t queueId) { return "job" + std::to_string(queueId); }

// Where the last output went, for the print history.
struct OutputFacts {
    std::string printer; // the printer's queue, the PDF file, or "预览"
    int pages = 0;
    int copies = 0;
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
    // that is missing or does not accept jobs is an error.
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
};

} // namespace tarnvel
