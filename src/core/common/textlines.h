#pragma once

#include <string_view>
#include <vector>

namespace tarnvel {

// The lines of a text file, each without its line break: split at "\n", a "\r" before it
// dropped too (files written on Windows). A final line break does not start an empty last line.
inline std::vector<std::string_view> textLines(std::string_view text)
{
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        if (line.ends_with('\r'))
            line.remove_suffix(1);
        lines.push_back(line);
    }
    return lines;
}

} // namespace tarnvel
