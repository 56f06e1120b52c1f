// toUtf8 on Windows: the system's own converters (MultiByteToWideChar), chosen by code page.
// GB18030 is code page 54936. A system without it (Wine 8 has none) decodes GB18030 through code
// page 936, its two-byte part, which is all that ordinary Chinese text uses; a four-byte sequence
// is then refused as invalid, never decoded wrongly.
#include "core/api/curltransport.h"
#include "core/common/coreerror.h"

#include <windows.h>

#include <array>
#include <climits>
#include <cstdlib>
#include <string_view>

namespace tarnvel::api {

namespace {

std::string lowerName(const std::string& charset)
{
    std::string name;
    for (char c : charset) {
        if (c == '_')
            c = '-';
        name += c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    }
    return name;
}

struct CodePageName {
    std::string_view name;
    UINT codePage;
};

// The names a server declares for the character sets of Chinese text and the common single-byte
// ones (IANA names and their usual aliases).
constexpr std::array CodePages {
    CodePageName { "gb18030", 54936 },
    CodePageName { "gbk", 936 },
    CodePageName { "gb2312", 936 },
    CodePageName { "cp936", 936 },
    CodePageName { "ms936", 936 },
    CodePageName { "windows-936", 936 },
    CodePageName { "euc-cn", 936 },
    CodePageName { "big5", 950 },
    CodePageName { "cp950", 950 },
    CodePageName { "big5-hkscs", 951 },
    CodePageName { "shift-jis", 932 },
    CodePageName { "euc-kr", 949 },
    CodePageName { "iso-8859-1", 28591 },
    CodePageName { "latin1", 28591 },
    CodePageName { "us-ascii", 20127 },
    CodePageName { "ascii", 20127 },
    CodePageName { "windows-1252", 1252 },
    CodePageName { "utf-16le", 1200 },
    CodePageName { "utf-16be", 1201 },
};

// UTF-16 (code pages 1200 and 1201) is not a MultiByteToWideChar code page.
Result<std::wstring> fromUtf16(const std::string& bytes, bool bigEndian, const std::string& charset)
{
    if (bytes.size() % 2 != 0)
        return makeError(CoreError::BadCharset, "response body is not valid in its declared character set", charset);
    std::wstring wide(bytes.size() / 2, L'\0');
    for (std::size_t i = 0; i < wide.size(); ++i) {
        const auto hi = static_cast<unsigned char>(bytes[2 * i + (bigEndian ? 0 : 1)]);
        const auto lo = static_cast<unsigned char>(bytes[2 * i + (bigEndian ? 1 : 0)]);
        wide[i] = static_cast<wchar_t>(hi << 8 | lo);
    }
    return wide;
}

} // namespace

Result<std::string> toUtf8(const std::string& bytes, const std::string& charset)
{
    const std::string name = lowerName(charset);
    if (name.empty() || name == "utf-8" || name == "utf8")
        return bytes;
    UINT codePage = 0;
    for (const CodePageName& entry : CodePages)
        if (entry.name == name)
            codePage = entry.codePage;
    if (codePage == 0 && name.starts_with("windows-"))
        codePage = static_cast<UINT>(std::atoi(name.c_str() + 8));
    if (codePage == 54936 && !IsValidCodePage(54936))
        codePage = 936;
    if (codePage == 0 || (codePage != 1200 && codePage != 1201 && !IsValidCodePage(codePage)))
        return makeError(CoreError::BadCharset, "unknown character set in response", charset);
    if (bytes.empty())
        return std::string();

    std::wstring wide;
    if (codePage == 1200 || codePage == 1201) {
        auto decoded = fromUtf16(bytes, codePage == 1201, charset);
        if (!decoded)
            return decoded.error();
        wide = std::move(*decoded);
    } else {
        if (bytes.size() > static_cast<std::size_t>(INT_MAX))
            return makeError(CoreError::BadCharset, "response body is not valid in its declared character set", charset);
        const int inLength = static_cast<int>(bytes.size());
        const int length = MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, bytes.data(), inLength, nullptr, 0);
        if (length <= 0)
            return makeError(CoreError::BadCharset, "response body is not valid in its declared character set", charset);
        wide.resize(static_cast<std::size_t>(length));
        MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, bytes.data(), inLength, wide.data(), length);
    }
    const int outLength = WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, wide.data(), static_cast<int>(wide.size()),
        nullptr, 0, nullptr, nullptr);
    if (outLength <= 0)
        return makeError(CoreError::BadCharset, "response body is not valid in its declared character set", charset);
    std::string out(static_cast<std::size_t>(outLength), '\0');
    WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, wide.data(), static_cast<int>(wide.size()), out.data(), outLength,
        nullptr, nullptr);
    return out;
}

} // namespace tarnvel::api
