#pragma once

#include "core/common/currency.h"
#include "core/common/datetime.h"
#include "core/common/result.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// The response conventions of the cloud API. A missing required key is an Error whose `where`
// is the key; the callers turn it into their failure paths. Parse errors never escape as
// exceptions. Numbers are read and written with "." whatever the locale.
namespace tarnvel::api::read {

using Json = nlohmann::json;

// The body parsed as one JSON object. Bytes that are not UTF-8 (a name cut inside a character)
// are read as U+FFFD each; `repaired`, when given, tells whether that happened.
Result<Json> object(std::string_view body, bool* repaired = nullptr);
// `text` with every byte sequence that is not UTF-8 replaced by U+FFFD; nothing when it is
// UTF-8 already.
std::optional<std::string> repairedUtf8(std::string_view text);
// The text is the local {"syserror1": ...} object of a failed exchange.
bool isTransportFailure(const Json& response);
// "syserror" present, whatever its value (empty text and null included).
bool hasSyserror(const Json& response);

// A string gives its contents; null gives the empty text; a number or true and false its JSON
// text. An object or an array is an error: its JSON text would print as a document's words.
Result<std::string> text(const Json& obj, std::string_view key);
// Lenient: number rounded to four decimals; plain decimal text; true 1, false 0; other text and
// null 0. An object or an array is an error.
Result<Currency> amount(const Json& obj, std::string_view key);
// A number rounded half to even; whole-number text; true 1, false 0. Anything else (other text,
// null, an array or object) is an error, never 0: a 0 would pass for a real count or flag.
Result<std::int64_t> integer(const Json& obj, std::string_view key);
// Strict: the value's text must be an optional "-" and digits only ("1302.0" fails).
Result<std::int64_t> strictInteger(const Json& obj, std::string_view key);
// "total" of a list response: an integer or its decimal text, strictly (as strictInteger). A
// total that does not read fails the call: as 0 it would end the paging early or report a
// document as gone.
Result<std::int64_t> total(const Json& obj);
// Strict "total" of the queue: digits only.
Result<std::int64_t> strictTotal(const Json& obj);
// The member's JSON text parsed again: an array, or a string holding the text of one.
Result<Json> list(const Json& obj, std::string_view key);
// The value's text parsed as a server date-time; failure when it does not parse.
Result<DateTime> dateTime(const Json& obj, std::string_view key);
// Quantity text: empty gives nothing (null field), a decimal number gives it, else failure.
Result<std::optional<double>> quantity(const Json& obj, std::string_view key);

bool has(const Json& obj, std::string_view key);

// The JSON text with the values of the named members left out (for logging responses).
std::string redacted(const Json& value, std::initializer_list<std::string_view> keys);

} // namespace tarnvel::api::read
