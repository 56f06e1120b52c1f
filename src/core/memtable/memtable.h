#pragma once

#include "core/common/currency.h"
#include "core/common/datetime.h"
#include "core/common/result.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace tarnvel {

enum class FieldKind {
    Text,     // Unicode text, `width` characters
    Number,   // double
    DateTime, // date with time of day
    Date,     // date only
    Integer,  // 32-bit signed
    Blob,     // bytes
};

struct FieldDef {
    std::string name;
    FieldKind kind = FieldKind::Text;
    int width = 0; // characters, text fields only
    bool operator==(const FieldDef&) const = default;
};

using Blob = std::vector<std::uint8_t>;
// monostate is null: a field never written.
using FieldValue = std::variant<std::monostate, std::string, double, DateTime, std::int32_t, Blob>;

// An in-memory table: field definitions and records in insertion order. The call sequence is the
// one the print routines use: close, clearFieldDefs, addFieldDef..., clearIndexDefs, createTable,
// open, then per record append, set..., post.
class MemTable {
public:
    explicit MemTable(std::string name = {});

    const std::string& name() const { return m_name; }

    void close();
    void clearFieldDefs();
    void addFieldDef(FieldDef def);
    void clearIndexDefs() { }
    // Creates the table from the definitions: closes it and drops every record.
    void createTable();
    void open();
    bool isOpen() const { return m_open; }

    // Starts a new record; every field null. A record left unposted is dropped by the next
    // append, createTable or close.
    Result<void> append();
    Result<void> post();

    // Write a field of the appended record by name, with the conversions of the field's kind:
    // text is cut to the field's width in characters; a date drops the time of day; a number
    // written to a text field becomes its shortest decimal text; a text written to a number,
    // integer or date field must read as one ("." as decimal separator, whatever the locale)
    // and an empty text leaves it null; an amount in a number field keeps its four decimals;
    // an integer field holds 32 bits and refuses what does not fit.
    Result<void> setText(std::string_view field, std::string_view value);
    Result<void> setNumber(std::string_view field, double value);
    Result<void> setCurrency(std::string_view field, Currency value);
    Result<void> setDateTime(std::string_view field, const DateTime& value);
    Result<void> setInteger(std::string_view field, std::int64_t value);
    Result<void> setBlob(std::string_view field, Blob value);
    Result<void> setNull(std::string_view field);

    // The fields of the created table.
    const std::vector<FieldDef>& fields() const { return m_createdFields; }
    std::optional<std::size_t> fieldIndex(std::string_view name) const;
    std::size_t recordCount() const { return m_records.size(); }
    const FieldValue& value(std::size_t record, std::size_t field) const;
    const std::vector<FieldValue>& record(std::size_t record) const { return m_records[record]; }
    // The value of a posted record by field name; null pointer when there is no such field.
    const FieldValue* find(std::size_t record, std::string_view field) const;

private:
    Result<std::size_t> editableField(std::string_view field);

    std::string m_name;
    std::vector<FieldDef> m_fields;        // definitions being assembled
    std::vector<FieldDef> m_createdFields; // fields of the created table
    std::vector<std::vector<FieldValue>> m_records;
    std::optional<std::vector<FieldValue>> m_pending;
    bool m_open = false;
};

// The four tables the templates reach as datasets "A" to "D".
struct ReportTables {
    MemTable Tableh { "A" };
    MemTable Tablem { "B" };
    MemTable tablec { "C" };
    MemTable tabled { "D" };

    MemTable* byDataset(std::string_view name);
    const MemTable* byDataset(std::string_view name) const;
};

} // namespace tarnvel
