/*
 * Repeats a document from its history row and records the attempt as a row of its own. reprint
 * does the logging and recording around output, which loads the stored tables, then the template,
 * adjusts copies and mark, and sends the result to the target. One engine and one set of tables
 * serve all calls on a Reprinter, so output sets afresh what an earlier reprint may have left.
 */
#include "station/reprint.h"

#include "core/print/jobsteps.h"
#include "core/print/printeraddress.h"
#include "core/print/printjournal.h"
#include "core/print/rawlanguage.h"
#include "core/settings/settings.h"
#include "station/stationerror.h"

#include <system_error>

namespace tarnvel::station {

// A continuous page decides at once. Otherwise the template's printer must be a raw address that
// parses and whose language is not one for labels; an address that does not parse counts as no
// receipt.
bool isReceipt(const engine::Report& report)
{
    if (report.page.continuous)
        return true;
    if (!print::isRawPrinterAddress(report.page.printer))
        return false;
    const Result<print::PrinterAddress> address = print::parsePrinterAddress(report.page.printer);
    return address && !print::rawLanguage(address->language).labels;
}

std::string samePrinter(const print::HistoryEntry& entry)
{
    const std::string& printer = entry.printer;
    if (printer == "预览" || printer.ends_with(".pdf") || printer.ends_with(".PDF"))
        return {};
    return printer;
}

// The engine is built on m_tables and m_functions, which therefore have to stay declared before
// it. output later refills m_tables in place.
Reprinter::Reprinter(HistoryStore& store, std::filesystem::path programFolder, LogSink& log,
    engine::PreviewHandler preview)
    : m_store(store)
    , m_folder(std::move(programFolder))
    , m_log(log)
    , m_functions(engine::reportFunctionRegistry())
    , m_engine(m_tables, m_functions, std::move(preview))
{
}

Result<void> Reprinter::output(const print::HistoryEntry& entry, const ReprintTarget& target)
{
    if (Result<void> loaded = m_store.loadTables(entry.row, m_tables); !loaded)
        return loaded;
    const std::filesystem::path path = m_folder / entry.templateFile;
    // The error code overload does not throw: a path that cannot be examined is reported as a
    // missing template, like an empty name.
    std::error_code ec;
    if (entry.templateFile.empty() || !std::filesystem::is_regular_file(path, ec))
        return makeError(StationError::TemplateMissing, "报表格式 " + path.string() + " 文件未找到", path.string());
    if (Result<void> loaded = m_engine.load(path.string()); !loaded)
        return loaded;
    // Zero or less keeps the template's count. This has to follow the load, which brings in the
    // report being changed.
    if (target.copies > 0) {
        engine::Report report = m_engine.report();
        report.page.copies = target.copies;
        m_engine.setReport(std::move(report));
    }
    // The same line above the document as a copy that may be printed a second time carries.
    const bool marked = m_reprintMark == settings::ReprintMarkAll
        || (m_reprintMark == settings::ReprintMarkReceipts && isReceipt(m_engine.report()));
    // Set even when unmarked, with an empty text; otherwise the mark of an earlier reprint could
    // stay on this document.
    m_engine.setRepeatMark(marked ? std::string(print::RepeatMark) : std::string());
    switch (target.kind) {
    case ReprintTarget::Kind::Pdf:
        return m_engine.exportPdf(target.where);
    case ReprintTarget::Kind::Preview:
        return m_engine.preview();
    case ReprintTarget::Kind::Printer:
        break;
    }
    return m_engine.printTo(target.where.empty() ? samePrinter(entry) : target.where);
}

// The result is that of the output alone; a row that could not be recorded shows in the log but
// does not turn a printed document into a failure.
Result<void> Reprinter::reprint(const print::HistoryEntry& entry, const ReprintTarget& target)
{
    m_log.myShowAndSCROLL(" 重打 " + entry.noteno + " ... ");
    print::HistoryEntry attempt;
    attempt.progid = entry.progid;
    attempt.noteno = entry.noteno;
    attempt.caption = entry.caption;
    attempt.templateFile = entry.templateFile;
    attempt.started = m_store.now();
    const Result<void> shown = output(entry, target);
    // Printer, pages and copies come from what the engine reports, not from the old entry or the
    // target, since either may leave them open.
    const OutputFacts facts = m_engine.lastOutput();
    attempt.printer = facts.printer;
    attempt.pages = facts.pages;
    attempt.copies = facts.copies;
    attempt.ended = m_store.now();
    if (shown) {
        attempt.result = print::HistoryResult::Reprinted;
    } else {
        attempt.result = print::HistoryResult::Failed;
        attempt.errorCode = std::string(shown.error().code.spelling());
        const std::string reason = print::outputFailureReason(shown.error());
        // A reason that is present loses its first character; without one, the error's own text is
        // stored.
        attempt.errorText = reason.empty() ? shown.error().text() : reason.substr(1);
    }
    // The printout stands whether or not its row can be written; the line says which.
    m_store.setTellsWriteFailures(false);
    // The store is shared with its owner, so its own messages are silenced for this one row and
    // switched on again whether or not the write succeeded.
    const bool recorded = m_store.record(attempt, nullptr) != 0;
    m_store.setTellsWriteFailures(true);
    m_log.myShowAndSCROLL(shown ? std::string("ok") : "失败 " + attempt.errorText, "+");
    if (!recorded)
        m_log.myShowAndSCROLL(" (未记入打印历史: " + m_store.lastWriteFailure() + ")", "+");
    return shown;
}

} // namespace tarnvel::station
