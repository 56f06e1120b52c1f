#include "core/print/jobsteps.h"

#include "core/api/listrow.h"
#include "core/api/paging.h"
#include "core/common/coreerror.h"
#include "core/common/currency.h"
#include "core/common/pathtext.h"
#include "core/print/lastprinted.h"
#include "core/print/printeroutages.h"
#include "core/print/printjournal.h"
#include "core/print/spoolfollower.h"

#include <filesystem>
#include <limits>

namespace tarnvel::print {

namespace read = api::read;

JobFailure::JobFailure(JobEnd end, Error error)
    : m_end(end)
    , m_error(std::move(error))
{
}

void failJob(Error error) { throw JobFailure(JobEnd::JobFault, std::move(error)); }

void take(Result<void> result)
{
    if (!result)
        failJob(result.error());
}

Json callApi(PrinterDeps& deps, std::string_view action, const api::PayloadBuilder& payload)
{
    const Result<std::string> body = deps.api.call(action, payload, api::BlockForm::Session);
    if (!body)
        failJob(body.error());
    bool repaired = false;
    Result<Json> answer = read::object(*body, &repaired);
    if (!answer) {
        // The transfer itself succeeded (a failed one comes back as the syserror1 object), so
        // an answer that does not read is this document's; the jobs behind it still print.
        Error error = answer.error();
        error.where = std::string(action);
        failJob(std::move(error));
    }
    if (read::isTransportFailure(*answer))
        throw JobFailure(JobEnd::TransportFault, makeError(CoreError::Transport, "server not reached", std::string(action)));
    if (repaired && deps.notes)
        deps.notes->textRepaired = true;
    return std::move(answer).value();
}

std::int64_t listTotal(const Json& answer)
{
    const std::int64_t total = take(read::total(answer));
    if (total > api::MaxListRows)
        failJob(makeError(CoreError::TooManyRows, "total above " + std::to_string(api::MaxListRows), "total"));
    return total;
}

JournalOwner journalOwner(const PrinterDeps& deps)
{
    const api::Session& session = deps.api.session();
    return JournalOwner { session.pAccid, session.httphead };
}

void rebuild(MemTable& table, const std::vector<FieldSpec>& fields)
{
    table.close();
    table.clearFieldDefs();
    for (const FieldSpec& field : fields)
        table.addFieldDef(field.def());
    table.clearIndexDefs();
    table.createTable();
    table.open();
}

void appendRecord(MemTable& table, const std::vector<FieldSpec>& fields, const Json& object,
    std::string_view noteno)
{
    take(table.append());
    writeFields(table, fields, object, noteno);
    take(table.post());
}

void writeFields(MemTable& table, const std::vector<FieldSpec>& fields, const Json& object,
    std::string_view noteno)
{
    for (const FieldSpec& field : fields)
        writeField(table, field, object, noteno);
}

void writeField(MemTable& table, const FieldSpec& field, const Json& object, std::string_view noteno)
{
    const std::string_view name = field.name;
    switch (field.reading) {
    case Reading::Computed:
        return;
    case Reading::Noteno:
        take(table.setText(name, noteno));
        return;
    default:
        break;
    }
    if (field.optional && !read::has(object, field.key))
        return;
    switch (field.reading) {
    case Reading::Text:
        take(table.setText(name, take(read::text(object, field.key))));
        return;
    case Reading::LineMarks:
        take(table.setText(name, lineMarks(take(read::text(object, field.key)))));
        return;
    case Reading::Amount:
        take(table.setCurrency(name, take(read::amount(object, field.key))));
        return;
    case Reading::AmountText:
        take(table.setText(name, take(read::amount(object, field.key)).toString()));
        return;
    case Reading::Integer:
        take(table.setInteger(name, take(read::integer(object, field.key))));
        return;
    case Reading::DateTime:
        take(table.setDateTime(name, take(read::dateTime(object, field.key))));
        return;
    case Reading::QuantityText:
        if (const std::optional<double> quantity = take(read::quantity(object, field.key)))
            take(table.setNumber(name, *quantity));
        return;
    case Reading::Computed:
    case Reading::Noteno:
        return;
    }
}

std::string replaceAll(std::string_view text, std::string_view from, std::string_view to)
{
    std::string out;
    out.reserve(text.size());
    std::size_t pos = 0;
    while (true) {
        const std::size_t hit = text.find(from, pos);
        if (hit == std::string_view::npos)
            break;
        out.append(text.substr(pos, hit - pos));
        out.append(to);
        pos = hit + from.size();
    }
    out.append(text.substr(pos));
    return out;
}

std::string lineMarks(std::string_view text) { return replaceAll(text, "<br/> ", "\r"); }

std::optional<std::int64_t> wholePart(std::string_view text)
{
    const std::optional<DecimalText> decimal = splitDecimal(text);
    if (!decimal)
        return std::nullopt;
    std::int64_t value = 0;
    for (const char c : decimal->whole) {
        if (value > (std::numeric_limits<std::int64_t>::max() - (c - '0')) / 10)
            return std::nullopt;
        value = value * 10 + (c - '0');
    }
    return decimal->negative ? -value : value;
}

std::string bareText(const Json& object, std::string_view key)
{
    const std::string text = take(read::text(object, key));
    if (text.empty() && object.at(std::string(key)).is_null())
        return "null";
    return text;
}

std::vector<Json> listObjects(const Json& answer, std::string_view key)
{
    const Json list = take(read::list(answer, key));
    std::vector<Json> out;
    out.reserve(list.size());
    for (const Json& element : list)
        out.push_back(take(api::listRow(element, std::string(key))));
    return out;
}

std::string templatePath(const PrinterDeps& deps, const std::string& fileName)
{
    return utf8OfPath(pathOfUtf8(deps.programFolder) / pathOfUtf8(fileName));
}

std::optional<JobEnd> loadTemplate(PrinterDeps& deps, const std::string& path)
{
    std::error_code ec;
    if (!std::filesystem::is_regular_file(pathOfUtf8(path), ec)) {
        deps.log.myShowAndSCROLL("报表格式 " + path + " 文件未找到！");
        return JobEnd::Handled;
    }
    if (const Result<void> loaded = deps.output.load(path); !loaded) {
        deps.log.myShowAndSCROLL("报表格式 " + path + " 无法读取: " + loaded.error().text());
        return JobEnd::JobFault;
    }
    return std::nullopt;
}

std::string heldPrinterLine(std::string_view printer, long long retryInSeconds)
{
    std::string line = outputFaultText(CoreError::PrinterOffline, printer) + "，其任务留在队列中，";
    line += retryInSeconds > 0 ? std::to_string(retryInSeconds) + " 秒后重试" : "下次检查时重试";
    return line;
}

std::optional<JobEnd> holdForPrinter(PrinterDeps& deps, const PrintOptions& options)
{
    if (!deps.outages || options.preview)
        return std::nullopt;
    const std::string printer = deps.output.templatePrinter();
    if (printer.empty())
        return std::nullopt;
    const std::optional<PrinterOutages::Hold> hold = deps.outages->held(printer);
    if (!hold)
        return std::nullopt;
    if (deps.notes)
        deps.notes->held = true;
    if (hold->tell)
        deps.log.myShowAndSCROLL(heldPrinterLine(printer, hold->retryIn.count()));
    return JobEnd::Handled;
}

bool acknowledge(api::ApiClient& api, std::int64_t id)
{
    api::PayloadBuilder payload;
    payload.bare("id", id);
    const Result<std::string> body = api.call("overbackprint", payload, api::BlockForm::Session);
    if (!body)
        return false;
    const Result<Json> answer = read::object(*body);
    // The answer carries nothing but a possible refusal; an exchange that failed comes back as
    // the local syserror1 object.
    return answer && !read::isTransportFailure(*answer) && !read::hasSyserror(*answer);
}

std::string outputFailureReason(const Error& error)
{
    const std::optional<CoreError> code = error.code.as<CoreError>();
    if (!code)
        return {};
    switch (*code) {
    case CoreError::PrinterMissing:
    case CoreError::PrinterRejects:
    case CoreError::DiskFull:
        return " " + outputFaultText(*code, error.where);
    case CoreError::SpoolFailed:
    case CoreError::BadPrinterAddress:
        return " " + outputFaultText(*code, error.where) + ": " + error.message;
    case CoreError::PaperOut:
    case CoreError::CoverOpen:
    case CoreError::PrinterOffline:
    case CoreError::PaperJam:
    case CoreError::RibbonOut:
    case CoreError::PrinterFault:
    case CoreError::LinkBroken:
    case CoreError::NotADevice:
    case CoreError::NoPermission:
    case CoreError::NoSerialPermission:
        return " " + outputFaultText(*code, error.where);
    case CoreError::TooManyPages:
        return " " + outputFaultText(*code);
    default:
        return {};
    }
}

bool acknowledgeJob(PrinterDeps& deps, std::int64_t id, std::optional<Error>* journalError)
{
    if (!acknowledge(deps.api, id))
        return false;
    if (deps.tally)
        ++deps.tally->acknowledged;
    if (deps.notes)
        deps.notes->acknowledged = true;
    if (deps.journal) {
        // A journal that cannot drop the job only costs a resent acknowledgement later.
        if (const auto cleared = deps.journal->forget(id, journalOwner(deps)); !cleared) {
            if (journalError)
                *journalError = cleared.error();
            else
                deps.log.myShowAndSCROLL(std::string(JournalFailedWord) + cleared.error().text(), "+");
        }
    }
    return true;
}

void recordFailure(PrinterDeps& deps, HistoryEntry entry, const Error& error)
{
    if (!deps.history)
        return;
    entry.ended = deps.history->now();
    entry.result = HistoryResult::Failed;
    entry.errorCode = std::string(error.code.spelling());
    const std::string reason = outputFailureReason(error);
    entry.errorText = reason.empty() ? error.text() : reason.substr(1);
    (void)deps.history->record(entry, nullptr);
}

PrinterIssue issueOf(const Error& error)
{
    const std::optional<CoreError> code = error.code.as<CoreError>();
    if (!code)
        return PrinterIssue::PrinterFault;
    switch (*code) {
    case CoreError::PrinterMissing:
        return PrinterIssue::PrinterMissing;
    case CoreError::PrinterRejects:
        return PrinterIssue::QueueRejecting;
    case CoreError::PaperOut:
    case CoreError::RibbonOut:
        return PrinterIssue::PaperOut;
    case CoreError::CoverOpen:
        return PrinterIssue::DoorOpen;
    case CoreError::PrinterOffline:
    case CoreError::LinkBroken:
        return PrinterIssue::Offline;
    case CoreError::PaperJam:
        return PrinterIssue::PaperJam;
    case CoreError::PrinterFault:
    case CoreError::SpoolFailed:
        return PrinterIssue::PrinterFault;
    default:
        return PrinterIssue::None;
    }
}

void reportOutputPrinter(PrinterDeps& deps, const Result<void>& shown, std::string_view noteno)
{
    const OutputFacts facts = deps.output.lastOutput();
    PrinterReport report;
    report.printer = facts.printer.empty() && !shown && !shown.error().where.empty() ? shown.error().where : facts.printer;
    if (deps.notes) {
        deps.notes->printed = shown.ok();
        deps.notes->outputIssue = shown ? PrinterIssue::None : issueOf(shown.error());
        deps.notes->printer = report.printer;
    }
    if (!deps.printers || report.printer.empty())
        return;
    // A job the spooler took is reported by its follower, once it knows how it went.
    if (shown && facts.spoolJob > 0 && deps.spoolWatch)
        return;
    if (!shown) {
        report.issue = issueOf(shown.error());
        // A template error or a full disk says nothing about the printer.
        if (report.issue == PrinterIssue::None)
            return;
        report.noteno = std::string(noteno);
    }
    deps.printers->printerReport(report);
}

JobEnd outputAndAcknowledge(PrinterDeps& deps, const PrintOptions& options, std::int64_t id,
    std::string_view failWord, std::string_view noteno, std::string_view templateFile,
    const HistoryDocument& document)
{
    const JournalOwner owner = journalOwner(deps);
    HistoryEntry attempt;
    if (deps.notes)
        deps.notes->historyRecorded = deps.history != nullptr; // every way out below records the attempt
    if (deps.history) {
        attempt.queueId = id;
        attempt.progid = document.progid;
        attempt.noteno = std::string(noteno);
        attempt.caption = std::string(document.caption);
        attempt.templateFile = std::string(templateFile);
        attempt.started = deps.history->now();
    }
    // Durable before anything reaches the printer: a kill from here on leaves an entry that the
    // next offer of the job checks against the output, so nothing prints twice; a journal that
    // cannot be written fails the job instead of printing it without a record.
    if (deps.journal) {
        if (const Result<void> recorded = deps.journal->recordPrinting(id, noteno, owner); !recorded) {
            const std::string reason = outputFailureReason(recorded.error());
            deps.log.myShowAndSCROLL(std::string(failWord)
                    + (reason.empty() ? std::string(JournalFailedWord) + recorded.error().text() : reason),
                "+");
            recordFailure(deps, std::move(attempt), recorded.error());
            return JobEnd::Handled;
        }
    }
    // Sent once before and not known to be out: this copy may be the second one, and shows it.
    const bool repeat = deps.journal && [&] {
        const std::optional<JournalEntry> entry = deps.journal->find(id, noteno, owner);
        return entry && entry->state == JournalState::Sent;
    }();
    deps.output.setJobTag(outputTag(id));
    if (repeat)
        deps.output.setRepeatMark(std::string(RepeatMark));
    // The moment paper may be out, durably: a kill from then on prints the job again only with
    // the repeat mark. A journal that cannot be written then keeps the job as printing.
    std::optional<Error> sentError;
    if (deps.journal) {
        deps.output.setTakenHandler([&] {
            if (Result<void> sent = deps.journal->recordSent(id, noteno, owner); !sent)
                sentError = sent.error();
        });
    }
    const Result<void> shown = options.preview ? deps.output.preview() : deps.output.print();
    deps.output.setTakenHandler({});
    if (repeat)
        deps.output.setRepeatMark({});
    deps.output.setJobTag({});
    if (deps.outages && !options.preview) {
        const std::string printer = deps.output.lastOutput().printer;
        if (shown)
            deps.outages->reached(printer);
        else if (PrinterOutages::isOutage(shown.error()) && !printer.empty())
            deps.outages->failed(printer);
    }
    if (!options.preview)
        reportOutputPrinter(deps, shown, noteno);
    else if (deps.notes)
        deps.notes->printed = shown.ok();
    if (!shown) {
        // Nothing reached the printer, unless it was sent (the checks after the last byte failed,
        // or an earlier copy was sent): a sent job stays, so that its next printout is marked.
        // Should the entry stay otherwise (the disk is full), the next offer finds no output of
        // the job and prints it.
        if (deps.journal) {
            const std::optional<JournalEntry> entry = deps.journal->find(id, noteno, owner);
            if (!entry || entry->state != JournalState::Sent)
                (void)deps.journal->forget(id, owner);
        }
        deps.log.myShowAndSCROLL(std::string(failWord) + outputFailureReason(shown.error()), "+");
        if (deps.history) {
            const OutputFacts facts = deps.output.lastOutput();
            attempt.printer = facts.printer;
            recordFailure(deps, std::move(attempt), shown.error());
        }
        return JobEnd::Handled;
    }
    if (deps.tally)
        ++deps.tally->printed;
    if (deps.lastPrinted)
        deps.lastPrinted->keep(templateFile, deps.tables, noteno);
    // On the disk before the acknowledgement goes out: an acknowledged job is always in the
    // history, whenever the program is killed.
    std::int64_t historyRow = 0;
    if (deps.history) {
        const OutputFacts facts = deps.output.lastOutput();
        attempt.printer = facts.printer;
        attempt.pages = facts.pages;
        attempt.copies = facts.copies;
        attempt.ended = deps.history->now();
        attempt.result = HistoryResult::Printed;
        historyRow = deps.history->record(attempt, &deps.tables);
    }
    // A journal that cannot be written now still holds the job as printing, which the output's
    // trace settles after a kill; it is told once, whichever write failed.
    std::optional<Error> journalError = std::move(sentError);
    const OutputFacts facts = deps.output.lastOutput();
    if (!options.preview && facts.spoolJob > 0 && deps.spoolWatch && deps.follower) {
        // The spooler took it, which is not yet printed: the follower acknowledges it once the
        // spooler reports it completed. Recorded with its job id, it is never spooled twice.
        if (deps.journal) {
            if (Result<void> spooled = deps.journal->recordSpooled(id, noteno, owner, facts.printer, facts.spoolJob);
                !spooled)
                deps.log.myShowAndSCROLL(std::string(JournalFailedWord) + spooled.error().text(), "+");
        }
        deps.follower->add(id, noteno, SpooledJob { facts.printer, facts.spoolJob }, historyRow, options.cupswait);
        return JobEnd::Handled;
    }
    if (deps.journal) {
        if (Result<void> printed = deps.journal->recordPrinted(id, noteno, owner); !printed)
            journalError = printed.error();
    }
    std::optional<Error> clearError;
    const bool told = acknowledgeJob(deps, id, &clearError);
    if (told && historyRow != 0)
        deps.history->acknowledged(historyRow);
    if (!journalError)
        journalError = std::move(clearError);
    deps.log.myShowAndSCROLL("ok", "+");
    if (journalError)
        deps.log.myShowAndSCROLL(std::string(JournalFailedWord) + journalError->text(), "+");
    if (!told)
        deps.log.myShowAndSCROLL(AckFailedWord, "+");
    return JobEnd::Handled;
}

std::string faultText(const Error& error)
{
    if (const std::optional<CoreError> code = error.code.as<CoreError>(); code && !error.where.empty()) {
        std::string text = dataFaultText(*code, error.where);
        if (*code == CoreError::TooManyRows)
            text += " " + std::to_string(api::MaxListRows);
        if (!text.empty())
            return text;
    }
    return "数据无法读取 (" + error.text() + ")";
}

JobEnd reportFailure(LogSink& log, const JobFailure& failure)
{
    if (failure.end() == JobEnd::JobFault)
        log.myShowAndSCROLL(std::string(DataFaultWord) + faultText(failure.error()), "+");
    return failure.end();
}

} // namespace tarnvel::print
