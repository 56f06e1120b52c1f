/*
 * Converts between bytes and Base64 text with the standard alphabet. Encoding works on groups of
 * three bytes, decoding on a running bit buffer, so whitespace may fall anywhere in the input.
 */
#include "engine/base64.h"

namespace tarnvel::engine {

namespace {
constexpr char Alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

int decodeChar(char c)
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
} // namespace

std::string base64Encode(const std::vector<std::uint8_t>& bytes)
{
    std::string out;
    // Rounds up to whole groups: 4 bytes need 8 characters.
    out.reserve((bytes.size() + 2) / 3 * 4);
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        const std::uint32_t n = (std::uint32_t(bytes[i]) << 16)
            | (i + 1 < bytes.size() ? std::uint32_t(bytes[i + 1]) << 8 : 0)
            | (i + 2 < bytes.size() ? std::uint32_t(bytes[i + 2]) : 0);
        out += Alphabet[(n >> 18) & 63];
        out += Alphabet[(n >> 12) & 63];
        // Missing bytes count as zero bits and their characters become '=': the single byte 0x4D
        // gives "TQ==".
        out += i + 1 < bytes.size() ? Alphabet[(n >> 6) & 63] : '=';
        out += i + 2 < bytes.size() ? Alphabet[n & 63] : '=';
    }
    return out;
}

std::optional<std::vector<std::uint8_t>> base64Decode(std::string_view text)
{
    std::vector<std::uint8_t> out;
    std::uint32_t buffer = 0;
    int bits = 0;
    int padding = 0;
    for (char c : text) {
        if (c == ' ' || c == '\n' || c == '\r' || c == '\t')
            continue;
        if (c == '=') {
            ++padding;
            continue;
        }
        const int v = decodeChar(c);
        // Data after a '=' is rejected.
        if (v < 0 || padding > 0)
            return std::nullopt;
        // Old bits shift out at the top harmlessly, since only the lowest `bits` bits are still
        // pending.
        buffer = (buffer << 6) | std::uint32_t(v);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out.push_back(std::uint8_t((buffer >> bits) & 0xFF));
        }
    }
    // Six pending bits mean a lone last character, too few for a byte. Padding may be absent: "TQ"
    // decodes like "TQ==".
    if (padding > 2 || bits >= 6)
        return std::nullopt;
    return out;
}

} // namespace tarnvel::engine
