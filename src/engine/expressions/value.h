#pragma once

#include "core/common/datetime.h"

#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace tarnvel::engine {

// A value while a template is evaluated. monostate is empty: a null field, a field the tables
// do not define, a division by zero. Integers and amounts of the tables evaluate as numbers.
using Value = std::variant<std::monostate, bool, double, std::string, DateTime>;

inline bool isEmpty(const Value& v) { return std::holds_alternative<std::monostate>(v); }

// The text a value prints as when no display format applies: numbers in their shortest form
// with "." as the decimal separator whatever the locale, dates "yyyy-mm-dd" (with
// " hh:mm:ss" when the time is not midnight), booleans "True"/"False", empty as "".
std::string toText(const Value& v);
// A number for arithmetic: empty and false are 0, true is 1, a text is its decimal number when
// it reads as one; nothing otherwise.
std::optional<double> toNumber(const Value& v);
bool toBool(const Value& v);

// Shortest decimal text of a number with at most 15 significant digits ("0.3", "12", "-1.5").
std::string formatNumber(double value);
// A decimal number as the tables and operators write it: "-12.5", "3", ".5"; nothing otherwise.
std::optional<double> parseNumber(std::string_view text);

// Number patterns as report designers know them: "0.00", "#,##0.00", "0.##", sections
// "pos;neg;zero", literal text around the digits. "." is always the decimal point, "," the thousands mark.
std::string formatFloat(std::string_view pattern, double value);
// Date patterns: yyyy yy mm m dd d hh h nn n ss s zzz; "mm" after "h" means minutes.
// Text in double or single quotes is copied.
std::string formatDateTime(std::string_view pattern, const DateTime& value);

} // namespace tarnvel::engine
