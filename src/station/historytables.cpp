#include "station/historytables.h"

#include "core/api/envelope.h"

#include <nlohmann/json.hpp>
#include <zlib.h>

#include <cstdint>
#include <limits>
#include <variant>

namespace tarnvel::station {

namespace {

using Json = nlohmann::json;

// A history row larger than this is damaged, whatever its header says.
constexpr std::uint64_t MaxUnpackedBytes = std::uint64_t(256) << 20;

std::string_view kindName(FieldKind kind)
{
    switch (kind) {
    case FieldKind::Text:
        return "text";
    case FieldKind::Number:
        return "number";
    case FieldKind::DateTime:
        return "datetime";
    case FieldKind::Date:
        return "date";
    case FieldKind::Integer:
        return "integer";
    case FieldKind::Blob:
        return "blob";
    }
    return "text";
}

Json valueJson(const FieldValue& value)
{
    return std::visit(
        [](const auto& v) -> Json {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, std::monostate>)
                return nullptr;
            else if constexpr (std::is_same_v<T, DateTime>)
                return v.toString();
            else if constexpr (std::is_same_v<T, Blob>)
                return api::base64Encode(std::string_view(reinterpret_cast<const char*>(v.data()), v.size()));
            else
                return v;
        },
        value);
}

Json tableJson(const MemTable& table)
{
    Json fields = Json::array();
    for (const FieldDef& field : table.fields()) {
        Json def { { "name", field.name }, { "kind", kindName(field.kind) } };
        if (field.kind == FieldKind::Text)
            def["width"] = field.width;
        fields.push_back(std::move(def));
    }
    Json records = Json::array();
    for (std::size_t r = 0; r < table.recordCount(); ++r) {
        Json record = Json::array();
        for (const FieldValue& value : table.record(r))
            record.push_back(valueJson(value));
        records.push_back(std::move(record));
    }
    return Json { { "fields", std::move(fields) }, { "records", std::move(records) } };
}

} // namespace

std::string tablesJson(const ReportTables& tables)
{
    Json all = Json::object();
    for (const MemTable* table : { &tables.Tableh, &tables.Tablem, &tables.tablec, &tables.tabled }) {
        if (!table->fields().empty())
            all[table->name()] = tableJson(*table);
    }
    // Text that is not UTF-8 was already replaced when it was read; replace, never throw.
    return all.dump(-1, ' ', false, Json::error_handler_t::replace);
}

std::string compressText(std::string_view text)
{
    uLongf size = compressBound(static_cast<uLong>(text.size()));
    std::string packed(8 + size, '\0');
    const std::uint64_t original = text.size();
    for (int i = 0; i < 8; ++i)
        packed[i] = static_cast<char>((original >> (8 * i)) & 0xff);
    // Level 1: a note of a few kilobytes packs to a fifth in some microseconds.
    if (compress2(reinterpret_cast<Bytef*>(packed.data() + 8), &size, reinterpret_cast<const Bytef*>(text.data()),
            static_cast<uLong>(text.size()), 1)
        != Z_OK)
        return {};
    packed.resize(8 + size);
    return packed;
}

Result<std::string> uncompressText(std::string_view packed)
{
    if (packed.size() < 8)
        return makeError("history-damaged", "stored tables are cut off");
    std::uint64_t original = 0;
    for (int i = 0; i < 8; ++i)
        original |= std::uint64_t(static_cast<unsigned char>(packed[i])) << (8 * i);
    if (original > MaxUnpackedBytes)
        return makeError("history-damaged", "stored tables claim an impossible size");
    std::string text(original, '\0');
    uLongf size = static_cast<uLongf>(original);
    if (uncompress(reinterpret_cast<Bytef*>(text.data()), &size, reinterpret_cast<const Bytef*>(packed.data() + 8),
            static_cast<uLong>(packed.size() - 8))
            != Z_OK
        || size != original)
        return makeError("history-damaged", "stored tables do not unpack");
    return text;
}

} // namespace tarnvel::station
