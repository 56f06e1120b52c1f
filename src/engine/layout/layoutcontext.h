#pragma once

#include "core/memtable/memtable.h"
#include "engine/layout/compiledreport.h"

#include <array>
#include <optional>
#include <vector>

namespace tarnvel::engine {

// A running total of one aggregate.
struct Accumulator {
    double sum = 0;
    double min = 0;
    double max = 0;
    long count = 0;
    long numbers = 0;

    void add(const Value& v);
    Value result(AggregateFunc func) const;
};

// The evaluation state while a report is laid out: which record each dataset stands on, the page
// and line numbers, and the aggregates. Fields resolve by dataset and name once, at bind time.
class LayoutContext : public EvalContext {
public:
    LayoutContext(const CompiledReport& report, const ReportTables& tables, const DateTime& now);

    Value field(int slot) const override;
    Value aggregate(int id) const override;
    Value special(Special which) const override;
    DateTime now() const override { return m_now; }

    const Blob* blob(int slot) const;
    const MemTable* table(int dataset) const { return dataset >= 0 ? m_tables[static_cast<std::size_t>(dataset)] : nullptr; }

    // Dataset "A".."D" as 0..3 (any case); -1 for anything else.
    static int datasetIndex(const std::string& name);

    // The record a dataset stands on; -1 is an empty row, whose fields print empty.
    std::array<long, 4> current { 0, 0, 0, 0 };
    int page = 0;
    int totalPages = 0;
    long line = 0;
    std::vector<Accumulator> accumulators;

private:
    const FieldValue* value(int slot) const;

    struct Binding {
        int dataset = -1;
        std::optional<std::size_t> field;
    };
    const CompiledReport& m_report;
    std::array<const MemTable*, 4> m_tables {};
    std::vector<Binding> m_bindings;
    DateTime m_now;
};

} // namespace tarnvel::engine
