#pragma once

#include "core/common/datetime.h"
#include "core/common/result.h"
#include "engine/model/model.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace tarnvel::engine {

// One drawing primitive of a prepared page, in millimetres from the page's top-left corner.
// Kept small and flat: a 10 000-line document has a few hundred thousand of them.
struct Primitive {
    enum class Kind : std::uint8_t { Text, Line, Rect, Image };
    Kind kind = Kind::Text;
    std::uint8_t rotation = 0;  // Text: quarter turns counter-clockwise
    bool keepAspect = true;     // Image
    bool onDots = false;        // Rect: a barcode's bar laid on the output's whole dots
    std::uint16_t font = 0;     // Text: index into PreparedReport::fonts
    std::uint32_t color = 0;    // Text, Line, Rect stroke: 0xAARRGGBB; alpha 0 = none
    std::uint32_t fill = 0;     // Rect fill
    std::uint32_t ref = 0;      // Text: string id; Image: image id; Rect: BarcodeMark index + 1, or 0
    float x = 0;                // Text: start of the baseline; Line: first point; Rect/Image: corner
    float y = 0;
    float w = 0;                // Line: second point x; Text: advance width
    float h = 0;                // Line: second point y
    float lineWidth = 0;        // Line, Rect stroke
};

// A barcode that printers with barcodes of their own (TSPL, ZPL) can draw from its data instead
// of its bars. Kept only where the layout knew the output's dots; the Rect primitives of its
// bars carry its index + 1 as their ref (0: not part of a marked barcode).
struct BarcodeMark {
    Symbology symbology = Symbology::Code128;
    std::string data;
    float x = 0; // the bars' box on the page, mm
    float y = 0;
    float w = 0;
    float h = 0;
    float moduleMm = 0; // one module, a whole number of the output's dots
};

struct PreparedPage {
    double widthMm = 210;
    double heightMm = 297;
    std::vector<Primitive> items;
};

// The result of preparing a report: pages of primitives and the tables they index. Printing,
// PDF, PNG and the preview all draw these same pages.
struct PreparedReport {
    std::vector<PreparedPage> pages;
    std::vector<std::string> strings;
    std::vector<FontSpec> fonts;
    std::vector<std::vector<std::uint8_t>> images;
    std::vector<BarcodeMark> barcodes;
    std::string printer = "Default";
    double dotsPerMm = 0; // the output's dots the barcodes were laid on; 0: laid out for no device
    int copies = 1;
    double offsetXMm = 0;
    double offsetYMm = 0;
    DateTime laidOut; // the engine's clock when the pages were laid out; year 0 when unknown

    std::uint32_t intern(std::string_view text);
    // Forgets every string: for pages handed over one at a time, once a page is drawn.
    void clearStrings();

private:
    struct StringHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view s) const { return std::hash<std::string_view> {}(s); }
    };
    std::unordered_map<std::string, std::uint32_t, StringHash, std::equal_to<>> m_stringIds;
};

// Receives each page as soon as it is laid out: `report.pages[index]`, with the strings, fonts
// and images it refers to. An error stops the layout and is returned by it.
using PageSink = std::function<Result<void>(const PreparedReport& report, std::size_t index)>;

} // namespace tarnvel::engine
