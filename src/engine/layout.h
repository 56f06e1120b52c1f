#pragma once

#include "core/common/datetime.h"
#include "core/memtable/memtable.h"
#include "engine/compiledreport.h"
#include "engine/measurer.h"
#include "engine/pages.h"

namespace tarnvel::engine {

// Lays a compiled report out over the tables: walks the bands over the records and produces
// pages of primitives. Pure: no painter, no display; text is measured through `measurer`.
// When the template prints TotalPages#, the pages are counted first with the same measurements.
PreparedReport layoutReport(const CompiledReport& report, const ReportTables& tables, TextMeasurer& measurer,
    const DateTime& now);

} // namespace tarnvel::engine
