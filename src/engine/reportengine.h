#pragma once

#include "core/common/clock.h"
#include "core/memtable/memtable.h"
#include "core/print/reportoutput.h"
#include "engine/compiledreport.h"
#include "engine/functions.h"
#include "engine/model.h"
#include "engine/pages.h"

#include <functional>
#include <memory>
#include <string>

namespace tarnvel::engine {

class QtMeasurer;

// Shows prepared pages to the operator and returns when the preview is closed. The window
// belongs to the app; the engine has no widgets.
using PreviewHandler = std::function<Result<void>(const PreparedReport& pages, const std::string& title)>;

// The report engine as the print routines, the designer and the command line use it: one loaded
// template, bound to the four tables by dataset name. Prepared pages are kept until the next
// prepare, so printing and the preview never lay out twice.
class ReportEngine : public ReportOutput {
public:
    ReportEngine(const ReportTables& tables, const FunctionRegistry& functions, PreviewHandler preview = {},
        const Clock* clock = nullptr);
    ~ReportEngine() override;

    Result<void> load(const std::string& path) override;
    Result<void> print() override;
    Result<void> preview() override;

    // Empties the report (one blank A4 portrait page, printer "Default").
    void clear();
    const Report& report() const { return m_report; }
    void setReport(Report report);
    // The name the designer shows; loading sets it to the path.
    const std::string& fileName() const { return m_fileName; }
    void setFileName(std::string name) { m_fileName = std::move(name); }
    void setPreviewHandler(PreviewHandler preview) { m_preview = std::move(preview); }

    // Lays the report out over the tables' current records, discarding earlier pages.
    Result<void> prepare();
    const PreparedReport& prepared() const { return m_prepared; }

    Result<void> printTo(const std::string& printer);
    Result<void> exportPdf(const std::string& path);
    Result<void> exportPng(const std::string& path, int dotsPerInch = 200);

private:
    Result<void> ensureCompiled();

    const ReportTables& m_tables;
    const FunctionRegistry& m_functions;
    PreviewHandler m_preview;
    const Clock* m_clock;
    std::unique_ptr<QtMeasurer> m_measurer;
    Report m_report;
    std::string m_fileName;
    std::shared_ptr<const CompiledReport> m_compiled;
    PreparedReport m_prepared;
};

} // namespace tarnvel::engine
