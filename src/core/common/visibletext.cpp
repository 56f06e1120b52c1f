/*
 * Rewrites text so that control characters show as escapes, sharing one UTF-8 decoder and one rule
 * for which code points stay raw. The two text functions differ only in a flag that lets line
 * feeds and tabs through; the JSON function has its own loop, since there only valid code points
 * are escaped. Each first looks for a character to change and, finding none, gives back the text
 * as it came.
 */
#include "core/common/visibletext.h"

#include <cstdint>

namespace tarnvel {

namespace {

constexpr char Hex[] = "0123456789abcdef";

// The code point of the UTF-8 sequence at the start of `text` and its length; length 0 when it
// is no sequence (overlong forms, surrogates and values above U+10FFFF included).
struct Decoded {
    char32_t code = 0;
    std::size_t length = 0;
};

// Expects at least one byte, since the lead is read unchecked. The lead fixes the length, its
// payload bits and the least code that length may carry; each further byte then adds six bits: E2
// 80 A8 goes 0x2, 0x80, 0x2028.
Decoded decode(std::string_view text)
{
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(0);
    if (lead < 0x80)
        return { lead, 1 };
    std::size_t length = 0;
    char32_t code = 0;
    char32_t least = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        code = lead & 0x1F;
        least = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        code = lead & 0x0F;
        least = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        code = lead & 0x07;
        least = 0x10000;
    } else {
        return {};
    }
    // Checked before the loop, so a sequence cut off by the end of the text is never read past it.
    if (text.size() < length)
        return {};
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(i) & 0xC0) != 0x80)
            return {};
        code = (code << 6) | (byte(i) & 0x3F);
    }
    // The lead ranges alone do not exclude these: E0 9F BF comes to 0x7FF, below 0x800, and F4 90
    // 80 80 to 0x110000.
    if (code < least || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
        return {};
    return { code, length };
}

bool shownRaw(char32_t code) { return !((code >= 0x80 && code <= 0x9F) || code == 0x2028 || code == 0x2029); }

void appendByte(std::string& out, unsigned char c)
{
    out += "\\x";
    out += Hex[c >> 4];
    out += Hex[c & 0x0F];
}

void appendCode(std::string& out, char32_t code)
{
    out += "\\u";
    for (int shift = 12; shift >= 0; shift -= 4)
        out += Hex[(code >> shift) & 0x0F];
}

std::string escaped(std::string_view text, bool keepLines)
{
    // Most texts have nothing to escape: they are only looked through.
    std::size_t pos = 0;
    while (pos < text.size()) {
        const unsigned char c = static_cast<unsigned char>(text[pos]);
        if (c >= 0x20 && c < 0x7F) {
            ++pos;
            continue;
        }
        if (keepLines && (c == '\n' || c == '\t')) {
            ++pos;
            continue;
        }
        if (c < 0x80)
            break;
        const Decoded d = decode(text.substr(pos));
        if (d.length == 0 || !shownRaw(d.code))
            break;
        pos += d.length;
    }
    // The scan stops early at the first character to escape; what lies before it is copied as a
    // block below.
    if (pos == text.size())
        return std::string(text);

    std::string out(text.substr(0, pos));
    out.reserve(text.size() + 16);
    while (pos < text.size()) {
        const unsigned char c = static_cast<unsigned char>(text[pos]);
        if (c >= 0x20 && c < 0x7F) {
            out += static_cast<char>(c);
            ++pos;
            continue;
        }
        if (c < 0x80) {
            ++pos;
            if (keepLines && (c == '\n' || c == '\t'))
                out += static_cast<char>(c);
            else if (c == '\n')
                out += "\\n";
            else if (c == '\r')
                out += "\\r";
            else if (c == '\t')
                out += "\\t";
            else
                appendByte(out, c);
            continue;
        }
        const Decoded d = decode(text.substr(pos));
        if (d.length == 0) {
            // Only the one byte is consumed, so decoding starts afresh at the next: C3 41 becomes
            // \xc3 followed by a plain A.
            appendByte(out, c);
            ++pos;
        } else {
            if (shownRaw(d.code))
                out.append(text.substr(pos, d.length));
            else
                appendCode(out, d.code);
            pos += d.length;
        }
    }
    return out;
}

} // namespace

std::string visibleText(std::string_view text) { return escaped(text, false); }

std::string visibleLines(std::string_view text) { return escaped(text, true); }

std::string jsonWithVisibleControls(std::string json)
{
    // Sets length on every path, as both loops step by it. ASCII below DEL is left alone, so line
    // breaks between JSON tokens survive; a byte that does not decode counts as one and is copied
    // unchanged.
    const auto needsEscape = [&](std::size_t at, std::size_t& length) {
        const unsigned char c = static_cast<unsigned char>(json[at]);
        length = 1;
        if (c == 0x7F)
            return true;
        if (c < 0x80)
            return false;
        const Decoded d = decode(std::string_view(json).substr(at));
        length = d.length == 0 ? 1 : d.length;
        return d.length != 0 && !shownRaw(d.code);
    };
    std::size_t length = 0;
    std::size_t pos = 0;
    while (pos < json.size() && !needsEscape(pos, length))
        pos += length;
    if (pos == json.size())
        return json;
    std::string out = json.substr(0, pos);
    while (pos < json.size()) {
        if (needsEscape(pos, length)) {
            const Decoded d = decode(std::string_view(json).substr(pos));
            appendCode(out, d.code);
        } else {
            out.append(json, pos, length);
        }
        pos += length;
    }
    return out;
}

} // namespace tarnvel
