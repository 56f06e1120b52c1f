#include "core/api/envelope.h"

#include <gtest/gtest.h>

// Expected values below were computed outside this code (python3 hashlib/base64, the openssl
// command line) and pasted in, so the sandbox, which shares this envelope, cannot agree with a
// bug here by accident.

namespace tarnvel::api {
namespace {

ProtocolConstants fixedConstants()
{
    ProtocolConstants c;
    c.signatureSalt = "SaltSalt123";
    c.keyPrefix = "KeyPre7";
    c.keySuffix = "KeySuffix0";
    c.passwordPrefix = "PwPre6";
    c.devicePrefix = "DevicePrefix1";
    c.commonSuffix = "Suff5";
    return c;
}

constexpr std::string_view FixedTimestamp = "260314091530";

// Catches a digest over the wrong bytes (not UTF-8) or in lower-case hex.
TEST(Envelope, StrMD5IsUpperHexOfUtf8Bytes)
{
    const struct {
        std::string_view input;
        std::string_view md5;
    } cases[] = {
        { "", "D41D8CD98F00B204E9800998ECF8427E" },
        { "abc", "900150983CD24FB0D6963F7D28E17F72" },
        { "打印服务", "CED8EC97F7DC31D13B03F431084AFA80" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.input);
        EXPECT_EQ(StrMD5(c.input), c.md5);
    }
}

// Catches OpenSSL-style line breaking (64 columns, or a newline after every block), a missing
// CR LF after a last line of 57 bytes, and one added after 56 bytes (also 76 characters, padded).
TEST(Envelope, Base64BreaksAfterEveryComplete76CharacterLine)
{
    const std::string source = "abcdefghijklmnopqrstuvwxyz0123456789abcdefghijklmnopqrstuvwxyz0123456789"
                               "abcdefghijklmnopqrstuvwxyz0123456789abcdefghijklmnopqrstuvwxyz0123456789";
    const std::string line1 = "YWJjZGVmZ2hpamtsbW5vcHFyc3R1dnd4eXowMTIzNDU2Nzg5YWJjZGVmZ2hpamtsbW5vcHFyc3R1";
    const struct {
        std::size_t length;
        std::string expected;
    } cases[] = {
        { 0, "" },
        { 56, "YWJjZGVmZ2hpamtsbW5vcHFyc3R1dnd4eXowMTIzNDU2Nzg5YWJjZGVmZ2hpamtsbW5vcHFyc3Q=" },
        { 57, line1 + "\r\n" },
        { 100, line1 + "\r\ndnd4eXowMTIzNDU2Nzg5YWJjZGVmZ2hpamtsbW5vcHFyc3R1dnd4eXowMQ==" },
        { 114, line1 + "\r\ndnd4eXowMTIzNDU2Nzg5YWJjZGVmZ2hpamtsbW5vcHFyc3R1dnd4eXowMTIzNDU2Nzg5YWJjZGVm\r\n" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.length);
        const std::string_view input = std::string_view(source).substr(0, c.length);
        EXPECT_EQ(myBase64Encode(input), c.expected);
        // The plain form and the decoder (which skips CR LF) round-trip the same bytes.
        auto decoded = base64Decode(c.expected);
        ASSERT_TRUE(decoded.ok());
        EXPECT_EQ(*decoded, input);
    }
}

// Catches a decoder that accepts garbage (the sandbox relies on it to refuse bad requests).
TEST(Envelope, Base64DecodeRefusesMalformedText)
{
    for (const std::string_view bad : { "abc", "ab=c", "a===", "ab$d", "=abc", "YQ==YQ==" }) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(base64Decode(bad).ok());
    }
    EXPECT_EQ(base64Decode("YQ==").valueOr("?"), "a");
    EXPECT_EQ(base64Decode("YWI=").valueOr("?"), "ab");
}

TEST(Envelope, TimestampIsTwelveDigitsWithLeadingZeros)
{
    EXPECT_EQ(signatureTimestamp(DateTime { 2026, 3, 14, 9, 15, 30, 999 }), "260314091530");
    EXPECT_EQ(signatureTimestamp(DateTime { 2009, 1, 2, 0, 0, 5, 0 }), "090102000005");
}

// Catches a signature taken after the ids were replaced by 0, a block that quotes the ids,
// a pAccid that is not kept as "0", and a key over the block as sent (not upper-cased).
TEST(Envelope, SessionBlockSignatureAndKey)
{
    const struct {
        const char* name;
        std::string accid, userid, accesskey;
        std::string block, key, accidAfter;
        std::string secondSignature; // the next call in the same second signs the ids as left
    } cases[] = {
        { "logged in", "1001", "42", "AK9",
            R"({"maccid":1001,"userid":42,"timestamp":"260314091530","signature":"FBFF1CF3244A4951C4D4993C82F99247"})",
            "E037D2FD0102EC2807C903AABFA7B5E1", "1001", "FBFF1CF3244A4951C4D4993C82F99247" },
        { "empty ids sign the empty text", "", "", "",
            R"({"maccid":0,"userid":0,"timestamp":"260314091530","signature":"C909553E3812B1DB229831DEF85FC779"})",
            "6A9F7DE046BA13DF0E87AC8CC571A4D7", "0", "EFA6533B6A4F82E9AF0BAA8192EF683F" },
        { "empty user only", "1001", "", "AK9",
            R"({"maccid":1001,"userid":0,"timestamp":"260314091530","signature":"DFDFA5991C6F231A6375FDF96E911FDC"})",
            "6E9F21BBF8658FDF4DA789800DDFFFE7", "1001", "DFDFA5991C6F231A6375FDF96E911FDC" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Session session;
        session.pAccid = c.accid;
        session.pAccesskey = c.accesskey;
        const std::string block = GenerateseSignature(session, fixedConstants(), c.userid, FixedTimestamp);
        EXPECT_EQ(block, c.block);
        EXPECT_EQ(deriveKey(fixedConstants(), block), c.key);
        EXPECT_EQ(session.pAccid, c.accidAfter);
        // Same second: the same block again, except that an empty pAccid has become "0".
        const std::string second = GenerateseSignature(session, fixedConstants(), c.userid, FixedTimestamp);
        EXPECT_NE(second.find(c.secondSignature), std::string::npos) << second;
    }
}

// Catches the 100-byte block losing its line break or gaining one at the end; the member
// names stay lower case in sign while the key was taken over their upper-case form.
TEST(Envelope, SignOfHundredByteBlock)
{
    const std::string block
        = R"({"maccid":1001,"userid":0,"timestamp":"260314091530","signature":"DFDFA5991C6F231A6375FDF96E911FDC"})";
    ASSERT_EQ(block.size(), 100u);
    const std::string sign = myBase64Encode(block);
    EXPECT_EQ(sign,
        "eyJtYWNjaWQiOjEwMDEsInVzZXJpZCI6MCwidGltZXN0YW1wIjoiMjYwMzE0MDkxNTMwIiwic2ln\r\n"
        "bmF0dXJlIjoiREZERkE1OTkxQzZGMjMxQTYzNzVGREY5NkU5MTFGREMifQ==");
    EXPECT_EQ(base64Decode(sign).valueOr(""), block);
}

TEST(Envelope, LoginBlockAndKey)
{
    const std::string block = loginBlock(FixedTimestamp);
    EXPECT_EQ(block, R"({"timestamp":"260314091530"})");
    EXPECT_EQ(deriveKey(fixedConstants(), block), "FC99AC61C63C457790B63ACC96093BFF");
}

// Catches a missing padding block for whole-block payloads, a key taken as 16 hex-decoded
// bytes, and line breaks in data; and a decryptor that accepts the wrong key.
TEST(Envelope, PayloadCipherVectors)
{
    const struct {
        std::string payload, key, data;
    } cases[] = {
        { R"({"quvesh":"20150107","rows":100})", "FC99AC61C63C457790B63ACC96093BFF",
            "+PRG8w7HNiQyJxXVkCY7fOcpMDAevS/Sb3bibYYHLJ3BPd/nW7WSrSjV6WRXrq7D" },
        { R"({"quvesh":"20150107","noteno":"XS-打印"})", "E037D2FD0102EC2807C903AABFA7B5E1",
            "ovprXn5NioYyuowshokn7lQ2RQssTRIHWo9DWeHifhBZlCMbbH5Ed7CTdeVgQ9sy" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.payload);
        const std::string data = encryptPayload(c.payload, c.key);
        EXPECT_EQ(data, c.data);
        EXPECT_EQ(data.size(), 64u); // 32 and 42 bytes both pad to three blocks
        EXPECT_EQ(decryptPayload(data, c.key).valueOr("?"), c.payload);
        const auto wrongKey = decryptPayload(data, "00000000000000000000000000000000");
        EXPECT_TRUE(!wrongKey.ok() || *wrongKey != c.payload);
    }
    EXPECT_FALSE(decryptPayload("not base64!", "FC99AC61C63C457790B63ACC96093BFF").ok());
    EXPECT_FALSE(decryptPayload("YWJj", "FC99AC61C63C457790B63ACC96093BFF").ok()); // 3 bytes
}

// Catches "+", "/", "=" and line breaks of Base64 reaching the server unescaped, "~" kept
// (only - . _ * are), and a space written as %20.
TEST(Envelope, FormBodyEncodingAndDecoding)
{
    const std::vector<FormField> fields { { "data", "a+b/c=d\r\n e-._*~打" }, { "sign", "x&y" } };
    const std::string body = formEncode(fields);
    EXPECT_EQ(body, "data=a%2Bb%2Fc%3Dd%0D%0A+e-._*%7E%E6%89%93&sign=x%26y");
    auto decoded = formDecode(body);
    ASSERT_TRUE(decoded.ok());
    ASSERT_EQ(decoded->size(), 2u);
    EXPECT_EQ((*decoded)[0].name, "data");
    EXPECT_EQ((*decoded)[0].value, fields[0].value);
    EXPECT_EQ((*decoded)[1].value, "x&y");
    for (const std::string_view bad : { "data=%", "data=%4", "data=%G1" }) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(formDecode(bad).ok());
    }
}

// Catches splicing of arbitrary text into the payload as a bare value, and escaping that
// breaks the JSON or mangles non-ASCII text.
TEST(Envelope, PayloadBuilderEscapesAndRefuses)
{
    auto text = PayloadBuilder()
                    .str("noteno", "A\"B\\C\nD\x01 打印/")
                    .bare("rows", 10)
                    .bare("id", "-12.5e3")
                    .bare("houseid", "null")
                    .text();
    ASSERT_TRUE(text.ok());
    EXPECT_EQ(*text, R"({"quvesh":"20150107","noteno":"A\"B\\C\nD\u0001 打印/","rows":10,"id":-12.5e3,"houseid":null})");

    for (const std::string_view bad : { "", "1,\"x\":2", "01", "1.", ".5", "+1", "1e", "NaN", "nul", " 1", "1 ", "true" }) {
        SCOPED_TRACE(bad);
        auto refused = PayloadBuilder().bare("rows", 10).bare("id", bad).text();
        ASSERT_FALSE(refused.ok());
        EXPECT_EQ(refused.error().where, "id");
    }
    for (const std::string_view good : { "0", "-0", "123", "1.25", "1E+9", "-3e-2" }) {
        SCOPED_TRACE(good);
        EXPECT_TRUE(isJsonNumberOrNull(good));
    }
}

} // namespace
} // namespace tarnvel::api
