/*
 * Builds FieldSpec values in one line each, so a document type's field list reads as a table of
 * names, widths and row members. Each helper fixes the field kind and the Reading that go
 * together, leaving the caller to give what differs. The specs are plain values with no shared
 * state.
 */
#pragma once

#include "core/catalogue/catalogue.h"

#include <string>

// Compact constructors for the catalogue's field lists. A field without a member to read is
// computed by its job.
namespace tarnvel::print::field {

// Takes no key: Reading::Noteno stands in for a row member, and name and width are fixed for all
// document types.
inline FieldSpec noteno()
{
    return { "单据号", FieldKind::Text, 20, {}, Reading::Noteno, false };
}
inline FieldSpec text(std::string name, int width, std::string key, bool optional = false)
{
    return { std::move(name), FieldKind::Text, width, std::move(key), Reading::Text, optional };
}
inline FieldSpec amount(std::string name, std::string key, bool optional = false)
{
    return { std::move(name), FieldKind::Number, 0, std::move(key), Reading::Amount, optional };
}
inline FieldSpec amountText(std::string name, int width, std::string key)
{
    return { std::move(name), FieldKind::Text, width, std::move(key), Reading::AmountText, false };
}
inline FieldSpec dateTime(std::string name, std::string key = "NOTEDATE")
{
    return { std::move(name), FieldKind::DateTime, 0, std::move(key), Reading::DateTime, false };
}
inline FieldSpec integer(std::string name, std::string key, bool optional)
{
    return { std::move(name), FieldKind::Integer, 0, std::move(key), Reading::Integer, optional };
}
// The width decides the kind: computed("颜色备注", 40) is a text field 40 wide, while computed("费用开支")
// has width 0 and becomes a number.
inline FieldSpec computed(std::string name, int width = 0)
{
    return { std::move(name), width > 0 ? FieldKind::Text : FieldKind::Number, width, {},
        Reading::Computed, false };
}
// Shares Reading::DateTime with dateTime(); only the field kind differs.
inline FieldSpec date(std::string name, std::string key)
{
    return { std::move(name), FieldKind::Date, 0, std::move(key), Reading::DateTime, false };
}
// Text with every "<br/> " turned into a line break.
inline FieldSpec marked(std::string name, int width, std::string key)
{
    return { std::move(name), FieldKind::Text, width, std::move(key), Reading::LineMarks, false };
}
inline FieldSpec blob(std::string name)
{
    return { std::move(name), FieldKind::Blob, 0, {}, Reading::Computed, false };
}

} // namespace tarnvel::print::field
