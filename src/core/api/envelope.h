#pragma once

#include "core/api/deployconfig.h"
#include "core/api/session.h"
#include "core/api/transport.h"
#include "core/common/datetime.h"
#include "core/common/result.h"

#include <string>
#include <string_view>
#include <vector>

namespace tarnvel::api {

inline constexpr std::string_view ProtocolTag = "20150107";

enum class BlockForm {
    Session, // {"maccid":..,"userid":..,"timestamp":"..","signature":".."}
    Login,   // {"timestamp":".."}
};

// Upper-case hexadecimal MD5 of the UTF-8 bytes.
std::string StrMD5(std::string_view ss);
// Base64 with CR LF after every complete line of 76 output characters.
std::string myBase64Encode(std::string_view ss);
// Plain Base64 without line breaks, and its inverse (which skips CR and LF).
std::string base64Encode(std::string_view bytes);
Result<std::string> base64Decode(std::string_view text);

// "yymmddhhmmss"
std::string signatureTimestamp(const DateTime& now);

// The session-form block for `userid`. Sets session.pAccid to "0" when it is empty.
std::string GenerateseSignature(Session& session, const ProtocolConstants& constants,
    std::string_view userid, std::string_view timestamp);
std::string loginBlock(std::string_view timestamp);

// StrMD5(key prefix + upper(block) + key suffix), upper() touching only ASCII a-z.
std::string deriveKey(const ProtocolConstants& constants, std::string_view block);

// AES-256-ECB, PKCS#7, key bytes = the 32 ASCII characters of `key`; Base64 on one line.
std::string encryptPayload(std::string_view payload, std::string_view key);
Result<std::string> decryptPayload(std::string_view data, std::string_view key);

// application/x-www-form-urlencoded body: name=enc(value) joined by "&".
std::string formEncode(const std::vector<FormField>& fields);
Result<std::vector<FormField>> formDecode(std::string_view body);

// Builds a payload: {"quvesh":"20150107", then the members in the order added.
// A string member is escaped as JSON requires; a bare member must already be a JSON number or
// the literal null, anything else makes text() fail instead of splicing it into the JSON.
class PayloadBuilder {
public:
    PayloadBuilder();
    PayloadBuilder& str(std::string_view name, std::string_view value);
    PayloadBuilder& bare(std::string_view name, std::string_view value);
    PayloadBuilder& bare(std::string_view name, long long value);
    Result<std::string> text() const;

private:
    std::string m_text;
    std::vector<Error> m_errors;
};

bool isJsonNumberOrNull(std::string_view text);

} // namespace tarnvel::api
