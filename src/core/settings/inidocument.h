#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarnvel::settings {

// The text of an INI file (sections in brackets, key=value lines) that keeps every line it does
// not change: comments, blank lines, unknown sections and keys survive a write. Section and key
// names compare without regard to ASCII letter case; values are trimmed of spaces and tabs.
// Line ends are read as LF or CR LF and written as they were found (LF for a new file).
class IniDocument {
public:
    static IniDocument parse(std::string_view text);

    std::optional<std::string> value(std::string_view section, std::string_view key) const;
    // Replaces the key's value in place, or adds the key at the end of its section, or the
    // section at the end of the file. CR and LF are dropped from the value.
    void set(std::string_view section, std::string_view key, std::string_view value);

    std::string text() const;

private:
    struct Line {
        std::string raw;     // the line as read, without its line end
        std::string section; // the section this line belongs to
        std::string key;     // empty unless this is a key=value line
        std::string value;
        bool header = false;
    };

    std::vector<Line> m_lines;
    std::string m_eol = "\n";
};

} // namespace tarnvel::settings
