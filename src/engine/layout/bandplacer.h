#pragma once

#include "engine/layout/compiledreport.h"
#include "engine/layout/layoutcontext.h"
#include "engine/layout/pages.h"
#include "engine/text/textbreaker.h"

#include <string>
#include <unordered_map>
#include <vector>

namespace tarnvel::engine {

// Space between a text object's frame and its text, in mm.
constexpr double TextPaddingX = 0.5;
constexpr double TextPaddingY = 0.3;

// How the lines of a text object are drawn: its font (and the font's id in the breaker's caches
// and among the output's fonts) and its colour.
struct TextStyle {
    const FontSpec& font;
    int breakerFont = 0;
    std::uint16_t outputFont = 0;
    std::uint32_t color = 0;
};

// Places the lines of `text` in the box of `o` at (x, y), w by h, as printing places them:
// broken to the box (to its height when turned a quarter), aligned, cut where the box ends, turned
// with the object. The layout and the designer's pictures of an object both draw through it.
void appendTextLines(std::vector<Primitive>& out, PreparedReport& strings, TextBreaker& breaker,
    const ReportObject& o, const TextStyle& style, const std::string& text, double x, double y, double w, double h);

// Turns one printing of a band into primitives: evaluates its texts for the current record,
// works out its height (can grow / can shrink) and places its objects.
class BandPlacer {
public:
    BandPlacer(const CompiledReport& report, PreparedReport& out, TextBreaker& breaker, LayoutContext& context);

    // Evaluates the band for the current record and returns its height. With `measureOnly`,
    // texts are evaluated only where the height depends on them. A band whose print condition
    // is false here has no height and places nothing; so has an object whose condition is false.
    double prepare(int band, bool measureOnly);
    // Places the band prepared last, its top-left corner at (x, y) on the page.
    void place(double x, double y, std::vector<Primitive>& out);
    // The output's dots per millimetre where it is known (a printer's raster): barcode modules
    // are then whole dots, the symbol centred in its box on the dot grid. 0: scaled to the box.
    void setBarcodeDotsPerMm(double dotsPerMm) { m_dotsPerMm = dotsPerMm; }

private:
    double textHeight(const CompiledObject& object, const std::string& text);
    void placeText(const CompiledObject& object, const std::string& text, double x, double y, double h,
        std::vector<Primitive>& out, bool styled = false);
    void placeFrame(const CompiledObject& object, double x, double y, double w, double h, std::vector<Primitive>& out);
    void placeBarcode(const CompiledObject& object, const std::string& data, double x, double y,
        std::vector<Primitive>& out);
    void placeImage(const CompiledObject& object, double x, double y, std::vector<Primitive>& out);

    const CompiledReport& m_report;
    PreparedReport& m_out;
    TextBreaker& m_breaker;
    LayoutContext& m_context;
    int m_band = -1;
    double m_height = 0;
    std::vector<std::string> m_texts;
    std::vector<double> m_objectHeights;
    bool m_shown = true;
    std::vector<char> m_objectShown;
    std::vector<char> m_styled; // the conditional style applies
    std::unordered_map<const void*, std::uint32_t> m_imageIds;
    double m_dotsPerMm = 0;
};

} // namespace tarnvel::engine
