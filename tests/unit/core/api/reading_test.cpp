#include "core/api/reading.h"
#include "core/common/coreerror.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <optional>

namespace tarnvel::api::read {
namespace {

Json parsed(std::string_view text) { return object(text).value(); }

// Catches "null" printed into a customer field, numbers and booleans not given as their JSON
// text, an object or array printed as its JSON text, and a missing key read as empty instead of
// failing.
TEST(Reading, TextConversions)
{
    const Json row = parsed(R"({"S":"客户 A","N":12,"F":2.5,"T":true,"Z":null,"A":[1,"x"],"O":{"b":1},"E":""})");
    const struct {
        const char* key;
        std::string expected;
    } cases[] = {
        { "S", "客户 A" }, { "N", "12" }, { "F", "2.5" }, { "T", "true" }, { "Z", "" },
        { "A", "<error>" }, { "O", "<error>" }, { "E", "" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(text(row, c.key).valueOr("<error>"), c.expected);
    }
    EXPECT_EQ(text(row, "O").error().code, CoreError::NotText);
    auto missing = text(row, "NOTENO");
    ASSERT_FALSE(missing.ok());
    EXPECT_EQ(missing.error().where, "NOTENO");
}

// Catches amounts that go through a double's binary rounding, text amounts with "," or
// exponents accepted, values that should fall back to 0 failing instead, and an object or an
// array printed as 0 (the server sent something else than an amount).
TEST(Reading, AmountIsLenientFourDecimalFixedPoint)
{
    constexpr std::int64_t Fails = std::numeric_limits<std::int64_t>::min();
    const Json row = parsed(R"({"a":12.34565,"b":"-0.00005","c":"3","d":true,"e":false,"f":null,"g":"1,5",
        "h":[1],"i":{"x":1},"j":"1e3","k":1.00005,"l":-2.5,"m":123456789012,"n":"abc","o":1e300})");
    const struct {
        const char* key;
        std::int64_t units;
    } cases[] = {
        { "a", 123457 }, { "b", -1 }, { "c", 30000 }, { "d", 10000 }, { "e", 0 }, { "f", 0 }, { "g", 0 },
        { "h", Fails }, { "i", Fails }, { "j", 0 }, { "k", 10001 }, { "l", -25000 }, { "m", 1234567890120000 },
        { "n", 0 }, { "o", std::numeric_limits<std::int64_t>::max() },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        auto value = amount(row, c.key);
        EXPECT_EQ(value.ok() ? value->units() : Fails, c.units);
    }
    EXPECT_FALSE(amount(row, "missing").ok());
}

// Catches rounding halves away from zero (the rule is halves to even), and a value that is no
// number read as 0: a count or flag of 0 passes for a real one and loses the document.
TEST(Reading, IntegerHalvesToEvenAndRefusesWhatIsNoNumber)
{
    const Json row = parsed(R"({"a":2.5,"b":3.5,"c":-2.5,"d":2.6,"e":"17","f":"17.0","g":true,"h":null,
        "i":"x","j":[],"k":"-4","l":18446744073709551615,"m":"+7","n":{},"o":"","p":"12abc"})");
    const struct {
        const char* key;
        std::optional<std::int64_t> expected; // nothing: the read fails
    } cases[] = {
        { "a", 2 }, { "b", 4 }, { "c", -2 }, { "d", 3 }, { "e", 17 }, { "f", std::nullopt }, { "g", 1 },
        { "h", std::nullopt }, { "i", std::nullopt }, { "j", std::nullopt }, { "k", -4 },
        { "l", std::numeric_limits<std::int64_t>::max() }, { "m", 7 }, { "n", std::nullopt }, { "o", std::nullopt },
        { "p", std::nullopt },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        const auto read = integer(row, c.key);
        ASSERT_EQ(read.ok(), c.expected.has_value());
        if (read.ok()) {
            EXPECT_EQ(*read, *c.expected);
        } else {
            EXPECT_EQ(read.error().code, CoreError::NotInteger);
            EXPECT_EQ(read.error().where, c.key);
        }
    }
}

// Catches "1302.0" or "10.0" accepted where only digits may stand (PROGID, ID, the totals), and a
// total that is no number read as 0 (a document reported gone, a detail cut short).
TEST(Reading, StrictIntegersAndTotals)
{
    const struct {
        const char* json;
        bool strictOk; // strictInteger and total
        std::int64_t value;
        bool strictTotalOk; // the queue's total: digits only
    } cases[] = {
        { R"({"total":1302})", true, 1302, true },
        { R"({"total":"25"})", true, 25, true },
        { R"({"total":1302.0})", false, 0, false },
        { R"({"total":"10.0"})", false, 0, false },
        { R"({"total":"-3"})", true, -3, false },
        { R"({"total":""})", false, 0, false },
        { R"({"total":" 7"})", false, 0, false },
        { R"({"total":"abc"})", false, 0, false },
        { R"({"total":true})", false, 0, false },
        { R"({"total":"99999999999999999999"})", false, 0, false },
        { R"({"total":null})", false, 0, false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json);
        const Json obj = parsed(c.json);
        auto strict = strictInteger(obj, "total");
        EXPECT_EQ(strict.ok(), c.strictOk);
        if (strict.ok()) {
            EXPECT_EQ(*strict, c.value);
        }
        EXPECT_EQ(strictTotal(obj).ok(), c.strictTotalOk);
        const auto listTotal = total(obj);
        EXPECT_EQ(listTotal.ok(), c.strictOk);
        if (listTotal.ok()) {
            EXPECT_EQ(*listTotal, c.value);
        }
    }
    EXPECT_FALSE(total(parsed("{}")).ok());
    EXPECT_FALSE(strictTotal(parsed("{}")).ok());
}

// Catches "rows" given as a string of JSON not being parsed again, and non-arrays accepted.
TEST(Reading, ListsAreArraysOrTextOfOne)
{
    const Json obj = parsed(R"({"a":[{"X":1}],"s":"[{\"X\":2}]","e":"","o":{"X":1},"t":"{\"X\":1}","n":null,"z":[]})");
    EXPECT_EQ(list(obj, "a").value().at(0).at("X"), 1);
    EXPECT_EQ(list(obj, "s").value().at(0).at("X"), 2);
    EXPECT_TRUE(list(obj, "z").value().empty());
    for (const char* bad : { "e", "o", "t", "n", "missing" }) {
        SCOPED_TRACE(bad);
        auto result = list(obj, bad);
        ASSERT_FALSE(result.ok());
        EXPECT_EQ(result.error().where, bad);
    }
}

TEST(Reading, DateTimesAndQuantities)
{
    const Json row = parsed(R"({"d":"2026-3-5 9:07","b":"2026-02-30","q1":"","q2":2.5,"q3":"0","q4":"null",
        "q5":"1,5","q6":null,"q7":"-1.25","q8":"inf"})");
    EXPECT_EQ(dateTime(row, "d").value(), (DateTime { 2026, 3, 5, 9, 7, 0, 0 }));
    EXPECT_FALSE(dateTime(row, "b").ok());
    EXPECT_FALSE(dateTime(row, "q2").ok());

    const struct {
        const char* key;
        bool ok;
        std::optional<double> value;
    } cases[] = {
        { "q1", true, std::nullopt }, { "q2", true, 2.5 }, { "q3", true, 0.0 }, { "q4", false, std::nullopt },
        { "q5", false, std::nullopt }, { "q6", true, std::nullopt }, { "q7", true, -1.25 },
        { "q8", false, std::nullopt }, { "absent", false, std::nullopt },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        auto q = quantity(row, c.key);
        ASSERT_EQ(q.ok(), c.ok);
        if (q.ok()) {
            EXPECT_EQ(*q, c.value);
        }
    }
}

// Catches a comma locale leaking into number reading.
TEST(Reading, NumbersIgnoreTheLocale)
{
    const char* previous = std::setlocale(LC_NUMERIC, nullptr);
    const std::string saved = previous ? previous : "C";
    if (!std::setlocale(LC_NUMERIC, "de_DE.UTF-8") && !std::setlocale(LC_NUMERIC, "fr_FR.UTF-8"))
        GTEST_SKIP() << "no comma-decimal locale installed";
    const Json row = parsed(R"({"q":"2.5","a":"3.25","f":1.5})");
    EXPECT_EQ(quantity(row, "q").value(), 2.5);
    EXPECT_EQ(amount(row, "a").value().units(), 32500);
    EXPECT_EQ(text(row, "f").value(), "1.5");
    std::setlocale(LC_NUMERIC, saved.c_str());
}

// Catches transport failures taken for answers, syserror with a falsy value overlooked, and
// bodies that are not objects accepted.
TEST(Reading, ResponseShapes)
{
    EXPECT_TRUE(isTransportFailure(parsed(R"({"syserror1":"Couldn't connect"})")));
    EXPECT_FALSE(isTransportFailure(parsed(R"({"syserror1":"x","total":1})")));
    for (const char* body : { R"({"syserror":""})", R"({"syserror":null})", R"({"syserror":0,"total":3})" }) {
        SCOPED_TRACE(body);
        EXPECT_TRUE(hasSyserror(parsed(body)));
    }
    EXPECT_FALSE(hasSyserror(parsed(R"({"total":0})")));
    for (const char* bad : { "", "[1]", "\"x\"", "{", "<html>500</html>" }) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(object(bad).ok());
    }
}

// Catches one name cut inside a Chinese character making a whole answer unreadable (and with
// it the job, or the queue), and bytes that are not UTF-8 passed on to the tables.
TEST(Reading, BytesThatAreNotUtf8AreReadAsReplacementCharacters)
{
    const std::string fffd = "\xEF\xBF\xBD";
    const struct {
        const char* what;
        std::string name;     // the bytes of a JSON string's contents
        std::string expected; // as read
    } cases[] = {
        { "valid text is left alone", "客户 A", "客户 A" },
        { "a character cut after its first byte", "客户\xE5", "客户" + fffd },
        { "a character cut after two of three bytes", "客\xE6\x88", "客" + fffd + fffd },
        { "a lone continuation byte", "A\x80" "B", "A" + fffd + "B" },
        { "an overlong slash", "\xC0\xAF", fffd + fffd },
        { "an encoded surrogate", "\xED\xA0\x80", fffd + fffd + fffd },
        { "beyond U+10FFFF", "\xF4\x90\x80\x80", fffd + fffd + fffd + fffd },
        { "four-byte characters stay", "\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        bool repaired = true;
        const auto answer = object(R"({"total":1,"NAME":")" + c.name + R"("})", &repaired);
        ASSERT_TRUE(answer.ok());
        EXPECT_EQ(text(*answer, "NAME").value(), c.expected);
        EXPECT_EQ(repaired, c.name != c.expected);
    }
}

// A response nested thousands deep used to parse and then overflow the stack when a member
// was read as text or copied; it is refused, while brackets inside strings count for nothing.
TEST(Reading, RefusesNestingDeeperThanAnyResponse)
{
    const std::string deep = std::string(100000, '[') + std::string(100000, ']');
    EXPECT_EQ(object(R"({"rows":)" + deep + "}").error().code, CoreError::TooDeep);
    const Json obj = parsed(R"({"rows":")" + std::string(100000, '[') + R"(","ok":"[[1]]"})");
    EXPECT_EQ(list(obj, "rows").error().code, CoreError::TooDeep);
    EXPECT_EQ(list(obj, "ok").value().at(0).at(0), 1);
    const std::string nested = std::string(200, '[') + std::string(200, ']');
    EXPECT_TRUE(object(R"({"rows":)" + nested + "}").ok());
}

// Catches access keys written to the activity log.
TEST(Reading, RedactedLeavesOutSecrets)
{
    const Json login = parsed(R"({"result":1,"ACCESSKEY":"secret1","ACCESSKEY0":"secret2","EPNAME":"王"})");
    const std::string logged = redacted(login, { "ACCESSKEY", "ACCESSKEY0" });
    EXPECT_EQ(logged.find("secret"), std::string::npos);
    EXPECT_NE(logged.find("王"), std::string::npos);
    EXPECT_NE(logged.find("\"result\":1"), std::string::npos);
}

} // namespace
} // namespace tarnvel::api::read
