/*
 * Writes the four report tables as compact JSON and packs or unpacks text with zlib. tablesJson
 * hands one output string down through appendTable and appendValue, and each of them only appends
 * to it, so no tree or per-value document is built. compressText and uncompressText know nothing
 * of JSON; they share a layout of an eight-byte length, lowest byte first, followed by the zlib
 * stream. A change to that layout must be made in both, and rows already stored would no longer
 * unpack.
 */
#include "station/historytables.h"

#include "core/api/envelope.h"
#include "station/stationerror.h"

#include <zlib.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <variant>

namespace tarnvel::station {

namespace {

// A history row larger than this is damaged, whatever its header says.
constexpr std::uint64_t MaxUnpackedBytes = std::uint64_t(256) << 20;

// These names are part of the stored text, so changing one makes the rows already written
// unreadable under the new name. The return after the switch serves a value outside the
// enumeration.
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

// JSON is written straight into the text, value by value: building a document tree of every
// value first took most of the time a job's history costs.
void appendString(std::string& out, std::string_view text)
{
    out += '"';
    for (const char c : text) {
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        default:
            if (static_cast<unsigned char>(c) < 0x20) {
                char escaped[8];
                std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned>(c));
                out += escaped;
            } else {
                out += c;
            }
        }
    }
    out += '"';
}

// Picks the JSON form by the type the value holds, not by the field's kind. The last branch takes
// whatever the earlier ones did not, as bytes in base64, so a new alternative in FieldValue needs
// a branch of its own before it.
void appendValue(std::string& out, const FieldValue& value)
{
    std::visit(
        [&out](const auto& v) {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, std::monostate>) {
                out += "null";
            } else if constexpr (std::is_same_v<T, std::string>) {
                appendString(out, v);
            } else if constexpr (std::is_same_v<T, double>) {
                // JSON has no spelling for NaN or infinity, so these are stored as null and read
                // back as an empty value, not as a number.
                if (!std::isfinite(v)) {
                    out += "null";
                    return;
                }
                char number[32];
                // The shortest text that reads back as the same double.
                const auto written = std::to_chars(number, number + sizeof number, v);
                // to_chars writes no terminator, so its end pointer bounds the text. 3.0 comes out
                // as "3" and gets ".0" below; 1e30 comes out as "1e+30" and stays as it is.
                out.append(number, written.ptr);
                // A whole number stays a number, never an integer, for a number field.
                if (std::string_view(number, written.ptr).find_first_of(".eE") == std::string_view::npos)
                    out += ".0";
            } else if constexpr (std::is_same_v<T, DateTime>) {
                appendString(out, v.toString());
            } else if constexpr (std::is_same_v<T, std::int32_t>) {
                out += std::to_string(v);
            } else {
                appendString(out, api::base64Encode(std::string_view(reinterpret_cast<const char*>(v.data()), v.size())));
            }
        },
        value);
}

// Records carry no field names: a value belongs to the field at the same position, so both loops
// must keep the table's own order. The width is written for text fields alone.
void appendTable(std::string& out, const MemTable& table)
{
    out += "{\"fields\":[";
    bool first = true;
    for (const FieldDef& field : table.fields()) {
        if (!first)
            out += ',';
        first = false;
        out += "{\"name\":";
        appendString(out, field.name);
        out += ",\"kind\":\"";
        out += kindName(field.kind);
        out += '"';
        if (field.kind == FieldKind::Text)
            out += ",\"width\":" + std::to_string(field.width);
        out += '}';
    }
    out += "],\"records\":[";
    for (std::size_t r = 0; r < table.recordCount(); ++r) {
        if (r > 0)
            out += ',';
        out += '[';
        bool firstValue = true;
        for (const FieldValue& value : table.record(r)) {
            if (!firstValue)
                out += ',';
            firstValue = false;
            appendValue(out, value);
        }
        out += ']';
    }
    out += "]}";
}

} // namespace

std::string tablesJson(const ReportTables& tables)
{
    std::string out = "{";
    bool first = true;
    for (const MemTable* table : { &tables.Tableh, &tables.Tablem, &tables.tablec, &tables.tabled }) {
        // A table without fields is left out, while one with fields but no rows is kept with an
        // empty record list. Because tables can be skipped, the comma depends on a flag; if all
        // four are skipped the result is "{}".
        if (table->fields().empty())
            continue;
        if (!first)
            out += ',';
        first = false;
        appendString(out, table->name());
        out += ':';
        appendTable(out, *table);
    }
    out += '}';
    return out;
}

// An empty result means that zlib failed; a packed text, even of an empty one, has at least the
// eight length bytes. compressBound gives the worst-case size, so the buffer is large enough
// before anything is packed.
std::string compressText(std::string_view text)
{
    uLongf size = compressBound(static_cast<uLong>(text.size()));
    std::string packed(8 + size, '\0');
    // A length of 300 (0x012C) is stored as 2C 01 and six zero bytes, whatever the byte order of
    // the machine.
    const std::uint64_t original = text.size();
    for (int i = 0; i < 8; ++i)
        packed[i] = static_cast<char>((original >> (8 * i)) & 0xff);
    // Level 1: a note of a few kilobytes packs to a fifth in some microseconds.
    if (compress2(reinterpret_cast<Bytef*>(packed.data() + 8), &size, reinterpret_cast<const Bytef*>(text.data()),
            static_cast<uLong>(text.size()), 1)
        != Z_OK)
        return {};
    // compress2 has replaced the bound in size with the bytes it really wrote.
    packed.resize(8 + size);
    return packed;
}

Result<std::string> uncompressText(std::string_view packed)
{
    if (packed.size() < 8)
        return makeError(StationError::HistoryDamaged, "stored tables are cut off");
    std::uint64_t original = 0;
    // Without the unsigned cast a byte of 0x80 or more could be sign-extended and set all the
    // higher bits of the length.
    for (int i = 0; i < 8; ++i)
        original |= std::uint64_t(static_cast<unsigned char>(packed[i])) << (8 * i);
    // Checked before the buffer is allocated, so a damaged header cannot ask for gigabytes; it
    // also keeps the length within uLongf where that has 32 bits.
    if (original > MaxUnpackedBytes)
        return makeError(StationError::HistoryDamaged, "stored tables claim an impossible size");
    std::string text(original, '\0');
    uLongf size = static_cast<uLongf>(original);
    // size goes in as the room and comes back as the bytes written. A stream longer than the
    // header says does not fit and fails; a shorter one is caught by the comparison.
    if (uncompress(reinterpret_cast<Bytef*>(text.data()), &size, reinterpret_cast<const Bytef*>(packed.data() + 8),
            static_cast<uLong>(packed.size() - 8))
            != Z_OK
        || size != original)
        return makeError(StationError::HistoryDamaged, "stored tables do not unpack");
    return text;
}

} // namespace tarnvel::station
