#include "core/api/envelope.h"

#include "core/common/coreerror.h"
#include "core/common/hexdigit.h"

#include <openssl/evp.h>

#include <algorithm>
#include <array>
#include <cassert>
#include <cstdio>
#include <memory>

namespace tarnvel::api {

namespace {

// The upper case matters: StrMD5 writes digests with these digits, and deriveKey's result serves
// as key text, so lower-case digits would give other keys and signatures.
constexpr char HexDigits[] = "0123456789ABCDEF";
constexpr char Base64Alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
// Input bytes per line of myBase64Encode: 57 bytes give 76 output characters.
constexpr std::size_t Base64LineBytes = 57;

struct CipherContextFree {
    void operator()(EVP_CIPHER_CTX* ctx) const { EVP_CIPHER_CTX_free(ctx); }
};
using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, CipherContextFree>;

int base64Value(char c)
{
    if (c >= 'A' && c <= 'Z')
        return c - 'A';
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 26;
    if (c >= '0' && c <= '9')
        return c - '0' + 52;
    if (c == '+')
        return 62;
    if (c == '/')
        return 63;
    return -1;
}

// Changes only a to z, whatever the locale, so deriveKey hashes the same text on every machine.
std::string upperAscii(std::string_view text)
{
    std::string out(text);
    for (char& c : out) {
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    }
    return out;
}

bool isFormSafe(unsigned char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.'
        || c == '_' || c == '*';
}

std::string formEncodeValue(std::string_view value)
{
    std::string out;
    out.reserve(value.size() * 3);
    for (const char ch : value) {
        // Unsigned, so that c >> 4 stays within 0 to 15; a negative char would index outside
        // HexDigits. "a b&" becomes "a+b%26".
        const auto c = static_cast<unsigned char>(ch);
        if (isFormSafe(c)) {
            out += ch;
        } else if (c == ' ') {
            out += '+';
        } else {
            out += '%';
            out += HexDigits[c >> 4];
            out += HexDigits[c & 0x0F];
        }
    }
    return out;
}

Result<std::string> formDecodeValue(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '+') {
            out += ' ';
        } else if (c == '%') {
            const bool complete = i + 2 < text.size();
            const int hi = complete ? hexDigitValue(text[i + 1]) : -1;
            const int lo = complete ? hexDigitValue(text[i + 2]) : -1;
            if (hi < 0 || lo < 0)
                return makeError(CoreError::BadForm, "bad percent escape in form body", std::string(text.substr(i, 3)));
            out += static_cast<char>(hi * 16 + lo);
            i += 2;
        } else {
            out += c;
        }
    }
    return out;
}

void appendJsonString(std::string& out, std::string_view value)
{
    out += '"';
    for (const char ch : value) {
        const auto c = static_cast<unsigned char>(ch);
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\b': out += "\\b"; break;
        case '\f': out += "\\f"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            if (c < 0x20) {
                out += "\\u00";
                out += HexDigits[c >> 4];
                out += HexDigits[c & 0x0F];
            } else {
                out += ch; // UTF-8 beyond ASCII stays as typed
            }
        }
    }
    out += '"';
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

} // namespace

std::string StrMD5(std::string_view ss)
{
    std::array<unsigned char, EVP_MAX_MD_SIZE> digest {};
    unsigned int length = 0;
    const int ok = EVP_Digest(ss.data(), ss.size(), digest.data(), &length, EVP_md5(), nullptr);
    // MD5 yields 16 bytes and so 32 hex digits, the very key length that encryptPayload and
    // decryptPayload demand.
    assert(ok == 1 && length == 16);
    (void)ok;
    std::string out;
    out.reserve(length * 2);
    for (unsigned int i = 0; i < length; ++i) {
        out += HexDigits[digest[i] >> 4];
        out += HexDigits[digest[i] & 0x0F];
    }
    return out;
}

std::string base64Encode(std::string_view bytes)
{
    std::string out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    std::size_t i = 0;
    for (; i + 3 <= bytes.size(); i += 3) {
        // Three bytes form one 24-bit number, read as four 6-bit indexes: "Man" is 0x4D616E, or
        // 19, 22, 5 and 46, which gives "TWFu". The casts to unsigned char keep high bytes from
        // spreading their sign bit over the others.
        const auto n = static_cast<unsigned>(static_cast<unsigned char>(bytes[i])) << 16
            | static_cast<unsigned>(static_cast<unsigned char>(bytes[i + 1])) << 8
            | static_cast<unsigned char>(bytes[i + 2]);
        out += Base64Alphabet[(n >> 18) & 63];
        out += Base64Alphabet[(n >> 12) & 63];
        out += Base64Alphabet[(n >> 6) & 63];
        out += Base64Alphabet[n & 63];
    }
    const std::size_t rest = bytes.size() - i;
    // Missing bytes count as zero bits and show as padding: "M" gives "TQ==" and "Ma" gives
    // "TWE=".
    if (rest > 0) {
        unsigned n = static_cast<unsigned>(static_cast<unsigned char>(bytes[i])) << 16;
        if (rest == 2)
            n |= static_cast<unsigned>(static_cast<unsigned char>(bytes[i + 1])) << 8;
        out += Base64Alphabet[(n >> 18) & 63];
        out += Base64Alphabet[(n >> 12) & 63];
        out += rest == 2 ? Base64Alphabet[(n >> 6) & 63] : '=';
        out += '=';
    }
    return out;
}

std::string myBase64Encode(std::string_view ss)
{
    // Every complete 57-byte chunk fills one 76-character line, which ends with CR LF; the
    // last, shorter chunk ends without one (even when its padded output is 76 characters long).
    std::string out;
    out.reserve((ss.size() + 2) / 3 * 4 + ss.size() / Base64LineBytes * 2);
    for (std::size_t pos = 0; pos < ss.size(); pos += Base64LineBytes) {
        // 57 is a multiple of 3, so "=" can occur only in the last chunk. base64Decode, which
        // skips CR and LF, can therefore read the joined lines. 58 bytes give 76 characters, CR LF
        // and 4 more characters.
        const std::size_t n = std::min(Base64LineBytes, ss.size() - pos);
        out += base64Encode(ss.substr(pos, n));
        if (n == Base64LineBytes)
            out += "\r\n";
    }
    return out;
}

Result<std::string> base64Decode(std::string_view text)
{
    std::string clean;
    clean.reserve(text.size());
    for (const char c : text) {
        if (c != '\r' && c != '\n')
            clean += c;
    }
    if (clean.size() % 4 != 0)
        return makeError(CoreError::BadBase64, "base64 text length is not a multiple of 4");
    std::string out;
    out.reserve(clean.size() / 4 * 3);
    for (std::size_t i = 0; i < clean.size(); i += 4) {
        const bool last = i + 4 == clean.size();
        int v[4];
        int padding = 0;
        for (int k = 0; k < 4; ++k) {
            const char c = clean[i + k];
            if (c == '=' && last && k >= 2) {
                ++padding;
                v[k] = 0;
                continue;
            }
            v[k] = base64Value(c);
            if (v[k] < 0 || padding > 0)
                return makeError(CoreError::BadBase64, "invalid character in base64 text", std::to_string(i + k));
        }
        const unsigned n = static_cast<unsigned>(v[0]) << 18 | static_cast<unsigned>(v[1]) << 12
            | static_cast<unsigned>(v[2]) << 6 | static_cast<unsigned>(v[3]);
        out += static_cast<char>((n >> 16) & 0xFF);
        if (padding < 2)
            out += static_cast<char>((n >> 8) & 0xFF);
        if (padding < 1)
            out += static_cast<char>(n & 0xFF);
    }
    return out;
}

std::string signatureTimestamp(const DateTime& now)
{
    // Every part takes two digits, zero-filled, which makes 12 in all; of the year 2031 only "31"
    // is kept.
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%02d%02d%02d%02d%02d%02d", now.year % 100, now.month, now.day, now.hour,
        now.minute, now.second);
    return buffer;
}

std::string GenerateseSignature(Session& session, const ProtocolConstants& constants, std::string_view userid,
    std::string_view timestamp)
{
    // The signature covers the ids as they are now, empty ones included; only the block shows 0.
    std::string material = constants.signatureSalt;
    material += userid;
    material += timestamp;
    material += session.pAccesskey;
    material += session.pAccid;
    const std::string signature = StrMD5(material);
    // This must follow the hashing above, or the signature would cover "0" instead of the empty
    // id. The change stays in the session, so a later call does hash "0".
    if (session.pAccid.empty())
        session.pAccid = "0";

    // Both ids are written without quotes, so they must be numbers for the block to be valid JSON.
    // Spacing and member order count as well, because deriveKey hashes this text as it stands,
    // apart from case.
    std::string block = "{\"maccid\":";
    block += session.pAccid;
    block += ",\"userid\":";
    block += userid.empty() ? std::string_view("0") : userid;
    block += ",\"timestamp\":\"";
    block += timestamp;
    block += "\",\"signature\":\"";
    block += signature;
    block += "\"}";
    return block;
}

std::string loginBlock(std::string_view timestamp)
{
    std::string block = "{\"timestamp\":\"";
    block += timestamp;
    block += "\"}";
    return block;
}

std::string deriveKey(const ProtocolConstants& constants, std::string_view block)
{
    // The 32 hex characters are themselves the 32 bytes of the AES-256 key; they are not decoded
    // to the 16 bytes they spell.
    return StrMD5(constants.keyPrefix + upperAscii(block) + constants.keySuffix);
}

std::string encryptPayload(std::string_view payload, std::string_view key)
{
    assert(key.size() == 32);
    CipherContext ctx(EVP_CIPHER_CTX_new());
    // Padding adds 1 to 16 bytes, so 16 spare ones suffice: a payload of 5 bytes becomes 16, one
    // of 16 becomes 32.
    std::string cipher(payload.size() + 16, '\0');
    int written = 0;
    int finalWritten = 0;
    const bool ok = ctx
        && EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_ecb(), nullptr,
               reinterpret_cast<const unsigned char*>(key.data()), nullptr) == 1
        && EVP_CIPHER_CTX_set_padding(ctx.get(), 1) == 1
        && EVP_EncryptUpdate(ctx.get(), reinterpret_cast<unsigned char*>(cipher.data()), &written,
               reinterpret_cast<const unsigned char*>(payload.data()), static_cast<int>(payload.size())) == 1
        && EVP_EncryptFinal_ex(ctx.get(), reinterpret_cast<unsigned char*>(cipher.data()) + written, &finalWritten)
            == 1;
    // Encryption with a valid key cannot fail short of an exhausted allocator.
    assert(ok);
    (void)ok;
    cipher.resize(static_cast<std::size_t>(written + finalWritten));
    return base64Encode(cipher);
}

Result<std::string> decryptPayload(std::string_view data, std::string_view key)
{
    if (key.size() != 32)
        return makeError(CoreError::BadKey, "the key must be 32 characters");
    auto cipher = base64Decode(data);
    if (!cipher)
        return makeError(CoreError::BadData, cipher.error().message, "data");
    if (cipher->empty() || cipher->size() % 16 != 0)
        return makeError(CoreError::BadData, "ciphertext is not a whole number of blocks", "data");
    CipherContext ctx(EVP_CIPHER_CTX_new());
    std::string plain(cipher->size() + 16, '\0');
    int written = 0;
    int finalWritten = 0;
    const bool ok = ctx
        && EVP_DecryptInit_ex(ctx.get(), EVP_aes_256_ecb(), nullptr,
               reinterpret_cast<const unsigned char*>(key.data()), nullptr) == 1
        && EVP_CIPHER_CTX_set_padding(ctx.get(), 1) == 1
        && EVP_DecryptUpdate(ctx.get(), reinterpret_cast<unsigned char*>(plain.data()), &written,
               reinterpret_cast<const unsigned char*>(cipher->data()), static_cast<int>(cipher->size())) == 1
        && EVP_DecryptFinal_ex(ctx.get(), reinterpret_cast<unsigned char*>(plain.data()) + written, &finalWritten)
            == 1;
    if (!ok)
        return makeError(CoreError::BadData, "payload does not decrypt with this key (bad padding)", "data");
    plain.resize(static_cast<std::size_t>(written + finalWritten));
    return plain;
}

std::string formEncode(const std::vector<FormField>& fields)
{
    std::string body;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (i > 0)
            body += '&';
        // Encoding names as well as values keeps a "&" or "=" inside them from being read as a
        // separator.
        body += formEncodeValue(fields[i].name);
        body += '=';
        body += formEncodeValue(fields[i].value);
    }
    return body;
}

Result<std::vector<FormField>> formDecode(std::string_view body)
{
    std::vector<FormField> fields;
    if (body.empty())
        return fields;
    std::size_t start = 0;
    // The "<=" gives a trailing "&" its empty last field, so "a=1&" yields two. For "a=1" end is 3
    // and start becomes 4, past the size of 3, and the loop stops.
    while (start <= body.size()) {
        const std::size_t end = std::min(body.find('&', start), body.size());
        const std::string_view pair = body.substr(start, end - start);
        const std::size_t eq = pair.find('=');
        auto name = formDecodeValue(pair.substr(0, eq));
        if (!name)
            return name.error();
        // The pair is split at its first "=" before decoding, so "a=b=c" has the value "b=c" and
        // an escaped "%3D" does not split. A pair without "=" is a name with an empty value.
        auto value = formDecodeValue(eq == std::string_view::npos ? std::string_view {} : pair.substr(eq + 1));
        if (!value)
            return value.error();
        fields.push_back(FormField { std::move(*name), std::move(*value) });
        start = end + 1;
    }
    return fields;
}

bool isJsonNumberOrNull(std::string_view text)
{
    if (text == "null")
        return true;
    // RFC 8259: [ minus ] int [ frac ] [ exp ]
    std::size_t i = 0;
    const auto digitsFrom = [&](std::size_t from) {
        std::size_t j = from;
        while (j < text.size() && isDigit(text[j]))
            ++j;
        return j - from;
    };
    if (i < text.size() && text[i] == '-')
        ++i;
    if (i >= text.size())
        return false;
    // A leading zero stands alone: "01" leaves i at 1, and the final comparison with the size of 2
    // refuses it.
    if (text[i] == '0') {
        ++i;
    } else {
        const std::size_t n = digitsFrom(i);
        if (n == 0)
            return false;
        i += n;
    }
    if (i < text.size() && text[i] == '.') {
        const std::size_t n = digitsFrom(i + 1);
        if (n == 0)
            return false;
        i += 1 + n;
    }
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        if (i < text.size() && (text[i] == '+' || text[i] == '-'))
            ++i;
        const std::size_t n = digitsFrom(i);
        if (n == 0)
            return false;
        i += n;
    }
    // Leftover characters mean that the text is no number. "-0.5e+3" takes i through 1, 2, 4, 5
    // and 6 to 7, its full length.
    return i == text.size();
}

PayloadBuilder::PayloadBuilder()
{
    // The object is left open until text(). As this first member is always there, str and bare can
    // put a comma before each of theirs.
    m_text = "{\"quvesh\":";
    appendJsonString(m_text, ProtocolTag);
}

PayloadBuilder& PayloadBuilder::str(std::string_view name, std::string_view value)
{
    m_text += ',';
    appendJsonString(m_text, name);
    m_text += ':';
    appendJsonString(m_text, value);
    return *this;
}

PayloadBuilder& PayloadBuilder::bare(std::string_view name, std::string_view value)
{
    if (!isJsonNumberOrNull(value)) {
        m_errors.push_back(makeError(CoreError::BadBareValue, "payload member is not a JSON number or null", std::string(name)));
        return *this;
    }
    m_text += ',';
    appendJsonString(m_text, name);
    m_text += ':';
    m_text += value;
    return *this;
}

PayloadBuilder& PayloadBuilder::bare(std::string_view name, long long value)
{
    return bare(name, std::to_string(value));
}

Result<std::string> PayloadBuilder::text() const
{
    // The first refusal wins over later ones. The closing brace goes on a copy, so members can
    // still be added and text() called again.
    if (!m_errors.empty())
        return m_errors.front();
    return m_text + "}";
}

} // namespace tarnvel::api
