/*
 * Supplies expressions with what they read during layout: fields of the current record, aggregates
 * and page or line numbers. The constructor resolves each field slot to a table and column once,
 * so a later read needs only the record index that the layout keeps in `current`. The layout also
 * resets and feeds the accumulators, so an aggregate shows whatever has been added by the time it
 * is read.
 */
#include "engine/layout/layoutcontext.h"

#include <cmath>

namespace tarnvel::engine {

void Accumulator::add(const Value& v)
{
    // Counted before the checks, so empty and non-numeric values count as records: 5, empty, 7
    // gives Count 3, but Sum 12 and Avg 6.
    ++count;
    if (isEmpty(v))
        return;
    const auto n = toNumber(v);
    if (!n || !std::isfinite(*n))
        return;
    sum += *n;
    min = numbers == 0 ? *n : std::min(min, *n);
    max = numbers == 0 ? *n : std::max(max, *n);
    ++numbers;
}

Value Accumulator::result(AggregateFunc func) const
{
    switch (func) {
    case AggregateFunc::Sum:
        return sum;
    case AggregateFunc::Count:
        return static_cast<double>(count);
    case AggregateFunc::Avg:
        return numbers ? Value(sum / static_cast<double>(numbers)) : Value();
    case AggregateFunc::Min:
        return numbers ? Value(min) : Value();
    case AggregateFunc::Max:
        return numbers ? Value(max) : Value();
    }
    return {};
}

int LayoutContext::datasetIndex(const std::string& name)
{
    if (name.size() != 1)
        return -1;
    // Clearing bit 0x20 folds ASCII lower case to upper: 'b' (0x62) becomes 'B' (0x42), index 1.
    const char c = static_cast<char>(name[0] & ~0x20);
    return (c >= 'A' && c <= 'D') ? c - 'A' : -1;
}

LayoutContext::LayoutContext(const CompiledReport& report, const ReportTables& tables, const DateTime& now)
    : m_report(report)
    , m_now(now)
{
    static const char* names[] = { "A", "B", "C", "D" };
    for (std::size_t i = 0; i < 4; ++i)
        m_tables[i] = tables.byDataset(names[i]);
    for (const FieldSlot& slot : report.symbols.fields) {
        Binding b;
        b.dataset = datasetIndex(slot.dataset);
        if (const MemTable* t = table(b.dataset))
            b.field = t->fieldIndex(slot.field);
        // Pushed even when unresolved, because value() finds a binding by its slot number.
        m_bindings.push_back(b);
    }
    accumulators.resize(report.symbols.aggregates.size());
}

const FieldValue* LayoutContext::value(int slot) const
{
    const Binding& b = m_bindings[static_cast<std::size_t>(slot)];
    const MemTable* t = table(b.dataset);
    if (!t || !b.field)
        return nullptr;
    const long record = current[static_cast<std::size_t>(b.dataset)];
    // The layout sets -1 for the empty rows of a fixed-row form, so their fields come out empty.
    if (record < 0 || static_cast<std::size_t>(record) >= t->recordCount())
        return nullptr;
    return &t->value(static_cast<std::size_t>(record), *b.field);
}

Value LayoutContext::field(int slot) const
{
    const FieldValue* v = value(slot);
    if (!v)
        return {};
    // The cases are positions in the FieldValue variant and must follow its order, or std::get
    // throws.
    switch (v->index()) {
    case 1:
        return std::get<std::string>(*v);
    case 2:
        return std::get<double>(*v);
    case 3:
        return std::get<DateTime>(*v);
    case 4:
        return static_cast<double>(std::get<std::int32_t>(*v));
    default:
        return {};
    }
}

const Blob* LayoutContext::blob(int slot) const
{
    const FieldValue* v = value(slot);
    return v ? std::get_if<Blob>(v) : nullptr;
}

Value LayoutContext::aggregate(int id) const
{
    const auto index = static_cast<std::size_t>(id);
    return accumulators[index].result(m_report.symbols.aggregates[index].func);
}

Value LayoutContext::special(Special which) const
{
    switch (which) {
    case Special::Page:
        return static_cast<double>(page);
    case Special::TotalPages:
        return static_cast<double>(totalPages);
    case Special::Line:
        return line > 0 ? Value(static_cast<double>(line)) : Value();
    }
    return {};
}

} // namespace tarnvel::engine
