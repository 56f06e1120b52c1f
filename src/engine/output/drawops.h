#pragma once

#include "engine/layout/pages.h"
#include "engine/text/textcache.h"

#include <QPointF>
#include <QRawFont>

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace tarnvel::engine {

enum class LineCap : std::uint8_t { Square };
enum class LineJoin : std::uint8_t { Miter, Round };

// A face glyphs are drawn from, at the reference pixel size (ReferencePixels): a backend scales
// it to the text's size itself.
struct DrawFace {
    QRawFont raw;   // as the text was shaped with it: its tables, for embedding
    QRawFont plain; // the same face with nothing Qt makes up (no slant, no bold): what is drawn
};

// The characters a glyph was shaped from, as a range of its text; empty for a further glyph of
// the same characters (and for the glyphs after the first of a ligature's).
struct CharSpan {
    std::uint32_t from = 0;
    std::uint32_t length = 0;
};

// Glyphs of one face in one text, each at its place in millimetres from the start of the
// baseline (x along it, y down), the same for every backend.
struct GlyphRun {
    std::uint16_t face = 0; // index into DrawListBuilder::faces()
    std::vector<std::uint32_t> glyphs;
    std::vector<QPointF> at;
    std::vector<CharSpan> chars;
};

// A text shaped once, in reading order, split where the face changes (a fallback face supplies
// a character the text's own lacks).
struct ShapedText {
    std::u16string text;
    std::vector<GlyphRun> runs;
    double startMm = 0; // where the first glyph stands
    double endMm = 0;   // where the last run ends
    // Unique among the texts of one builder: a backend keys what it derives from a text by it.
    std::uint64_t serial = 0;
};

enum class DrawKind : std::uint8_t { FillRect, StrokeLine, StrokeFrame, Image, Glyphs };

// One drawing operation, in millimetres from the page's top-left corner, with every rule of how
// it is drawn already applied: a backend translates it into its own calls and decides nothing.
struct DrawOp {
    DrawKind kind = DrawKind::FillRect;
    std::uint8_t quarterTurns = 0; // Glyphs: counter-clockwise, about the start of the baseline
    LineCap cap = LineCap::Square;   // StrokeLine
    LineJoin join = LineJoin::Miter; // StrokeFrame; Glyphs: of the bold stroke
    std::uint32_t color = 0; // 0xAARRGGBB, alpha above 0: the fill, the stroke or the text's colour
    // Image: the picture's id (the first of identical pictures); FillRect, StrokeFrame: the
    // BarcodeMark index + 1 of the barcode the bar belongs to, or 0.
    std::uint32_t ref = 0;
    // FillRect, StrokeFrame, Image: the box (an image's after fitting it); StrokeLine: from (x, y)
    // to (w, h); Glyphs: the start of the baseline.
    double x = 0;
    double y = 0;
    double w = 0;
    double h = 0;
    // StrokeLine, StrokeFrame: the pen's width; Glyphs: the width of a stroke around every glyph
    // that thickens a bold the face does not have, 0 for none.
    double width = 0;
    // Glyphs:
    double sizeMm = 0; // the em
    double slant = 0;  // x moves right by this share of the height above the baseline
    double underlineY = 0;         // the underline's middle below the baseline
    double underlineThickness = 0; // 0: none; it runs from text->startMm to text->endMm
    std::shared_ptr<const ShapedText> text;
};

struct DrawList {
    double widthMm = 0;
    double heightMm = 0;
    std::vector<DrawOp> ops;
};

// Turns prepared pages into drawing operations, one page at a time, deciding every rule of
// drawrules.h once for all backends. Texts are shaped here (at the reference size, so glyph
// places do not depend on the device), each distinct (string, font) once while the cache holds
// it; the cache is keyed by the text, not by string id, so pages handed over one at a time (each
// with its own string table) share it. Pictures are measured once by id.
class DrawListBuilder {
public:
    explicit DrawListBuilder(const PreparedReport& report);
    ~DrawListBuilder();
    DrawListBuilder(const DrawListBuilder&) = delete;
    DrawListBuilder& operator=(const DrawListBuilder&) = delete;

    // The operations of `report.pages[index]`, shifted by the offset, into `out` (what it held is
    // replaced; its storage is reused).
    void build(std::size_t index, double offsetXMm, double offsetYMm, DrawList& out);
    // Prepares every font of the report now rather than when first drawn, so that their faces
    // come first in faces(), in the order of the report's fonts.
    void prepareFonts();
    // Every face a text was shaped with so far; indices stay.
    const std::vector<DrawFace>& faces() const { return m_faces; }

private:
    struct TextFont;
    struct Picture {
        std::uint32_t id = 0; // the first picture of the same bytes
        double width = 0;     // pixels; 0 for a picture that cannot be read
        double height = 0;
    };

    const TextFont& textFont(std::uint16_t id);
    std::uint16_t face(const QRawFont& raw);
    std::shared_ptr<const ShapedText> shaped(std::uint32_t stringId, std::uint16_t fontId, const TextFont& font);
    const Picture& picture(std::uint32_t id);
    void addText(const Primitive& p, double x, double y, DrawList& out);

    const PreparedReport& m_report;
    std::unordered_map<std::uint16_t, std::unique_ptr<TextFont>> m_fonts;
    std::vector<DrawFace> m_faces;
    TextCache<std::shared_ptr<const ShapedText>> m_texts { 2048 }; // a long document's cell texts are mostly seen once
    std::uint64_t m_serial = 0;
    std::unordered_map<std::uint32_t, Picture> m_pictures;
    std::unordered_multimap<std::size_t, std::uint32_t> m_picturesByContent;
};

} // namespace tarnvel::engine
