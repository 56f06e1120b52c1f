#include "station/reprint.h"

#include "core/print/jobsteps.h"
#include "core/print/printeraddress.h"
#include "core/print/rawlanguage.h"
#include "core/settings/settings.h"
#include "station/stationerror.h"

#include <algorithm>
#include <optional>
#include <system_error>

namespace tarnvel::station {

bool isReceipt(const engine::Report& report)
{
    if (report.page.continuous)
        return true;
    if (!print::isRawPrinterAddress(report.page.printer))
        return false;
    const Result<print::PrinterAddress> address = print::parsePrinterAddress(report.page.printer);
    return address && !print::rawLanguage(address->language).labels;
}

void addReprintMark(engine::Report& report)
{
    if (report.bands.empty())
        return;
    const engine::PageSettings& page = report.page;
    const double paper = page.orientation == engine::Orientation::Landscape ? page.heightMm : page.widthMm;
    double left = page.margins.left;
    double right = paper - page.margins.right;
    if (const std::optional<print::PrintHead> head = print::printHeadOf(page.printer, paper)) {
        left = std::max(left, head->leftMm);
        right = std::min(right, head->rightMm());
    }
    auto band = std::find_if(report.bands.begin(), report.bands.end(), [](const engine::Band& b) {
        return b.kind == engine::BandKind::ReportTitle || b.kind == engine::BandKind::PageHeader;
    });
    if (band == report.bands.end())
        band = report.bands.begin();
    constexpr double Width = 12;
    engine::ReportObject mark;
    mark.kind = engine::ObjectKind::Text;
    mark.name = "重打标记";
    mark.text = "重打";
    mark.font.sizePt = 8;
    mark.font.bold = true;
    mark.hAlign = engine::HAlign::Right;
    mark.x = std::max(0.0, right - page.margins.left - Width);
    mark.width = std::min(Width, std::max(1.0, right - left));
    mark.y = 0;
    mark.height = std::min(4.0, std::max(1.0, band->height));
    band->objects.push_back(mark);
    (void)engine::assignElementIds(report);
}

std::string samePrinter(const print::HistoryEntry& entry)
{
    const std::string& printer = entry.printer;
    if (printer == "预览" || printer.ends_with(".pdf") || printer.ends_with(".PDF"))
        return {};
    return printer;
}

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
    std::error_code ec;
    if (entry.templateFile.empty() || !std::filesystem::is_regular_file(path, ec))
        return makeError(StationError::TemplateMissing, "报表格式 " + path.string() + " 文件未找到", path.string());
    if (Result<void> loaded = m_engine.load(path.string()); !loaded)
        return loaded;
    const bool marked = m_reprintMark == settings::ReprintMarkAll
        || (m_reprintMark == settings::ReprintMarkReceipts && isReceipt(m_engine.report()));
    if (target.copies > 0 || marked) {
        engine::Report report = m_engine.report();
        if (target.copies > 0)
            report.page.copies = target.copies;
        if (marked)
            addReprintMark(report);
        m_engine.setReport(std::move(report));
    }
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
    const OutputFacts facts = m_engine.lastOutput();
    attempt.printer = facts.printer;
    attempt.pages = facts.pages;
    attempt.copies = facts.copies;
    attempt.ended = m_store.now();
    if (shown) {
        attempt.result = print::HistoryResult::Reprinted;
        m_log.myShowAndSCROLL("ok", "+");
    } else {
        attempt.result = print::HistoryResult::Failed;
        attempt.errorCode = std::string(shown.error().code.spelling());
        const std::string reason = print::outputFailureReason(shown.error());
        attempt.errorText = reason.empty() ? shown.error().text() : reason.substr(1);
        m_log.myShowAndSCROLL("失败 " + attempt.errorText, "+");
    }
    (void)m_store.record(attempt, nullptr);
    return shown;
}

} // namespace tarnvel::station
