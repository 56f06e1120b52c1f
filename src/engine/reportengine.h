#pragma once

#include "core/common/clock.h"
#include "core/memtable/memtable.h"
#include "core/print/rawsession.h"
#include "core/print/reportoutput.h"
#include "engine/expressions/functions.h"
#include "engine/layout/pages.h"
#include "engine/model/model.h"
#include "engine/output/rawprint/rawlinks.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>

namespace tarnvel::engine {

struct CompiledReport;

class QtMeasurer;

// Shows prepared pages to the operator and returns when the preview is closed. The window
// belongs to the app; the engine has no widgets.
using PreviewHandler = std::function<Result<void>(const PreparedReport& pages, const std::string& title)>;

// Compiles a report, lays it out over the tables' current records and returns the pages: the
// designer's preview runs this over the model it edits, as printing does over a loaded file.
Result<PreparedReport> prepareReport(const Report& report, const ReportTables& tables,
    const FunctionRegistry& functions, const Clock* clock = nullptr);

// The report engine as the print routines and the command line use it: compile -> lay out ->
// render over one report it is given (loaded from a file or set), bound to the four tables by
// dataset name. Prepared pages are kept until the next prepare, so printing and the preview never
// lay out twice. Editing a template is TemplateDocument's part.
class ReportEngine : public ReportOutput {
public:
    ReportEngine(const ReportTables& tables, const FunctionRegistry& functions, PreviewHandler preview = {},
        const Clock* clock = nullptr);
    ~ReportEngine() override;

    // Loads and compiles a template; an unchanged file comes compiled from the engine's cache.
    Result<void> load(const std::string& path) override;
    Result<void> print() override;
    Result<void> preview() override;
    // The spooler's job is named after the report and the tag ("批发出库单 job42").
    void setJobTag(std::string tag) override { m_jobTag = std::move(tag); }
    // A job of that tag that the spooler took whole; a preview leaves none.
    bool outputDone(const std::string& tag) override;
    // The printer (the spooler's name for it), the PDF file or "预览" of the last output, with
    // its pages and copies.
    OutputFacts lastOutput() const override { return m_lastOutput; }
    // Raw printers tell it once the link took every byte; spoolers once the job is submitted;
    // PDF files once the file is whole in its place.
    void setTakenHandler(std::function<void()> taken) override { m_taken = std::move(taken); }
    // Laid out above the first page's content: printing, PDF files and the preview alike.
    void setRepeatMark(std::string mark) override { m_repeatMark = std::move(mark); }
    std::string templatePrinter() const override { return m_report.page.printer; }

    const Report& report() const { return m_report; }
    void setReport(Report report);
    void setPreviewHandler(PreviewHandler preview) { m_preview = std::move(preview); }
    // The time limits of the links to raw printers.
    void setRawLinkLimits(const RawLinkLimits& limits) { m_rawLimits = limits; }

    // Lays the report out over the tables' current records, discarding earlier pages.
    Result<void> prepare();
    // The pages of the last prepare. After exportPdf and printing, which draw each page as it is
    // laid out and let it go, only the pages' sizes are kept.
    const PreparedReport& prepared() const { return m_prepared; }

    Result<void> printTo(const std::string& printer);
    Result<void> exportPdf(const std::string& path);
    Result<void> exportPng(const std::string& path, int dotsPerInch = 200);

    struct FileStamp {
        std::uintmax_t size = 0;
        long long written = 0;
        bool operator==(const FileStamp&) const = default;
    };

private:
    struct CachedTemplate {
        FileStamp stamp;
        std::shared_ptr<const CompiledReport> compiled;
    };

    Result<void> ensureCompiled();
    // The preview's title falls back to the file loaded.
    std::string title() const { return m_report.name.empty() ? m_path : m_report.name; }

    const ReportTables& m_tables;
    const FunctionRegistry& m_functions;
    PreviewHandler m_preview;
    const Clock* m_clock;
    std::unique_ptr<QtMeasurer> m_measurer;
    Report m_report;
    std::string m_path;
    std::shared_ptr<const CompiledReport> m_compiled;
    PreparedReport m_prepared;
    std::string m_jobTag;
    std::function<void()> m_taken;
    std::string m_repeatMark;
    // What earlier jobs found out about each raw printer, by printerKey.
    std::unordered_map<std::string, print::RawPrinterTraits> m_rawPrinters;
    RawLinkLimits m_rawLimits;
    OutputFacts m_lastOutput;
    std::unordered_map<std::string, CachedTemplate> m_templates;
};

} // namespace tarnvel::engine
