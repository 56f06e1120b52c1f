/*
 * Splits INI text into lines and keeps the raw text of each beside the section, key and value read
 * from it. Lookups compare the parsed fields, while text() joins the raw lines, so a change has to
 * update both. parse builds the document once, and set then edits the lines in memory.
 */
#include "core/settings/inidocument.h"

#include "core/common/textlines.h"

#include <algorithm>

namespace tarnvel::settings {

namespace {

std::string_view trim(std::string_view s)
{
    const auto isSpace = [](char c) { return c == ' ' || c == '\t'; };
    while (!s.empty() && isSpace(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && isSpace(s.back()))
        s.remove_suffix(1);
    return s;
}

bool sameName(std::string_view a, std::string_view b)
{
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    return a.size() == b.size()
        && std::equal(a.begin(), a.end(), b.begin(), [&](char x, char y) { return lower(x) == lower(y); });
}

} // namespace

IniDocument IniDocument::parse(std::string_view text)
{
    IniDocument doc;
    // The byte order mark is dropped and not written back; left in, it would hide the bracket of a
    // header on the first line.
    if (text.starts_with("\xEF\xBB\xBF"))
        text.remove_prefix(3);
    // A single CR LF anywhere makes text() end every line that way.
    if (text.find("\r\n") != std::string_view::npos)
        doc.m_eol = "\r\n";

    std::string section;
    for (const std::string_view raw : textLines(text)) {
        Line line;
        line.raw = std::string(raw);
        const std::string_view body = trim(raw);
        // Text after the closing bracket is ignored here but survives in raw. A header belongs to
        // the section it opens, and lines before the first header have an empty section name.
        if (body.starts_with('[') && body.find(']') != std::string_view::npos) {
            section = std::string(trim(body.substr(1, body.find(']') - 1)));
            line.header = true;
        } else if (!body.empty() && body.front() != ';' && body.front() != '#') {
            const std::size_t eq = body.find('=');
            // The first equals sign splits the line, so a=b=c gives key a and value b=c. A line
            // that begins with the sign gets no key and is kept as plain text.
            if (eq != std::string_view::npos && eq > 0) {
                line.key = std::string(trim(body.substr(0, eq)));
                line.value = std::string(trim(body.substr(eq + 1)));
            }
        }
        line.section = section;
        doc.m_lines.push_back(std::move(line));
    }
    return doc;
}

std::optional<std::string> IniDocument::value(std::string_view section, std::string_view key) const
{
    // The first match wins here and in set, so among duplicate keys a write changes the one that
    // is read.
    for (const Line& line : m_lines) {
        if (!line.key.empty() && sameName(line.section, section) && sameName(line.key, key))
            return line.value;
    }
    return std::nullopt;
}

void IniDocument::set(std::string_view section, std::string_view key, std::string_view value)
{
    Line entry;
    entry.section = std::string(section);
    entry.key = std::string(key);
    // A line break in a value would start a new key of the file's owner's choosing.
    for (char c : value) {
        if (c != '\r' && c != '\n')
            entry.value += c;
    }
    entry.raw = entry.key + "=" + entry.value;

    std::optional<std::size_t> lastOfSection;
    for (std::size_t i = 0; i < m_lines.size(); ++i) {
        Line& line = m_lines[i];
        if (!sameName(line.section, section))
            continue;
        if (!line.key.empty() && sameName(line.key, key)) {
            entry.key = line.key; // keep the spelling found in the file
            entry.raw = entry.key + "=" + entry.value;
            line = std::move(entry);
            return;
        }
        // Blank lines do not move the mark, so a new key lands above the blank lines that close
        // the section. When a section occurs twice, the key goes into the later one.
        if (line.header || !trim(line.raw).empty())
            lastOfSection = i;
    }
    if (lastOfSection) {
        m_lines.insert(m_lines.begin() + static_cast<std::ptrdiff_t>(*lastOfSection + 1), std::move(entry));
        return;
    }
    Line header;
    header.section = std::string(section);
    header.header = true;
    header.raw = "[" + header.section + "]";
    m_lines.push_back(std::move(header));
    m_lines.push_back(std::move(entry));
}

std::string IniDocument::text() const
{
    std::string out;
    for (const Line& line : m_lines) {
        out += line.raw;
        out += m_eol;
    }
    return out;
}

} // namespace tarnvel::settings
