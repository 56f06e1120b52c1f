#pragma once

#include "core/common/datetime.h"
#include "core/common/result.h"
#include "core/memtable/memtable.h"
#include "engine/layout/compiledreport.h"
#include "engine/layout/pages.h"
#include "engine/text/measurer.h"

#include <functional>
#include <string_view>

namespace tarnvel::engine {

// No real document comes near this: the largest, a label job at its bound of 100 000 labels,
// prints one label a page.
inline constexpr int MaxReportPages = 200000;

// Lays a compiled report out over the tables: walks the bands over the records and produces
// pages of primitives. Pure: no painter, no display; text is measured through `measurer`.
// When the template prints TotalPages#, the pages are counted first with the same measurements.
// Always ends: a form asking for more rows a page than fit gets the rows that fit, and a layout
// that would run beyond `maxPages` is refused.
Result<PreparedReport> layoutReport(const CompiledReport& report, const ReportTables& tables,
    TextMeasurer& measurer, const DateTime& now, int maxPages = MaxReportPages, std::string_view firstLine = {});

// The same, handing every finished page to `sink` and letting it go, so that a long document is
// never held whole: the result keeps only each page's size. The total page count is known before
// the first page is handed over. `barcodeDotsPerMm` is the resolution of the output where it is
// known (a printer's dots), so that barcode modules are whole dots; 0 scales them to their box.
// `firstLine`, when given, is one line of bold text above everything else on the first page
// (the mark of a copy that may be printed a second time): the document moves down by it.
Result<PreparedReport> layoutReport(const CompiledReport& report, const ReportTables& tables,
    TextMeasurer& measurer, const DateTime& now, const PageSink& sink, int maxPages = MaxReportPages,
    double barcodeDotsPerMm = 0, std::string_view firstLine = {});

} // namespace tarnvel::engine
