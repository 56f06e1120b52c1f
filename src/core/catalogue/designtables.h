#pragma once

#include "core/common/currency.h"
#include "core/memtable/memtable.h"

#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

// The tables a design session fills, as data: the fields in definition order and sample records,
// so that the designer offers the field names to bind and its preview shows plausible values.
// Each catalogue row names how its own are built (`DocumentType::design`).
namespace tarnvel::print {
struct DocumentType;
}

namespace tarnvel::design {

// "单据号" of a sample header: the prefix, the session's date as "yymmdd", then "00001".
struct DocumentNumber {
    std::string prefix;
    bool operator==(const DocumentNumber&) const = default;
};

// The session's date and time.
struct Now {
    bool operator==(const Now&) const = default;
};

// The session's date at a fixed time of day (a date field keeps only the date).
struct TodayAt {
    int hour = 0;
    int minute = 0;
    int second = 0;
    bool operator==(const TodayAt&) const = default;
};

// An amount computed from amounts of the same sample record: each named field's sample value
// times its sign (+1 or -1), summed in four-decimal fixed point.
struct AmountSum {
    std::vector<std::pair<std::string, int>> terms;
    bool operator==(const AmountSum&) const = default;
};

// A text; a number, kept as an amount (a text field receives its shortest decimal text); or a
// value that the session computes when it fills the tables.
using SampleValue = std::variant<std::string, Currency, DocumentNumber, Now, TodayAt, AmountSum>;

struct SampleField {
    std::string field;
    SampleValue value;
    bool operator==(const SampleField&) const = default;
};

// One record by field name; a field the record does not name stays null.
using SampleRecord = std::vector<SampleField>;

struct DesignTable {
    std::string dataset; // "A" Tableh, "B" Tablem, "C" tablec, "D" tabled
    std::vector<FieldDef> fields; // in definition order
    std::vector<SampleRecord> records;
};

// A type's design tables in the order they are built. The designer lists exactly their
// datasets; a row without any has no design session.
struct DesignTables {
    std::vector<DesignTable> tables;

    bool empty() const { return tables.empty(); }
    const DesignTable* table(std::string_view dataset) const
    {
        for (const DesignTable& t : tables) {
            if (t.dataset == dataset)
                return &t;
        }
        return nullptr;
    }
};

// How a catalogue row builds its design tables: when a design session asks for them, not when the
// catalogue is made (a service that only prints never needs them). Empty: no design session.
class TableBuilder {
public:
    TableBuilder() = default;
    template <typename Build>
    TableBuilder(Build build) : m_build(std::move(build)) { }
    explicit operator bool() const { return static_cast<bool>(m_build); }
    DesignTables operator()(const print::DocumentType& type) const { return m_build(type); }

private:
    std::function<DesignTables(const print::DocumentType&)> m_build;
};

} // namespace tarnvel::design
