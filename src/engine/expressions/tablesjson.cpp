#include "engine/expressions/tablesjson.h"

#include "core/common/jsonnesting.h"
#include "engine/common/base64.h"
#include "engine/common/engineerror.h"
#include "engine/common/wholefile.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <limits>
#include <optional>
#include <set>
#include <vector>

namespace tarnvel::engine {

namespace {

using Json = nlohmann::json;

std::optional<FieldKind> kindFromName(const std::string& name)
{
    static const std::pair<const char*, FieldKind> kinds[] = {
        { "text", FieldKind::Text }, { "number", FieldKind::Number }, { "datetime", FieldKind::DateTime },
        { "date", FieldKind::Date }, { "integer", FieldKind::Integer }, { "blob", FieldKind::Blob },
    };
    for (const auto& [n, k] : kinds)
        if (name == n)
            return k;
    return std::nullopt;
}

void resetTable(MemTable& table)
{
    table.close();
    table.clearFieldDefs();
    table.clearIndexDefs();
    table.createTable();
    table.open();
}

// Writes one value of the record being appended; the message of a value the field cannot take.
std::optional<std::string> writeValue(MemTable& table, const FieldDef& def, const Json& value)
{
    Result<void> written;
    if (value.is_null())
        written = table.setNull(def.name);
    else if (def.kind == FieldKind::Blob) {
        if (!value.is_string())
            return "expected Base64 text";
        auto bytes = base64Decode(value.get_ref<const std::string&>());
        if (!bytes)
            return "not valid Base64";
        written = table.setBlob(def.name, std::move(*bytes));
    } else if (value.is_string())
        written = table.setText(def.name, value.get_ref<const std::string&>());
    else if (value.is_number_integer() && def.kind != FieldKind::Number)
        written = table.setInteger(def.name, value.get<std::int64_t>());
    else if (value.is_number())
        written = table.setNumber(def.name, value.get<double>());
    else if (value.is_boolean())
        written = table.setInteger(def.name, value.get<bool>() ? 1 : 0);
    else
        return "expected a text, a number or null";
    if (!written)
        return written.error().message;
    return std::nullopt;
}

// Fills the tables while the text is read, one value at a time (nlohmann's SAX events), so that
// no document tree of the whole file is ever built: a tree took about 1 KB a record, 1.1 GB and
// more for a million records, where the tables themselves take a third of that. Nothing a file
// holds is kept beyond what the tables keep, and those are bounded (TablesBounds).
//
// A table's records are read when its fields are known. Where a table gives "records" before
// "fields", the first pass skips them and a second pass (LateRecords) reads only those.
class TablesReader {
public:
    enum class Pass { Everything, LateRecords };

    TablesReader(ReportTables& tables, const TablesBounds& bounds, Pass pass, std::set<std::string> late = {})
        : m_tables(tables)
        , m_bounds(bounds)
        , m_pass(pass)
        , m_late(std::move(late))
    {
    }

    const std::optional<Error>& error() const { return m_error; }
    // Tables whose records came before their fields, for the second pass.
    const std::set<std::string>& late() const { return m_late; }
    const std::set<std::string>& named() const { return m_named; }
    // The second pass counts on from the first, for the bounds.
    void countFrom(const TablesReader& first)
    {
        m_records = first.m_records;
        m_values = first.m_values;
    }

    // The SAX interface.
    bool null() { return scalar(Json(nullptr)); }
    bool boolean(bool value) { return scalar(Json(value)); }
    bool number_integer(Json::number_integer_t value) { return scalar(Json(value)); }
    bool number_unsigned(Json::number_unsigned_t value) { return scalar(Json(value)); }
    bool number_float(Json::number_float_t value, const std::string&) { return scalar(Json(value)); }
    bool string(std::string& value) { return scalar(Json(std::move(value))); }
    bool binary(Json::binary_t&) { return scalar(Json::binary({})); }
    bool start_object(std::size_t) { return open(Json::value_t::object); }
    bool start_array(std::size_t) { return open(Json::value_t::array); }
    bool end_object() { return close(); }
    bool end_array() { return close(); }
    bool key(std::string& key);
    bool parse_error(std::size_t position, const std::string&, const Json::exception&)
    {
        return fail("not valid JSON (at byte " + std::to_string(position) + ")", "tables");
    }

private:
    // The container the reader is in.
    enum class In { Root, Table, Fields, Field, Records, Record };
    // What the value after a table's key is.
    enum class Member { Fields, Records, Other };

    bool fail(std::string message, std::string where)
    {
        m_error = makeError(EngineError::Tables, std::move(message), std::move(where));
        return false;
    }
    std::string fieldWhere() const { return m_name + ".fields[" + std::to_string(m_fieldCount) + "]"; }
    std::string recordWhere() const { return m_name + ".records[" + std::to_string(m_recordIndex) + "]"; }

    bool skip(Json::value_t kind)
    {
        if (kind == Json::value_t::object || kind == Json::value_t::array)
            m_skipping = 1;
        return true;
    }

    bool scalar(Json value);
    bool open(Json::value_t kind);
    bool close();
    // A value where the reader stands: `value` for a scalar, a container's kind for a container
    // (the reader then is inside it, or skipping it).
    bool value(Json::value_t kind, Json value);
    bool endField();
    bool startRecord();

    ReportTables& m_tables;
    const TablesBounds& m_bounds;
    Pass m_pass;
    std::set<std::string> m_late;
    std::set<std::string> m_named;
    std::optional<Error> m_error;
    std::vector<In> m_in;
    std::size_t m_skipping = 0; // depth within a value that is passed over

    MemTable* m_table = nullptr;
    std::string m_name;
    Member m_member = Member::Other;
    bool m_fieldsKnown = false;

    std::size_t m_fieldCount = 0;
    std::set<std::string> m_fieldNames;
    std::string m_fieldKey;
    Json m_fieldName;
    Json m_fieldKind;
    Json m_fieldWidth;

    std::size_t m_recordIndex = 0;
    std::optional<std::size_t> m_recordField; // the field of an object record's member
    std::size_t m_position = 0;               // the next value of a list record
    bool m_objectRecord = false;
    std::size_t m_records = 0; // over all tables, both passes
    std::size_t m_values = 0;
};

bool TablesReader::key(std::string& key)
{
    if (m_skipping)
        return true;
    switch (m_in.back()) {
    case In::Root:
        m_table = m_tables.byDataset(key);
        if (!m_table)
            return fail("unknown dataset (one of A, B, C, D)", key);
        m_name = key;
        return true;
    case In::Table:
        m_member = key == "fields" ? Member::Fields : key == "records" ? Member::Records : Member::Other;
        return true;
    case In::Field:
        m_fieldKey = key;
        return true;
    case In::Record:
        m_recordField = m_table->fieldIndex(key);
        if (!m_recordField)
            return fail("no field \"" + key + "\"", recordWhere());
        return true;
    default:
        return true; // no keys in lists
    }
}

bool TablesReader::scalar(Json value)
{
    if (m_skipping)
        return true;
    const Json::value_t kind = value.type();
    return this->value(kind, std::move(value));
}

bool TablesReader::open(Json::value_t kind)
{
    // Read as it is, a deep text costs nothing; it is refused as a template or an answer is.
    if (m_in.size() + m_skipping >= static_cast<std::size_t>(MaxJsonNesting))
        return fail("the tables nest too deeply", "tables");
    if (m_skipping) {
        ++m_skipping;
        return true;
    }
    return value(kind, Json());
}

bool TablesReader::close()
{
    if (m_skipping) {
        --m_skipping;
        return true;
    }
    const In in = m_in.back();
    m_in.pop_back();
    switch (in) {
    case In::Table:
        if (m_pass == Pass::Everything && !m_fieldsKnown)
            return fail("expected a list of fields", m_name + ".fields");
        return true;
    case In::Fields:
        m_table->clearIndexDefs();
        m_table->createTable();
        m_table->open();
        m_fieldsKnown = true;
        return true;
    case In::Field:
        return endField();
    case In::Record:
        if (Result<void> ok = m_table->post(); !ok)
            return fail(ok.error().message, recordWhere());
        ++m_recordIndex;
        return true;
    default:
        return true;
    }
}

bool TablesReader::value(Json::value_t kind, Json value)
{
    const bool isObject = kind == Json::value_t::object;
    const bool isArray = kind == Json::value_t::array;
    if (m_in.empty()) {
        if (!isObject)
            return fail("not a JSON object", "tables");
        m_in.push_back(In::Root);
        return true;
    }
    switch (m_in.back()) {
    case In::Root:
        if (!isObject)
            return fail("expected an object", m_name);
        m_named.insert(m_name);
        m_fieldsKnown = false;
        if (m_pass == Pass::Everything) {
            m_table->close();
            m_table->clearFieldDefs();
        }
        m_in.push_back(In::Table);
        return true;
    case In::Table:
        if (m_member == Member::Fields) {
            if (m_pass == Pass::LateRecords)
                return skip(kind);
            if (!isArray)
                return fail("expected a list of fields", m_name + ".fields");
            m_fieldCount = 0;
            m_fieldNames.clear();
            m_in.push_back(In::Fields);
            return true;
        }
        if (m_member == Member::Records) {
            const bool readNow = m_pass == Pass::Everything ? m_fieldsKnown : m_late.count(m_name) > 0;
            if (!readNow) {
                if (m_pass == Pass::Everything)
                    m_late.insert(m_name);
                return skip(kind);
            }
            if (!isArray)
                return fail("expected a list of records", m_name + ".records");
            m_recordIndex = 0;
            m_in.push_back(In::Records);
            return true;
        }
        return skip(kind);
    case In::Fields:
        if (!isObject)
            return fail("a field needs a name", fieldWhere());
        if (m_fieldCount >= m_bounds.fields)
            return fail("more than " + std::to_string(m_bounds.fields) + " fields", fieldWhere());
        m_fieldName = Json();
        m_fieldKind = Json();
        m_fieldWidth = Json();
        m_in.push_back(In::Field);
        return true;
    case In::Field: {
        Json* slot = m_fieldKey == "name" ? &m_fieldName
            : m_fieldKey == "kind"        ? &m_fieldKind
            : m_fieldKey == "width"       ? &m_fieldWidth
                                          : nullptr;
        // A list or object where a name, kind or width belongs is kept as such for endField
        // to refuse; its contents are passed over.
        if (slot)
            *slot = isObject || isArray ? Json(kind) : std::move(value);
        return skip(kind);
    }
    case In::Records:
        if (!isObject && !isArray)
            return fail("expected an object or a list", recordWhere());
        m_objectRecord = isObject;
        m_position = 0;
        m_in.push_back(In::Record);
        return startRecord();
    case In::Record: {
        const auto& defs = m_table->fields();
        std::size_t index = 0;
        if (m_objectRecord) {
            index = *m_recordField;
        } else {
            if (m_position >= defs.size())
                return fail("more values than fields", recordWhere());
            index = m_position++;
        }
        if (isObject || isArray)
            value = Json(kind);
        if (auto problem = writeValue(*m_table, defs[index], value))
            return fail(std::move(*problem), recordWhere() + "." + defs[index].name);
        return skip(kind);
    }
    }
    return true;
}

bool TablesReader::endField()
{
    const std::string where = fieldWhere();
    if (!m_fieldName.is_string() || m_fieldName.get_ref<const std::string&>().empty())
        return fail("a field needs a name", where);
    const std::string name = m_fieldName.get<std::string>();
    if (!m_fieldNames.insert(name).second)
        return fail("field \"" + name + "\" is named twice", where);
    const Json kindJson = m_fieldKind.is_null() ? Json("text") : m_fieldKind;
    if (!kindJson.is_string())
        return fail("the field kind must be a text", where);
    const std::string kindName = kindJson.get<std::string>();
    const auto kind = kindFromName(kindName);
    if (!kind)
        return fail("unknown field kind \"" + kindName + "\"", where);
    // A text field holds at least one character; widths beyond an int are not widths.
    const Json width = m_fieldWidth.is_null() ? Json(*kind == FieldKind::Text ? 255 : 0) : m_fieldWidth;
    const std::int64_t minWidth = *kind == FieldKind::Text ? 1 : 0;
    if (!width.is_number_integer() || width.get<std::int64_t>() < minWidth
        || width.get<std::int64_t>() > std::numeric_limits<int>::max())
        return fail("width must be a whole number from " + std::to_string(minWidth), where);
    m_table->addFieldDef(FieldDef { name, *kind, static_cast<int>(width.get<std::int64_t>()) });
    ++m_fieldCount;
    return true;
}

bool TablesReader::startRecord()
{
    const std::size_t width = m_table->fields().size();
    if (m_records >= m_bounds.records)
        return fail("more than " + std::to_string(m_bounds.records) + " records in the tables", recordWhere());
    if (m_values + width > m_bounds.values)
        return fail("more than " + std::to_string(m_bounds.values) + " values (records times fields) in the tables",
            recordWhere());
    ++m_records;
    m_values += width;
    if (Result<void> ok = m_table->append(); !ok)
        return fail(ok.error().message, recordWhere());
    return true;
}

// Reads the text that `parse` hands to a reader, twice where a table gave its records before
// its fields.
template <typename Parse> Result<void> readTables(ReportTables& tables, const TablesBounds& bounds, const Parse& parse)
{
    TablesReader first(tables, bounds, TablesReader::Pass::Everything);
    const bool parsed = parse(first);
    if (first.error())
        return *first.error();
    if (!parsed)
        return makeError(EngineError::Tables, "not valid JSON", "tables");
    for (const char* name : { "A", "B", "C", "D" })
        if (!first.named().count(name))
            resetTable(*tables.byDataset(name));
    if (first.late().empty())
        return {};
    TablesReader second(tables, bounds, TablesReader::Pass::LateRecords, first.late());
    second.countFrom(first);
    const bool again = parse(second);
    if (second.error())
        return *second.error();
    if (!again)
        return makeError(EngineError::Tables, "not valid JSON", "tables");
    return {};
}

} // namespace

Result<void> loadTablesJson(const std::string& text, ReportTables& tables, const TablesBounds& bounds)
{
    return readTables(tables, bounds, [&](TablesReader& reader) { return Json::sax_parse(text, &reader); });
}

Result<void> loadTablesJsonFile(const std::string& path, ReportTables& tables, const TablesBounds& bounds)
{
    const std::filesystem::path file = std::filesystem::u8path(path);
    std::error_code ec;
    if (!std::filesystem::is_regular_file(file, ec)) {
        // A pipe is read once, whole (within the bound), and parsed from memory.
        Result<std::string> text = readWholeFile(path, MaxTablesFileBytes, EngineError::Tables, "the tables file");
        if (!text)
            return text.error();
        return loadTablesJson(*text, tables, bounds);
    }
    const std::uintmax_t size = std::filesystem::file_size(file, ec);
    if (!ec && size > MaxTablesFileBytes)
        return makeError(EngineError::Tables, "the tables file is larger than " + std::to_string(MaxTablesFileBytes >> 20) + " MB", path);
    if (!std::ifstream(file, std::ios::binary))
        return makeError(EngineError::Tables, "cannot open the tables file", path);
    return readTables(tables, bounds, [&](TablesReader& reader) {
        std::ifstream in(file, std::ios::binary);
        return in && Json::sax_parse(in, &reader);
    });
}

} // namespace tarnvel::engine
