#include "core/api/reading.h"

#include "core/common/coreerror.h"
#include "core/common/jsonnesting.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace tarnvel::api::read {

namespace {

constexpr auto Int64Max = std::numeric_limits<std::int64_t>::max();
constexpr auto Int64Min = std::numeric_limits<std::int64_t>::min();

Error missingKey(std::string_view key)
{
    return makeError(CoreError::MissingKey, "required key missing", std::string(key));
}

// The pointer leads into `obj`, so it holds only while `obj` lives unchanged. A member that is
// present but null still gives a pointer; nullptr means absent, or that `obj` is no object.
const Json* find(const Json& obj, std::string_view key)
{
    if (!obj.is_object())
        return nullptr;
    const auto it = obj.find(key);
    return it == obj.end() ? nullptr : &*it;
}

std::string compact(const Json& value)
{
    // Indent -1 keeps the text on one line. The default error handler throws on a string with
    // invalid UTF-8; this one writes U+FFFD instead.
    return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

// The value read "as text": a string's contents, null the empty text, anything else its JSON.
std::string textOf(const Json& value)
{
    if (value.is_string())
        return value.get<std::string>();
    if (value.is_null())
        return {};
    return compact(value);
}

bool isDigits(std::string_view text)
{
    if (text.empty())
        return false;
    for (const char c : text) {
        if (c < '0' || c > '9')
            return false;
    }
    return true;
}

// Optional "-" then digits only, into a 64-bit integer.
std::optional<std::int64_t> parseSignedDigits(std::string_view text)
{
    const std::string_view digits = !text.empty() && text.front() == '-' ? text.substr(1) : text;
    if (!isDigits(digits))
        return std::nullopt;
    std::int64_t value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // Nineteen digits can still overflow: the text "9223372036854775808" is one past the largest
    // value and gives nothing, where the same JSON number is capped in integerValue().
    if (ec != std::errc {} || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

std::int64_t saturatingRound(double value)
{
    // Halves to even (the default floating-point rounding mode).
    const double r = std::nearbyint(value);
    // The bound is 2^63, since a double cannot hold Int64Max exactly, and casting anything this
    // large would be undefined. -2^63 itself fits, hence the plain "<" below.
    if (r >= 9223372036854775808.0)
        return Int64Max;
    if (r < -9223372036854775808.0)
        return Int64Min;
    return static_cast<std::int64_t>(r);
}

// A number (a fraction rounded half to even), true or false, or a whole number written as text.
// Anything else is no integer: read as 0 it would pass for a real count or id.
std::optional<std::int64_t> integerValue(const Json& value)
{
    switch (value.type()) {
    case Json::value_t::number_integer:
        return value.get<std::int64_t>();
    case Json::value_t::number_unsigned: {
        const auto u = value.get<std::uint64_t>();
        return u > static_cast<std::uint64_t>(Int64Max) ? Int64Max : static_cast<std::int64_t>(u);
    }
    case Json::value_t::number_float:
        return saturatingRound(value.get<double>());
    case Json::value_t::boolean:
        return value.get<bool>() ? 1 : 0;
    case Json::value_t::string: {
        std::string_view text = value.get_ref<const std::string&>();
        // from_chars takes no leading "+", so it is dropped here: "+12" reads as 12, though
        // strictInteger() refuses it.
        if (!text.empty() && text.front() == '+')
            text.remove_prefix(1);
        return parseSignedDigits(text);
    }
    default:
        return std::nullopt;
    }
}

Error notInteger(std::string_view key)
{
    return makeError(CoreError::NotInteger, "value is not an integer", std::string(key));
}

Currency lenientAmount(const Json& value)
{
    switch (value.type()) {
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned:
    case Json::value_t::string: {
        // The whole number 1000000000000000 would need 10^19 units, past the 64-bit limit of about
        // 9.2 * 10^18, so parse() gives nothing and fromDouble() caps it.
        const std::string text = textOf(value);
        if (auto parsed = Currency::parse(text))
            return *parsed;
        // A whole number too large for four decimals saturates like a float does.
        if (value.is_number())
            return Currency::fromDouble(value.get<double>());
        return {};
    }
    case Json::value_t::number_float:
        return Currency::fromDouble(value.get<double>());
    case Json::value_t::boolean:
        return Currency::fromInteger(value.get<bool>() ? 1 : 0);
    default:
        return {};
    }
}

// The length of the UTF-8 sequence at the start of `text`, or 0 when it is not one (overlong
// forms, surrogates and values above U+10FFFF included).
std::size_t utf8Sequence(std::string_view text)
{
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    // `text` must not be empty; both loops in repairedUtf8() call this only while `pos` is below
    // the size.
    const unsigned char lead = byte(0);
    if (lead < 0x80)
        return 1;
    std::size_t length = 0;
    // These bounds are for the second byte only. Four leads narrow them: E0 (from A0) and F0 (from
    // 90) shut out overlong forms, ED (up to 9F) surrogates, and F4 (up to 8F) values above
    // U+10FFFF.
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0)
            low = 0xA0;
        else if (lead == 0xED)
            high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0)
            low = 0x90;
        else if (lead == 0xF4)
            high = 0x8F;
    } else {
        return 0;
    }
    if (text.size() < length || byte(1) < low || byte(1) > high)
        return 0;
    for (std::size_t i = 2; i < length; ++i) {
        if (byte(i) < 0x80 || byte(i) > 0xBF)
            return 0;
    }
    return length;
}

} // namespace

std::optional<std::string> repairedUtf8(std::string_view text)
{
    // The first pass only measures: valid text returns without a copy, otherwise `pos` stops at
    // the first bad byte and the second pass goes on from there.
    std::size_t pos = 0;
    while (pos < text.size()) {
        const std::size_t length = utf8Sequence(text.substr(pos));
        if (length == 0)
            break;
        pos += length;
    }
    if (pos == text.size())
        return std::nullopt;
    std::string out(text.substr(0, pos));
    // Each replacement puts three bytes in place of one, so the extra 16 cover eight of them
    // before the string must grow.
    out.reserve(text.size() + 16);
    while (pos < text.size()) {
        const std::size_t length = utf8Sequence(text.substr(pos));
        if (length == 0) {
            out += "\xEF\xBF\xBD";
            // Only one byte is skipped, so what follows is tried afresh. When E4 B8 is cut short
            // before a quote, both bytes become U+FFFD and the quote survives to close the JSON
            // string.
            ++pos;
        } else {
            out.append(text.substr(pos, length));
            pos += length;
        }
    }
    return out;
}

Result<Json> object(std::string_view body, bool* repaired)
{
    // A text member cut inside a character would make the whole answer unreadable; the
    // character becomes U+FFFD and the rest of the answer still reads.
    const std::optional<std::string> repair = repairedUtf8(body);
    if (repaired)
        *repaired = repair.has_value();
    if (repair)
        body = *repair;
    if (nestsTooDeep(body))
        return makeError(CoreError::TooDeep, "response nests too deeply");
    Json parsed = Json::parse(body.begin(), body.end(), nullptr, false);
    if (parsed.is_discarded())
        return makeError(CoreError::NotJson, "response is not JSON");
    if (!parsed.is_object())
        return makeError(CoreError::NotObject, "response is not a JSON object");
    return parsed;
}

bool has(const Json& obj, std::string_view key) { return find(obj, key) != nullptr; }

bool isTransportFailure(const Json& response)
{
    return response.is_object() && response.size() == 1 && has(response, "syserror1");
}

bool hasSyserror(const Json& response) { return has(response, "syserror"); }

Result<std::string> text(const Json& obj, std::string_view key)
{
    const Json* value = find(obj, key);
    if (!value)
        return missingKey(key);
    if (value->is_structured())
        return makeError(CoreError::NotText, "value is an object or an array", std::string(key));
    return textOf(*value);
}

Result<Currency> amount(const Json& obj, std::string_view key)
{
    const Json* value = find(obj, key);
    if (!value)
        return missingKey(key);
    if (value->is_structured())
        return makeError(CoreError::BadAmount, "value is an object or an array", std::string(key));
    return lenientAmount(*value);
}

Result<std::int64_t> integer(const Json& obj, std::string_view key)
{
    const Json* value = find(obj, key);
    if (!value)
        return missingKey(key);
    const auto parsed = integerValue(*value);
    if (!parsed)
        return notInteger(key);
    return *parsed;
}

Result<std::int64_t> strictInteger(const Json& obj, std::string_view key)
{
    const Json* value = find(obj, key);
    if (!value)
        return missingKey(key);
    // A JSON number is judged by its written form: 1302 passes and 1302.0 does not. true and "+5"
    // fail as well, though integer() takes both.
    const auto parsed = parseSignedDigits(textOf(*value));
    if (!parsed)
        return notInteger(key);
    return *parsed;
}

Result<std::int64_t> total(const Json& obj) { return strictInteger(obj, "total"); }

Result<std::int64_t> strictTotal(const Json& obj)
{
    const Json* value = find(obj, "total");
    if (!value)
        return missingKey("total");
    const std::string digits = textOf(*value);
    // isDigits() rejects the "-" that total() lets through; parseSignedDigits() still refuses
    // numbers too large for 64 bits.
    const auto parsed = isDigits(digits) ? parseSignedDigits(digits) : std::nullopt;
    if (!parsed)
        return notInteger("total");
    return *parsed;
}

Result<Json> list(const Json& obj, std::string_view key)
{
    const Json* value = find(obj, key);
    if (!value)
        return missingKey(key);
    if (value->is_array())
        return *value;
    const std::string text = textOf(*value);
    if (nestsTooDeep(text))
        return makeError(CoreError::TooDeep, "value nests too deeply", std::string(key));
    Json parsed = Json::parse(text, nullptr, false);
    if (parsed.is_discarded() || !parsed.is_array())
        return makeError(CoreError::NotArray, "value is not a JSON array", std::string(key));
    return parsed;
}

Result<DateTime> dateTime(const Json& obj, std::string_view key)
{
    const Json* value = find(obj, key);
    if (!value)
        return missingKey(key);
    const auto parsed = DateTime::parse(textOf(*value));
    if (!parsed)
        return makeError(CoreError::BadDate, "value is not a date", std::string(key));
    return *parsed;
}

Result<std::optional<double>> quantity(const Json& obj, std::string_view key)
{
    const Json* value = find(obj, key);
    if (!value)
        return missingKey(key);
    const std::string text = textOf(*value);
    if (text.empty())
        return std::optional<double> {};
    double number = 0;
    const bool plainStart = (text.front() >= '0' && text.front() <= '9') || text.front() == '-' || text.front() == '.';
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), number);
    if (!plainStart || ec != std::errc {} || end != text.data() + text.size() || !std::isfinite(number))
        return makeError(CoreError::BadQuantity, "value is not a number", std::string(key));
    return std::optional<double> { number };
}

std::string redacted(const Json& value, std::initializer_list<std::string_view> keys)
{
    Json copy = value;
    // A lambda cannot name itself, so it is handed itself as `self`; the recursion needs the
    // written return type.
    const auto strip = [&keys](auto& self, Json& node) -> void {
        if (node.is_object()) {
            for (const std::string_view key : keys)
                node.erase(std::string(key));
            for (auto& [name, child] : node.items())
                self(self, child);
        } else if (node.is_array()) {
            for (auto& child : node)
                self(self, child);
        }
    };
    strip(strip, copy);
    return compact(copy);
}

} // namespace tarnvel::api::read
