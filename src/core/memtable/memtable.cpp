/*
 * Keeps typed records in memory and converts each written value to the kind of its field.
 * Definitions gather in m_fields and take effect when createTable copies them to m_createdFields;
 * append then starts a pending record, the setters fill it, and post moves it to m_records. The
 * setters find their slot through editableField and hand values for text fields on to setText, so
 * the width cut is made in one place. Readers see posted records only, and a row's values are
 * matched to fields by position.
 */
#include "core/memtable/memtable.h"

#include "core/common/coreerror.h"

#include <cassert>
#include <charconv>
#include <cmath>
#include <limits>
#include <system_error>

namespace tarnvel {

namespace {

    bool isDigit(char c) { return c >= '0' && c <= '9'; }

    // The first `width` characters (code points) of UTF-8 text.
    std::string_view firstCharacters(std::string_view text, int width)
    {
        int seen = 0;
        for (std::size_t i = 0; i < text.size(); ++i) {
            const auto byte = static_cast<unsigned char>(text[i]);
            if ((byte & 0xC0) == 0x80)
                continue; // continuation byte of the character already counted
            // The cut falls on the first byte of the next character, so no character is split.
            // "尺码A" with width 2 is cut at byte 6, after two characters of three bytes each.
            if (seen == width)
                return text.substr(0, i);
            ++seen;
        }
        return text;
    }

    // A decimal number with "." as separator, whatever the locale: optional sign, digits with an
    // optional fraction, optional exponent. No spaces, no grouping, no "inf" or "nan".
    std::optional<double> parseDecimal(std::string_view text)
    {
        std::size_t i = 0;
        if (i < text.size() && (text[i] == '-' || text[i] == '+'))
            ++i;
        // std::from_chars accepts no leading plus, so the sign is skipped here and applied to the
        // result at the end.
        const std::size_t numberStart = i;
        std::size_t digits = 0;
        while (i < text.size() && isDigit(text[i]))
            ++i, ++digits;
        if (i < text.size() && text[i] == '.') {
            ++i;
            while (i < text.size() && isDigit(text[i]))
                ++i, ++digits;
        }
        // Digits on either side of the point are enough: "5." and ".5" pass, a lone "." or sign
        // does not.
        if (digits == 0)
            return std::nullopt;
        if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
            ++i;
            if (i < text.size() && (text[i] == '-' || text[i] == '+'))
                ++i;
            const std::size_t expStart = i;
            while (i < text.size() && isDigit(text[i]))
                ++i;
            if (i == expStart)
                return std::nullopt;
        }
        if (i != text.size())
            return std::nullopt;
        double value = 0;
        const char* first = text.data() + numberStart;
        const auto [end, ec] = std::from_chars(first, text.data() + text.size(), value);
        // A well-formed number can still be out of range, such as "1e999", and is refused.
        // "-1.5e2" is read as 150 from its second character and returned as -150.
        if (ec != std::errc {} || end != text.data() + text.size() || !std::isfinite(value))
            return std::nullopt;
        return text.front() == '-' ? -value : value;
    }

    // The whole text must be an integer within 64 bits, so "12.0" and "12 " are refused. The plus
    // is removed because std::from_chars takes only a minus.
    std::optional<std::int64_t> parseWhole(std::string_view text)
    {
        if (!text.empty() && text.front() == '+')
            text.remove_prefix(1);
        std::int64_t value = 0;
        const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
        if (text.empty() || ec != std::errc {} || end != text.data() + text.size())
            return std::nullopt;
        return value;
    }

    // Without a precision argument std::to_chars writes the shortest text that reads back as the
    // same double, whatever the locale: 0.1 gives "0.1". The buffer has room for the longest such
    // text, 24 characters.
    std::string shortestText(double value)
    {
        char buffer[32];
        const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
        assert(ec == std::errc {});
        return std::string(buffer, end);
    }

    bool fitsInt32(std::int64_t value)
    {
        return value >= std::numeric_limits<std::int32_t>::min()
            && value <= std::numeric_limits<std::int32_t>::max();
    }

    Error conversionError(std::string_view field, std::string message)
    {
        return makeError(CoreError::MemtableConvert, std::move(message), std::string(field));
    }

} // namespace

MemTable::MemTable(std::string name)
    : m_name(std::move(name))
{
}

// Only the pending record is lost. Posted records and the created fields stay readable, as the
// readers do not test m_open.
void MemTable::close()
{
    m_pending.reset();
    m_open = false;
}

// Affects only the definitions being assembled; the created table keeps its fields until the next
// createTable.
void MemTable::clearFieldDefs() { m_fields.clear(); }

void MemTable::addFieldDef(FieldDef def)
{
    assert(!def.name.empty());
    // A text field of width 0 would cut every value to nothing.
    assert(def.kind != FieldKind::Text || def.width > 0);
    m_fields.push_back(std::move(def));
}

void MemTable::createTable()
{
#ifndef NDEBUG
    // fieldIndex returns the first match, so a second field of the same name could not be reached
    // by name.
    for (std::size_t i = 0; i < m_fields.size(); ++i)
        for (std::size_t j = i + 1; j < m_fields.size(); ++j)
            assert(m_fields[i].name != m_fields[j].name && "field names of a table are unique");
#endif
    // The pending record is sized for the old fields and has to go before they are replaced. The
    // table stays closed until open is called.
    close();
    // Copied, not moved, so a later createTable without new definitions builds the same fields
    // again.
    m_createdFields = m_fields;
    m_records.clear();
}

void MemTable::open() { m_open = true; }

Result<void> MemTable::append()
{
    if (!m_open)
        return makeError(CoreError::MemtableState, "table is not open", m_name);
    // Makes one monostate, that is null, per created field, and replaces a record that was never
    // posted.
    m_pending.emplace(m_createdFields.size());
    return {};
}

Result<void> MemTable::post()
{
    // Testing m_pending is enough: append sets it only on an open table, and close clears it.
    if (!m_pending)
        return makeError(CoreError::MemtableState, "no record is being edited", m_name);
    m_records.push_back(std::move(*m_pending));
    // Moving out of the optional leaves it engaged, so without the reset a second post would add
    // an empty row.
    m_pending.reset();
    return {};
}

std::optional<std::size_t> MemTable::fieldIndex(std::string_view name) const
{
    for (std::size_t i = 0; i < m_createdFields.size(); ++i) {
        if (m_createdFields[i].name == name)
            return i;
    }
    return std::nullopt;
}

// Both indexes must be in range; only an assert checks them, while find returns a null pointer
// instead.
const FieldValue& MemTable::value(std::size_t record, std::size_t field) const
{
    assert(record < m_records.size() && field < m_createdFields.size());
    return m_records[record][field];
}

// A record number past the end also gives a null pointer, whereas a null field gives a pointer to
// monostate. The pointer refers to the table's own storage and must not be used after createTable.
const FieldValue* MemTable::find(std::size_t record, std::string_view field) const
{
    const auto index = fieldIndex(field);
    if (!index || record >= m_records.size())
        return nullptr;
    return &m_records[record][*index];
}

// The returned index is valid for both m_createdFields and the pending record, because append
// gives them the same length.
Result<std::size_t> MemTable::editableField(std::string_view field)
{
    if (!m_pending)
        return makeError(CoreError::MemtableState, "no record is being edited", std::string(field));
    const auto index = fieldIndex(field);
    if (!index)
        return makeError(CoreError::MemtableField, "no such field in table " + m_name, std::string(field));
    return *index;
}

Result<void> MemTable::setText(std::string_view field, std::string_view value)
{
    const auto index = editableField(field);
    if (!index)
        return index.error();
    const FieldDef& def = m_createdFields[*index];
    FieldValue& slot = (*m_pending)[*index];
    // Text and blob fields are handled before the empty test, so an empty text is stored in them
    // as an empty value, not as null.
    if (def.kind == FieldKind::Text) {
        slot = std::string(firstCharacters(value, def.width));
        return {};
    }
    if (def.kind == FieldKind::Blob) {
        slot = Blob(value.begin(), value.end());
        return {};
    }
    // Other kinds take the text by conversion; an empty text clears the field.
    if (value.empty()) {
        slot = std::monostate {};
        return {};
    }
    switch (def.kind) {
    case FieldKind::Number: {
        const auto number = parseDecimal(value);
        if (!number)
            return conversionError(field, "'" + std::string(value) + "' is not a number");
        slot = *number;
        return {};
    }
    case FieldKind::Integer: {
        const auto whole = parseWhole(value);
        // Parsed as 64 bits and then checked, so "3000000000" is read but refused here.
        if (!whole || !fitsInt32(*whole))
            return conversionError(field, "'" + std::string(value) + "' is not a 32-bit integer");
        slot = static_cast<std::int32_t>(*whole);
        return {};
    }
    case FieldKind::DateTime:
    case FieldKind::Date: {
        const auto when = DateTime::parse(value);
        if (!when)
            return conversionError(field, "'" + std::string(value) + "' is not a date");
        // setDateTime decides by kind whether the time of day is kept.
        return setDateTime(field, *when);
    }
    default:
        break;
    }
    assert(false && "unhandled field kind");
    return {};
}

Result<void> MemTable::setNumber(std::string_view field, double value)
{
    const auto index = editableField(field);
    if (!index)
        return index.error();
    const FieldDef& def = m_createdFields[*index];
    FieldValue& slot = (*m_pending)[*index];
    switch (def.kind) {
    case FieldKind::Number:
        slot = value;
        return {};
    case FieldKind::Text:
        // The width cut applies here too: 1234.5 in a field of width 4 becomes "1234".
        return setText(field, shortestText(value));
    case FieldKind::Integer: {
        // Halves to even, as the server's numbers are rounded everywhere else.
        const double whole = std::nearbyint(value);
        // The rounded value is tested, and before the cast, which is undefined out of range.
        // 2147483647.4 rounds down and fits; 2147483647.5 rounds up and is refused. NaN passes
        // both comparisons, hence the isfinite test.
        if (!std::isfinite(whole) || whole < std::numeric_limits<std::int32_t>::min()
            || whole > std::numeric_limits<std::int32_t>::max())
            return conversionError(field, shortestText(value) + " does not fit a 32-bit integer");
        slot = static_cast<std::int32_t>(whole);
        return {};
    }
    default:
        return conversionError(field, "a number cannot be written to this field");
    }
}

Result<void> MemTable::setCurrency(std::string_view field, Currency value)
{
    const auto index = editableField(field);
    if (!index)
        return index.error();
    switch (m_createdFields[*index].kind) {
    case FieldKind::Text:
        return setText(field, value.toString());
    case FieldKind::Integer:
        // The division is exact because rounding comes first: 12.6 becomes 13.0000, and its 130000
        // units divided by 10000 give 13.
        return setInteger(field, value.rounded(0).units() / Currency::Scale);
    // Date and blob fields also come here, and setNumber refuses them.
    default:
        // A number field holds the amount with its four decimals.
        return setNumber(field, value.toDouble());
    }
}

Result<void> MemTable::setDateTime(std::string_view field, const DateTime& value)
{
    const auto index = editableField(field);
    if (!index)
        return index.error();
    FieldValue& slot = (*m_pending)[*index];
    switch (m_createdFields[*index].kind) {
    case FieldKind::DateTime:
        slot = value;
        return {};
    case FieldKind::Date:
        slot = value.dateOnly();
        return {};
    case FieldKind::Text:
        return setText(field, value.toString());
    default:
        return conversionError(field, "a date cannot be written to this field");
    }
}

Result<void> MemTable::setInteger(std::string_view field, std::int64_t value)
{
    const auto index = editableField(field);
    if (!index)
        return index.error();
    FieldValue& slot = (*m_pending)[*index];
    switch (m_createdFields[*index].kind) {
    case FieldKind::Integer:
        if (!fitsInt32(value))
            return conversionError(field, std::to_string(value) + " does not fit a 32-bit integer");
        slot = static_cast<std::int32_t>(value);
        return {};
    case FieldKind::Number:
        // A double holds whole numbers exactly up to 2^53; larger ones may be rounded.
        slot = static_cast<double>(value);
        return {};
    case FieldKind::Text:
        return setText(field, std::to_string(value));
    default:
        return conversionError(field, "an integer cannot be written to this field");
    }
}

Result<void> MemTable::setBlob(std::string_view field, Blob value)
{
    const auto index = editableField(field);
    if (!index)
        return index.error();
    if (m_createdFields[*index].kind != FieldKind::Blob)
        return conversionError(field, "bytes can only be written to a blob field");
    (*m_pending)[*index] = std::move(value);
    return {};
}

// Works for every kind and puts the field back to its state after append.
Result<void> MemTable::setNull(std::string_view field)
{
    const auto index = editableField(field);
    if (!index)
        return index.error();
    (*m_pending)[*index] = std::monostate {};
    return {};
}

// Matches the table's own name, "A" to "D", not the member's name; another name gives a null
// pointer.
MemTable* ReportTables::byDataset(std::string_view name)
{
    for (MemTable* table : { &Tableh, &Tablem, &tablec, &tabled }) {
        if (table->name() == name)
            return table;
    }
    return nullptr;
}

const MemTable* ReportTables::byDataset(std::string_view name) const
{
    // The cast is sound because the other overload changes nothing, and the result is const again
    // on return.
    return const_cast<ReportTables*>(this)->byDataset(name);
}

} // namespace tarnvel
