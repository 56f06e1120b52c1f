/*
 * Breaks text into lines that fit a width and caches the results. lines() cuts the text at line
 * breaks and, when wrapping, hands the paragraphs to breakParagraph(), which fills lines greedily
 * with pieces measured through width(). width() and metrics() ask the measurer only on a cache
 * miss. The caches go by fontId, not by the FontSpec, so an id must keep standing for one font,
 * size included.
 */
#include "engine/text/textbreaker.h"

#include <cstring>

namespace tarnvel::engine {

namespace {

// A stray continuation byte or invalid lead counts as 1, so scans over malformed UTF-8 still move
// on.
std::size_t codePointLength(unsigned char lead)
{
    if (lead < 0x80)
        return 1;
    if ((lead >> 5) == 0x6)
        return 2;
    if ((lead >> 4) == 0xE)
        return 3;
    if ((lead >> 3) == 0x1E)
        return 4;
    return 1;
}

// Chinese, Japanese and Korean characters and full-width punctuation break anywhere.
bool isWide(std::string_view text, std::size_t at)
{
    const auto lead = static_cast<unsigned char>(text[at]);
    // E2 BA 80 is U+2E80, where the CJK radicals start: an em dash (E2 80 94) stays inside its
    // word, while E4 B8 AD (U+4E2D) stands alone. Four-byte characters count as wide too.
    return lead >= 0xE2 && codePointLength(lead) >= 3 && !(lead == 0xE2 && at + 1 < text.size()
        && static_cast<unsigned char>(text[at + 1]) < 0xBA);
}

// The head has a fixed size, so the text can follow it without a separator.
void appendKey(std::string& key, int fontId, double extra, bool flag)
{
    char head[sizeof(int) + sizeof(double) + 1];
    std::memcpy(head, &fontId, sizeof(int));
    std::memcpy(head + sizeof(int), &extra, sizeof(double));
    head[sizeof head - 1] = flag ? 1 : 0;
    key.append(head, sizeof head);
}

} // namespace

double TextBreaker::width(std::string_view text, const FontSpec& font, int fontId)
{
    std::string& key = m_widths.key();
    key.clear();
    appendKey(key, fontId, 0, false);
    key.append(text);
    if (const double* known = m_widths.find(key))
        return *known;
    return m_widths.add(key, m_measurer.width(text, font));
}

FontMetricsMm TextBreaker::metrics(const FontSpec& font, int fontId)
{
    auto it = m_metrics.find(fontId);
    if (it != m_metrics.end())
        return it->second;
    const FontMetricsMm m = m_measurer.metrics(font);
    m_metrics.emplace(fontId, m);
    return m;
}

const std::vector<BrokenLine>& TextBreaker::lines(const std::string& text, const FontSpec& font,
    int fontId, double maxWidth, bool wrap)
{
    std::string& key = m_lines.key();
    key.clear();
    // Unwrapped lines do not depend on maxWidth; 0 lets one entry serve them at any width.
    appendKey(key, fontId, wrap ? maxWidth : 0, wrap);
    key.append(text);
    if (const std::vector<BrokenLine>* known = m_lines.find(key))
        return *known;

    std::vector<BrokenLine> out;
    std::size_t start = 0;
    // With `<=` an empty text gives one empty line, and a text ending in a line break gives an
    // empty last line.
    while (start <= text.size()) {
        std::size_t end = text.find_first_of("\r\n", start);
        const std::string_view paragraph = std::string_view(text).substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (wrap)
            breakParagraph(paragraph, font, fontId, maxWidth, out);
        else
            out.push_back(BrokenLine { std::string(paragraph), width(paragraph, font, fontId) });
        if (end == std::string::npos)
            break;
        start = end + ((text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n') ? 2 : 1);
    }
    return m_lines.add(key, std::move(out)); // callers hold no earlier result across calls
}

void TextBreaker::breakParagraph(std::string_view paragraph, const FontSpec& font, int fontId,
    double maxWidth, std::vector<BrokenLine>& out)
{
    const double whole = width(paragraph, font, fontId);
    // An empty paragraph yields no pieces, so its line must be added here whatever maxWidth is.
    if (whole <= maxWidth || paragraph.empty()) {
        out.push_back(BrokenLine { std::string(paragraph), whole });
        return;
    }
    // Pieces that may not be split further (a word and its trailing spaces, or one wide
    // character); widths are summed, which ignores kerning across a break.
    std::vector<std::string_view> pieces;
    std::size_t i = 0;
    while (i < paragraph.size()) {
        std::size_t j = i;
        if (isWide(paragraph, j)) {
            j += codePointLength(static_cast<unsigned char>(paragraph[j]));
        } else {
            while (j < paragraph.size() && paragraph[j] != ' ' && !isWide(paragraph, j))
                j += codePointLength(static_cast<unsigned char>(paragraph[j]));
        }
        while (j < paragraph.size() && paragraph[j] == ' ')
            ++j;
        // A sequence cut short at the end can carry j past the paragraph, hence the min.
        pieces.push_back(paragraph.substr(i, std::min(j, paragraph.size()) - i));
        i = j;
    }

    std::string line;
    double lineWidth = 0;
    auto flush = [&] {
        while (!line.empty() && line.back() == ' ')
            line.pop_back();
        // Measured again as a whole: lineWidth is a sum over pieces and may include the spaces
        // just dropped.
        out.push_back(BrokenLine { line, width(line, font, fontId) });
        line.clear();
        lineWidth = 0;
    };
    for (std::string_view piece : pieces) {
        const double w = width(piece, font, fontId);
        if (!line.empty() && lineWidth + w > maxWidth) {
            // Trailing spaces may hang past the edge.
            std::string_view trimmed = piece;
            while (!trimmed.empty() && trimmed.back() == ' ')
                trimmed.remove_suffix(1);
            // With maxWidth 10 and 7 used, a word of 3 plus a space of 1 still fits; lineWidth
            // becomes 11, so the next piece starts a new line.
            if (lineWidth + width(trimmed, font, fontId) > maxWidth)
                flush();
        }
        if (line.empty() && w > maxWidth) {
            // A word wider than the line: break between characters.
            std::size_t k = 0;
            while (k < piece.size()) {
                const std::size_t n = codePointLength(static_cast<unsigned char>(piece[k]));
                const std::string_view ch = piece.substr(k, n);
                const double cw = width(ch, font, fontId);
                // A character wider than maxWidth still gets a line of its own, since an empty
                // line is not flushed.
                if (!line.empty() && lineWidth + cw > maxWidth)
                    flush();
                line.append(ch);
                lineWidth += cw;
                k += n;
            }
            // The rest of the word stays in `line`, so the next piece can follow it.
            continue;
        }
        line.append(piece);
        lineWidth += w;
    }
    if (!line.empty())
        flush();
}

} // namespace tarnvel::engine
