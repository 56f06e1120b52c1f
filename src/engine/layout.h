#pragma once

#include "core/common/datetime.h"
#include "core/common/result.h"
#include "core/memtable/memtable.h"
#include "engine/compiledreport.h"
#include "engine/measurer.h"
#include "engine/pages.h"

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
    TextMeasurer& measurer, const DateTime& now, int maxPages = MaxReportPages);

} // namespace tarnvel::engine
