#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace tarnvel {

// The code base keeps paths as UTF-8 text in std::string. std::filesystem reads a narrow string
// in the system's code page on Windows, which garbles Chinese folder names (a user named 张三 has
// his program folder under C:\Users\张三): these two convert through char8_t instead, and are
// plain copies on Linux.
inline std::filesystem::path pathOfUtf8(std::string_view text)
{
    return std::filesystem::path(std::u8string(reinterpret_cast<const char8_t*>(text.data()), text.size()));
}

inline std::string utf8OfPath(const std::filesystem::path& path)
{
    const std::u8string text = path.u8string();
    return std::string(reinterpret_cast<const char*>(text.data()), text.size());
}

} // namespace tarnvel
