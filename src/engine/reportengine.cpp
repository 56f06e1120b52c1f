#include "engine/reportengine.h"

#include "core/print/printeraddress.h"
#include "engine/common/engineerror.h"
#include "engine/layout/layout.h"
#include "engine/model/reportfile.h"
#include "engine/output/printspooler.h"
#include "engine/output/rawprint/rawprinter.h"
#include "engine/output/renderoutput.h"
#include "engine/text/qtfonts.h"

#include <algorithm>
#include <filesystem>
#include <optional>

namespace tarnvel::engine {

Result<PreparedReport> prepareReport(const Report& report, const ReportTables& tables,
    const FunctionRegistry& functions, const Clock* clock)
{
    auto compiled = compileReport(report, functions);
    if (!compiled)
        return compiled.error();
    QtMeasurer measurer;
    const DateTime now = clock ? clock->now() : SystemClock().now();
    return layoutReport(**compiled, tables, measurer, now);
}

// The tables, the functions and the clock are held by reference or pointer, so they must outlive
// the engine. Without a clock the system's time is used.
ReportEngine::ReportEngine(const ReportTables& tables, const FunctionRegistry& functions, PreviewHandler preview,
    const Clock* clock)
    : m_tables(tables)
    , m_functions(functions)
    , m_preview(std::move(preview))
    , m_clock(clock)
    , m_measurer(std::make_unique<QtMeasurer>())
{
}

// Defined here because the header only declares QtMeasurer, and unique_ptr needs the complete type
// to delete it.
ReportEngine::~ReportEngine() = default;

void ReportEngine::setReport(Report report)
{
    m_report = std::move(report);
    m_compiled.reset();
    m_prepared = PreparedReport {};
}

namespace {

// When the cache holds this many templates, the next one stored empties it first; the report in
// use survives through its own shared pointer.
constexpr std::size_t MaxCachedTemplates = 64;

// Gives nothing when the size or the time cannot be read; load then neither looks in the cache nor
// adds to it.
std::optional<ReportEngine::FileStamp> stampOf(const std::string& path)
{
    std::error_code ec;
    const auto size = std::filesystem::file_size(path, ec);
    if (ec)
        return std::nullopt;
    const auto written = std::filesystem::last_write_time(path, ec);
    if (ec)
        return std::nullopt;
    return ReportEngine::FileStamp { size, written.time_since_epoch().count() };
}

} // namespace

// Every job loads its template; a file unchanged since it was last loaded (same size and time of
// writing, to the file system's resolution) is taken from the cache, already compiled. A template
// saved in the designer has a new time and is read again.
Result<void> ReportEngine::load(const std::string& path)
{
    setReport(Report {});
    m_path.clear();
    // Taken before the file is read: if the file changes in between, the entry carries the old
    // stamp and the next load reads it again.
    const std::optional<FileStamp> stamp = stampOf(path);
    if (stamp) {
        auto cached = m_templates.find(path);
        if (cached != m_templates.end() && cached->second.stamp == *stamp) {
            m_report = cached->second.compiled->model;
            m_compiled = cached->second.compiled;
            m_path = path;
            return {};
        }
    }
    Result<Report> loaded = loadReportFile(path);
    if (!loaded)
        return loaded.error();
    setReport(std::move(*loaded));
    m_path = path;
    // Expressions are parsed here, once; a template that does not parse fails its load.
    if (Result<void> ok = ensureCompiled(); !ok)
        return ok;
    if (stamp) {
        if (m_templates.size() >= MaxCachedTemplates)
            m_templates.clear();
        m_templates[path] = CachedTemplate { *stamp, m_compiled };
    }
    return {};
}

// A failed compile stores nothing, so the next call tries again and returns the error anew.
Result<void> ReportEngine::ensureCompiled()
{
    if (m_compiled)
        return {};
    auto compiled = compileReport(m_report, m_functions);
    if (!compiled)
        return compiled.error();
    m_compiled = std::move(*compiled);
    return {};
}

Result<void> ReportEngine::prepare()
{
    m_prepared = PreparedReport {};
    if (Result<void> ok = ensureCompiled(); !ok)
        return ok;
    const DateTime now = m_clock ? m_clock->now() : SystemClock().now();
    Result<PreparedReport> laid = layoutReport(*m_compiled, m_tables, *m_measurer, now, MaxReportPages, m_repeatMark);
    if (!laid)
        return laid.error();
    m_prepared = std::move(*laid);
    return {};
}

Result<void> ReportEngine::print()
{
    return printTo({});
}

namespace {

// The process-ID a raw printer confirms the job by: the queue id's last digits where the job has
// one ("job42"), else a running number.
unsigned processIdOf(const std::string& tag)
{
    static unsigned running = 0;
    unsigned id = 0;
    bool digits = false;
    for (const char c : tag) {
        if (c >= '0' && c <= '9') {
            id = (id * 10 + static_cast<unsigned>(c - '0')) % 10000;
            digits = true;
        }
    }
    return digits ? id : ++running % 10000;
}

} // namespace

// Drawn for the spooler (or the raw printer) while it is laid out, page by page, as exportPdf
// does. A raw printer's address says its dots, a system queue may tell them: barcodes are then
// laid out on whole dots.
Result<void> ReportEngine::printTo(const std::string& printer)
{
    m_prepared = PreparedReport {};
    m_lastOutput = OutputFacts {};
    if (Result<void> ok = ensureCompiled(); !ok)
        return ok;
    const DateTime now = m_clock ? m_clock->now() : SystemClock().now();
    std::optional<Result<PreparedReport>> laid;
    const std::string jobName = m_jobTag.empty() ? m_report.name : m_report.name + " " + m_jobTag;
    const std::string& target = printer.empty() ? m_compiled->model.page.printer : printer;
    m_lastOutput.printer = target;
    std::optional<print::PrinterAddress> raw;
    if (print::isRawPrinterAddress(target)) {
        Result<print::PrinterAddress> address = print::parsePrinterAddress(target);
        if (!address)
            return address.error();
        raw = std::move(*address);
    }
    // A system queue is asked its resolution only where barcodes need it.
    const bool barcodes = std::any_of(m_compiled->model.bands.begin(), m_compiled->model.bands.end(), [](const Band& band) {
        return std::any_of(band.objects.begin(), band.objects.end(),
            [](const ReportObject& o) { return o.kind == ObjectKind::Barcode; });
    });
    const double dotsPerMm = raw ? raw->dotsPerMm() : barcodes ? queueDotsPerMm(target) : 0;
    const PageSource source = [&](const PageSink& page) -> Result<void> {
        laid = layoutReport(*m_compiled, m_tables, *m_measurer, now, page, MaxReportPages, dotsPerMm, m_repeatMark);
        if (!*laid)
            return laid->error();
        return {};
    };
    // Many receipt printers know no process-ID request or answer no status: what the first job
    // to a printer found out spares the next ones the wait (and a printer that answered once and
    // is silent now is not taken for one that never answers).
    Result<PrintReceipt> spooled = raw
        ? printRaw(*raw, jobName, source, processIdOf(m_jobTag), m_rawLimits, &m_rawPrinters[print::printerKey(*raw)],
              m_taken)
        : spoolPageStream(target, jobName, source);
    if (!raw && spooled && m_taken)
        m_taken(); // the spooler holds the job
    if (laid && *laid)
        m_prepared = std::move(**laid);
    m_lastOutput = OutputFacts { spooled ? spooled->printer : target, static_cast<int>(m_prepared.pages.size()),
        m_prepared.copies, spooled && !raw ? spooled->jobId : 0 };
    if (!spooled)
        return spooled.error();
    return {};
}

bool ReportEngine::outputDone(const std::string& tag)
{
    // The leading space is the one printTo puts between report name and tag. Without a tag there
    // is nothing to tell jobs apart by, so the answer is no.
    return !tag.empty() && spooledJobNamed(" " + tag);
}

Result<void> ReportEngine::preview()
{
    if (!m_preview)
        return makeError(EngineError::Preview, "no preview window is available here");
    m_lastOutput = OutputFacts {};
    if (Result<void> ok = prepare(); !ok)
        return ok;
    m_lastOutput = OutputFacts { "预览", static_cast<int>(m_prepared.pages.size()), m_prepared.copies };
    return m_preview(m_prepared, title());
}

// Each page is drawn into the file as soon as it is laid out and then let go, so that memory
// stays flat however long the document is; the page count is known before the first page.
Result<void> ReportEngine::exportPdf(const std::string& path)
{
    m_prepared = PreparedReport {};
    if (Result<void> ok = ensureCompiled(); !ok)
        return ok;
    const DateTime now = m_clock ? m_clock->now() : SystemClock().now();
    std::optional<Result<PreparedReport>> laid;
    Result<void> written = writePdfFile(path, m_report.name, [&](PdfPageWriter& pdf) -> Result<void> {
        laid = layoutReport(*m_compiled, m_tables, *m_measurer, now,
            [&](const PreparedReport& pages, std::size_t index) { return pdf.add(pages, index); }, MaxReportPages, 0,
            m_repeatMark);
        if (!*laid)
            return laid->error();
        return {};
    });
    if (laid && *laid)
        m_prepared = std::move(**laid);
    m_lastOutput = OutputFacts { path, static_cast<int>(m_prepared.pages.size()), m_prepared.copies };
    if (written && m_taken)
        m_taken(); // the file is whole under its name
    return written;
}

Result<void> ReportEngine::exportPng(const std::string& path, int dotsPerInch)
{
    // Unlike exportPdf, this holds the drawn content of the whole report in memory until writePng
    // is through.
    if (Result<void> ok = prepare(); !ok)
        return ok;
    return writePng(m_prepared, path, dotsPerInch);
}

} // namespace tarnvel::engine
