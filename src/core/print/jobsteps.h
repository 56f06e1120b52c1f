#pragma once

#include "core/api/apiclient.h"
#include "core/api/reading.h"
#include "core/catalogue/catalogue.h"
#include "core/common/logsink.h"
#include "core/common/result.h"
#include "core/memtable/memtable.h"
#include "core/print/printhistory.h"
#include "core/print/printoptions.h"
#include "core/print/printroutines.h"
#include "core/print/reportoutput.h"
#include "core/print/spoolwatch.h"

#include <cstdint>
#include <exception>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The steps the print routines share: API calls that end a job on failure, table rebuilds,
// field writes by reading rule, the template check, and the output block with its
// acknowledgement.
namespace tarnvel::print {

using Json = api::read::Json;

class LastPrinted;
class PrinterOutages;
class PrintJournal;
class PrinterReports;
class SpoolFollower;
class SpoolWatch;
struct JournalOwner;

// What the steps of one job noticed on the way that is not a failure; reset for every job.
struct JobNotes {
    bool textRepaired = false;    // an answer carried bytes that are not UTF-8, read as U+FFFD
    bool historyRecorded = false; // the job's attempt has its row in the history already
    bool acknowledged = false;    // the server took an acknowledgement of the job
    bool printed = false;         // the output succeeded (a job the spooler took: spooled)
    PrinterIssue outputIssue = PrinterIssue::None; // what the printer reported when the output failed
    std::string printer;          // the printer the output went to, where known
    bool held = false;            // its printer is held (PrinterOutages): not tried, nothing to record
};

// What every print routine works with.
struct PrinterDeps {
    api::ApiClient& api;
    ReportTables& tables;
    ReportOutput& output;
    LogSink& log;
    // The operator's choices as they stand when a job starts.
    std::function<PrintOptions()> options;
    // The program folder, where the templates are.
    std::string programFolder;
    // Printed but unacknowledged jobs; none keeps no journal.
    PrintJournal* journal = nullptr;
    // Counts of outputs and acknowledgements; may be none.
    JobTally* tally = nullptr;
    // The last document of each template, for the design sessions' preview; may be none.
    LastPrinted* lastPrinted = nullptr;
    // What the job in hand noticed; may be none.
    JobNotes* notes = nullptr;
    // Every attempt's outcome, and the tables of each printed document; may be none.
    PrintHistory* history = nullptr;
    // Printers that were not reached, whose jobs wait for their back-off; may be none.
    PrinterOutages* outages = nullptr;
    // The system spooler, asked how the jobs it took are doing; none: a job the spooler took
    // counts as printed.
    SpoolWatch* spoolWatch = nullptr;
    // Told how each printer the jobs use is doing; may be none.
    PrinterReports* printers = nullptr;
    // Follows the jobs the spooler took (with spoolWatch); set by the print routines.
    SpoolFollower* follower = nullptr;
    // The document job the check dispatches after this one, whose first requests may go out
    // while this one prints; may be none.
    const std::optional<NextJob>* nextJob = nullptr;
};

// A failure that ends a job early. Thrown by the steps below and caught once, by the routine,
// which turns it into the job's end: a fault of the job's data ends that job only; a server that
// cannot be reached ends the queue check.
class JobFailure : public std::exception {
public:
    JobFailure(JobEnd end, Error error);
    JobEnd end() const { return m_end; }
    const Error& error() const { return m_error; }
    const char* what() const noexcept override { return m_error.message.c_str(); }

private:
    JobEnd m_end;
    Error m_error;
};

[[noreturn]] void failJob(Error error);

// The value, or the job ends as a fault of its data.
template<typename T>
T take(Result<T> result)
{
    if (!result)
        failJob(result.error());
    return std::move(result).value();
}
void take(Result<void> result);

// Sends one API call with a session-form block and returns the answer as a JSON object. Only an
// exchange that failed means the server cannot be reached; a payload the builder refused and an
// answer that is not a JSON object (cut off, damaged) are faults of this job's data. Bytes that
// are not UTF-8 are read as U+FFFD and noted in the job's notes.
Json callApi(PrinterDeps& deps, std::string_view action, const api::PayloadBuilder& payload);

// The "total" of a list page, which must be a whole number no larger than any list can be
// (api::MaxListRows); anything else is a fault of this job's data.
std::int64_t listTotal(const Json& answer);

// The owner of this station's journal entries: the session's account and server.
JournalOwner journalOwner(const PrinterDeps& deps);

// close, clear field definitions, add each field, clear index definitions, create, open.
void rebuild(MemTable& table, const std::vector<FieldSpec>& fields);
// Appends one record, writes the fields from `object` and posts it.
void appendRecord(MemTable& table, const std::vector<FieldSpec>& fields, const Json& object,
    std::string_view noteno = {});
// Writes every field but the computed ones; optional fields only when their key is present.
void writeFields(MemTable& table, const std::vector<FieldSpec>& fields, const Json& object,
    std::string_view noteno);
void writeField(MemTable& table, const FieldSpec& field, const Json& object, std::string_view noteno);

// Every occurrence, left to right, without rescanning replaced text.
std::string replaceAll(std::string_view text, std::string_view from, std::string_view to);
// "<br/> " (with its space) becomes one carriage return.
std::string lineMarks(std::string_view text);

// The whole part of a decimal number written with "." ("12", "12.0", "-3.7"), truncated toward
// zero; nothing for anything else.
std::optional<std::int64_t> wholePart(std::string_view text);

// A member's text for a bare payload value; a JSON null stays the literal null.
std::string bareText(const Json& object, std::string_view key);

// The list member of an answer, each element as an object (or the text of one).
std::vector<Json> listObjects(const Json& answer, std::string_view key);

// The full path of a template in the program folder.
std::string templatePath(const PrinterDeps& deps, const std::string& fileName);

// Checks that the template exists and loads it. Logs the missing file on a new line (the job is
// handled) or a template that cannot be loaded (a fault of this job). Nothing when loaded.
std::optional<JobEnd> loadTemplate(PrinterDeps& deps, const std::string& path);

// After the template is loaded: a job whose printer is held after it was not reached
// (PrinterOutages) ends here, before its document is fetched, unprinted and unacknowledged. The
// first job held for a printer in a check logs one line for it; the others log nothing. Nothing
// when the job goes on (and never for a preview).
std::optional<JobEnd> holdForPrinter(PrinterDeps& deps, const PrintOptions& options);

// The line that tells that a printer's jobs wait ("打印机离线 escpos://... ，其任务留在队列中，30 秒后重试").
std::string heldPrinterLine(std::string_view printer, long long retryInSeconds);

// Sends overbackprint for the queue entry. False when the server was not told.
bool acknowledge(api::ApiClient& api, std::int64_t id);
// acknowledge(), counted in the tally, and the job cleared from the journal once the server took
// it. A journal that could not be written is logged on the job's line, or, when `journalError`
// is given, left there for the caller to tell once.
bool acknowledgeJob(PrinterDeps& deps, std::int64_t id, std::optional<Error>* journalError = nullptr);

// The history's row of a job that reached no printer: its code and text come from `error`.
void recordFailure(PrinterDeps& deps, HistoryEntry entry, const Error& error);

// The printer issue an output error stands for; None for errors that are not the printer's (a
// template, a file).
PrinterIssue issueOf(const Error& error);
// Tells deps.printers how the printer of the output just tried is doing.
void reportOutputPrinter(PrinterDeps& deps, const Result<void>& shown, std::string_view noteno);

// The reason appended after the failure word when the output failed: which printer is missing
// or refuses jobs, or what the spooler said; empty for other failures.
std::string outputFailureReason(const Error& error);

// Records the job as printing in the journal, previews or prints it under the job's output tag,
// records it as printed, then acknowledges and appends "ok". A journal that cannot record the
// job before its output (a full disk) fails the job unprinted; a failing output appends
// `failWord` and the reason; both leave the job unacknowledged. An acknowledgement that did not
// reach the server is shown after the "ok": the job was printed and stays in the journal, so
// that the server's next offer is acknowledged without a second printout. `noteno` names the job
// in the journal (label and shift jobs: their NOTEID); what was printed is kept as the last
// document of `templateFile`. The attempt goes into the history, a printed document with its
// tables and before its acknowledgement is sent.
JobEnd outputAndAcknowledge(PrinterDeps& deps, const PrintOptions& options, std::int64_t id,
    std::string_view failWord, std::string_view noteno, std::string_view templateFile,
    const HistoryDocument& document);

// Appended, once a job, when the journal could not be written after the printout.
inline constexpr std::string_view JournalFailedWord = " 打印记录无法写入: ";

// Appended to "ok" when the acknowledgement did not reach the server.
inline constexpr std::string_view AckFailedWord = " 回执失败";
// Appended to a job's line when its data could not be read; the error follows.
inline constexpr std::string_view DataFaultWord = " 数据错误: ";
inline constexpr std::string_view InterfaceFailedLine = "接口调用失败！";

// A data fault in the operator's words: "缺少字段 REMARK0", "字段 TOTAL 不是整数", ...; a fault
// without a known wording keeps its own text in brackets.
std::string faultText(const Error& error);

// Logs how a job failed: a data fault on the job's line, nothing for a transport fault (the
// queue check reports it).
JobEnd reportFailure(LogSink& log, const JobFailure& failure);

} // namespace tarnvel::print
