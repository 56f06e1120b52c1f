/*
 * Turns a JSON text into table definitions and rows. The text is parsed and its top-level names
 * are checked first; then A, B, C and D are rebuilt in that order, each either from its JSON
 * object or as an empty table. For each table the fields are defined before it is created and
 * opened, and only then are records appended, filled and posted one at a time. The first error
 * ends the load without a rollback, so tables and records finished before it keep their new
 * content.
 */
#include "engine/tablesjson.h"

#include "engine/base64.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <limits>
#include <set>
#include <sstream>

namespace tarnvel::engine {

namespace {

using Json = nlohmann::json;

// The match is exact and case-sensitive, so "Text" gives nullopt, which the caller reports as an
// unknown kind.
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

// Writes into the record that loadTable has appended and not yet posted. Outside blobs, the JSON
// type picks the setter more than the field kind does: 5 goes through setInteger for a text field
// but through setNumber for a Number field, while true becomes integer 1 for both.
Result<void> writeValue(MemTable& table, const FieldDef& def, const Json& value, const std::string& where)
{
    Result<void> written;
    // Null is tested before the blob branch, so a blob field accepts null as well as Base64 text.
    if (value.is_null())
        written = table.setNull(def.name);
    else if (def.kind == FieldKind::Blob) {
        if (!value.is_string())
            return makeError("tables", "expected Base64 text", where);
        auto bytes = base64Decode(value.get<std::string>());
        if (!bytes)
            return makeError("tables", "not valid Base64", where);
        written = table.setBlob(def.name, std::move(*bytes));
    } else if (value.is_string())
        written = table.setText(def.name, value.get<std::string>());
    else if (value.is_number_integer() && def.kind != FieldKind::Number)
        written = table.setInteger(def.name, value.get<std::int64_t>());
    else if (value.is_number())
        written = table.setNumber(def.name, value.get<double>());
    else if (value.is_boolean())
        written = table.setInteger(def.name, value.get<bool>() ? 1 : 0);
    else
        return makeError("tables", "expected a text, a number or null", where);
    // The table's own message is wrapped again to attach the location, which the setters are not
    // given.
    if (!written)
        return makeError("tables", written.error().message, where);
    return {};
}

Result<void> loadTable(const Json& json, MemTable& table, const std::string& name)
{
    if (!json.is_object())
        return makeError("tables", "expected an object", name);
    // From here the old definition is gone: an error in the field list returns with the table
    // closed and holding only the fields added so far.
    table.close();
    table.clearFieldDefs();
    const auto fields = json.find("fields");
    if (fields == json.end() || !fields->is_array())
        return makeError("tables", "expected a list of fields", name + ".fields");
    std::set<std::string> names;
    for (std::size_t i = 0; i < fields->size(); ++i) {
        const Json& f = (*fields)[i];
        const std::string where = name + ".fields[" + std::to_string(i) + "]";
        if (!f.is_object() || !f.contains("name") || !f["name"].is_string()
            || f["name"].get<std::string>().empty())
            return makeError("tables", "a field needs a name", where);
        const std::string fieldName = f["name"].get<std::string>();
        if (!names.insert(fieldName).second)
            return makeError("tables", "field \"" + fieldName + "\" is named twice", where);
        // The default applies only when the key is absent; an explicit null is not a string and is
        // refused below.
        const Json kindJson = f.value("kind", Json("text"));
        if (!kindJson.is_string())
            return makeError("tables", "the field kind must be a text", where);
        const std::string kindName = kindJson.get<std::string>();
        const auto kind = kindFromName(kindName);
        if (!kind)
            return makeError("tables", "unknown field kind \"" + kindName + "\"", where);
        // A text field holds at least one character; widths beyond an int are not widths.
        const Json width = f.value("width", Json(*kind == FieldKind::Text ? 255 : 0));
        const std::int64_t minWidth = *kind == FieldKind::Text ? 1 : 0;
        // The integer test comes first because get would throw on a text or null. It also refuses
        // 20.0, which parses as a float. The range test keeps the later cast to int from losing
        // bits.
        if (!width.is_number_integer() || width.get<std::int64_t>() < minWidth
            || width.get<std::int64_t>() > std::numeric_limits<int>::max())
            return makeError("tables", "width must be a whole number from " + std::to_string(minWidth), where);
        table.addFieldDef(FieldDef { fieldName, *kind, static_cast<int>(width.get<std::int64_t>()) });
    }
    table.clearIndexDefs();
    table.createTable();
    table.open();
    const auto records = json.find("records");
    if (records == json.end())
        return {};
    if (!records->is_array())
        return makeError("tables", "expected a list of records", name + ".records");
    // Taken once all fields are defined; both record forms use positions in this list.
    const auto& defs = table.fields();
    for (std::size_t r = 0; r < records->size(); ++r) {
        const Json& record = (*records)[r];
        const std::string where = name + ".records[" + std::to_string(r) + "]";
        if (Result<void> ok = table.append(); !ok)
            return makeError("tables", ok.error().message, where);
        if (record.is_object()) {
            // The JSON library iterates an object by sorted key, not in the order of the text.
            // Fields the record does not name are not written.
            for (auto it = record.begin(); it != record.end(); ++it) {
                const auto index = table.fieldIndex(it.key());
                if (!index)
                    return makeError("tables", "no field \"" + it.key() + "\"", where);
                if (Result<void> ok = writeValue(table, defs[*index], it.value(), where + "." + it.key()); !ok)
                    return ok;
            }
        } else if (record.is_array()) {
            // Checked before any value is written, since defs[i] would run past the end. A shorter
            // list is accepted: with three fields, two values fill defs[0] and defs[1] and the
            // third is not written.
            if (record.size() > defs.size())
                return makeError("tables", "more values than fields", where);
            for (std::size_t i = 0; i < record.size(); ++i)
                if (Result<void> ok = writeValue(table, defs[i], record[i], where + "." + defs[i].name); !ok)
                    return ok;
        } else {
            return makeError("tables", "expected an object or a list", where);
        }
        if (Result<void> ok = table.post(); !ok)
            return makeError("tables", ok.error().message, where);
    }
    return {};
}

} // namespace

Result<void> loadTablesJson(const std::string& text, ReportTables& tables)
{
    // With exceptions turned off, malformed or empty text yields a discarded value instead of a
    // throw.
    const Json json = Json::parse(text, nullptr, false);
    if (json.is_discarded() || !json.is_object())
        return makeError("tables", "not a JSON object", "tables");
    // All names are checked before any table is touched, so an unknown one leaves the existing
    // tables as they were.
    for (auto it = json.begin(); it != json.end(); ++it)
        if (!tables.byDataset(it.key()))
            return makeError("tables", "unknown dataset (one of A, B, C, D)", it.key());
    for (const char* name : { "A", "B", "C", "D" }) {
        MemTable* table = tables.byDataset(name);
        const auto it = json.find(name);
        if (it == json.end()) {
            // Without this, a table the text leaves out would keep its fields and rows from an
            // earlier load.
            resetTable(*table);
            continue;
        }
        if (Result<void> ok = loadTable(*it, *table, name); !ok)
            return ok;
    }
    return {};
}

Result<void> loadTablesJsonFile(const std::string& path, ReportTables& tables)
{
    // The path is taken as UTF-8 on every platform, and binary mode hands the bytes to the parser
    // without newline translation.
    std::ifstream in(std::filesystem::u8path(path), std::ios::binary);
    if (!in)
        return makeError("tables", "cannot open the file", path);
    std::ostringstream text;
    text << in.rdbuf();
    return loadTablesJson(text.str(), tables);
}

} // namespace tarnvel::engine
