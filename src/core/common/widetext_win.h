#pragma once

// UTF-8 text to and from the UTF-16 of the wide Windows functions (Windows only).

#include <windows.h>

#include <algorithm>
#include <string>
#include <string_view>

namespace tarnvel {

inline std::wstring wideOfUtf8(std::string_view text)
{
    if (text.empty())
        return {};
    const int n = ::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring out(static_cast<std::size_t>(n), L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), n);
    return out;
}

// `text` ends with a NUL; none gives an empty text.
inline std::string utf8OfWide(const wchar_t* text)
{
    if (!text || !*text)
        return {};
    const int n = ::WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<std::size_t>(std::max(n - 1, 0)), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, text, -1, out.data(), n, nullptr, nullptr);
    return out;
}

} // namespace tarnvel
