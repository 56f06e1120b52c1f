#pragma once

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Small text helpers of the command-line printer languages (TSPL, ZPL): numbers that may be
// padded or carry a unit, parameters separated by commas, names compared in capitals.
namespace tarnvel::printersim::parsing {

inline std::string_view trim(std::string_view text)
{
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front())))
        text.remove_prefix(1);
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back())))
        text.remove_suffix(1);
    return text;
}

inline std::string upper(std::string_view text)
{
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(),
        [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return out;
}

// The number a parameter starts with (spaces skipped, a fraction allowed); `fallback` when it
// starts with none. Clamped to +-1e7 so that it converts to int safely.
inline double number(std::string_view text, double fallback = 0)
{
    text = trim(text);
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end == text.data() || !(value == value))
        return fallback;
    return std::clamp(value, -1e7, 1e7);
}

inline int integer(std::string_view text, int fallback = 0)
{
    return static_cast<int>(number(text, fallback));
}

// Parameters separated by commas; commas inside double quotes do not separate (TSPL's escaped
// quote \["] inside them does not end the quotes).
inline std::vector<std::string_view> split(std::string_view text, std::size_t limit = 64)
{
    std::vector<std::string_view> parts;
    bool quoted = false;
    std::size_t start = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (quoted && text.substr(i, 4) == "\\[\"]")
            i += 3;
        else if (text[i] == '"')
            quoted = !quoted;
        else if (text[i] == ',' && !quoted && parts.size() + 1 < limit) {
            parts.push_back(text.substr(start, i - start));
            start = i + 1;
        }
    }
    parts.push_back(text.substr(start));
    return parts;
}

} // namespace tarnvel::printersim::parsing
