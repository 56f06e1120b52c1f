#pragma once

#include "engine/text/measurer.h"
#include "engine/text/textcache.h"

#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace tarnvel::engine {

struct BrokenLine {
    std::string text;
    double width = 0;
};

// Splits texts into lines: a line break in the text ("\r\n", "\n" or "\r") always starts a new
// line; with wrapping, lines also break after spaces and beside Chinese characters, and a word
// wider than the line breaks between characters. Each distinct (text, font, width) is measured
// and broken once while it stays in a bounded cache; tables repeat the same colours, sizes and
// captions on every line. The lines returned stay valid until the next call.
class TextBreaker {
public:
    explicit TextBreaker(TextMeasurer& measurer) : m_measurer(measurer) { }

    const std::vector<BrokenLine>& lines(const std::string& text, const FontSpec& font, int fontId,
        double maxWidth, bool wrap);
    double width(std::string_view text, const FontSpec& font, int fontId);
    FontMetricsMm metrics(const FontSpec& font, int fontId);

private:
    // The texts that repeat (colours, sizes, captions) are few; a full cache starts afresh.
    static constexpr std::size_t MaxCached = 4096;

    void breakParagraph(std::string_view paragraph, const FontSpec& font, int fontId, double maxWidth,
        std::vector<BrokenLine>& out);

    TextMeasurer& m_measurer;
    TextCache<std::vector<BrokenLine>> m_lines { MaxCached };
    TextCache<double> m_widths { MaxCached };
    std::unordered_map<int, FontMetricsMm> m_metrics;
};

} // namespace tarnvel::engine
