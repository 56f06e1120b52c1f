#pragma once

#include "engine/text/measurer.h"
#include "engine/text/textcache.h"

#include <QFont>
#include <QGlyphRun>
#include <QList>
#include <QRawFont>
#include <QString>

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace tarnvel::engine {

class FontFace;

// The QFont for a template font. Families that are not installed ("宋体", "黑体", "SimSun" on a
// Linux machine) fall back to an installed CJK font, so Chinese text never prints as boxes.
QFont qtFont(const FontSpec& spec);

// Fonts are measured, and shaped for PDF files, at this pixel size and scaled to the wanted size:
// without hinting, glyph advances scale exactly.
constexpr double ReferencePixels = 200;
// qtFont at the reference pixel size.
QFont referenceFont(const FontSpec& spec);
QString resolvedFamily(const std::string& family);

// The glyphs of `text` in `raw` when the text needs no shaping: every character prints as it is,
// one glyph each whatever stands beside it (Latin, punctuation, symbols, CJK, kana, Hangul,
// full-width forms), and `raw` holds all of them. False for anything else (combining marks,
// joiners, direction marks, surrogate pairs, scripts that need shaping, a glyph the face lacks):
// such texts go through the full text layout.
bool unshapedGlyphs(const QString& text, const QRawFont& raw, QList<quint32>& glyphs);

// The advances of `glyphs` in `raw`, kerned, as Qt gives them without hinting (in 1/64 pixel).
// Where the font's file is known and has no kerning they come from its metrics: Qt loads a
// glyph's whole outline for its advance, and every outline read keeps part of the font file in
// the process's memory (a CJK font is many megabytes).
QList<QPointF> glyphAdvances(const QRawFont& raw, const QList<quint32>& glyphs);
// The same for a caller that holds `raw`'s face already (FontFace::of(raw); null: none), which
// saves finding it for every text.
QList<QPointF> glyphAdvances(const QRawFont& raw, const FontFace* face, const QList<quint32>& glyphs);

// One glyph of a text, with the characters it was shaped from.
struct OrderedGlyph {
    QRawFont font;
    quint32 glyph = 0;
    QPointF position; // in pixels from the top-left corner, the baseline at `ascent`
    double advance = 0; // in pixels
    // The characters it stands for, as a range of the text; empty for a further glyph of the same
    // characters.
    qsizetype from = 0;
    qsizetype length = 0;
};

// `text` as glyphs in one unbroken line, the baseline at `ascent` below the top-left corner,
// device-independent: straight from `raw` at their advances where the text needs no shaping,
// else laid out with `font`; glyphs of other fonts appear where the font lacks a character. In
// reading order rather than font by font, each with the characters it was shaped from: what a
// PDF's text extraction needs to give the text back as written. Every output draws text from
// these glyphs (the drawing operations).
// `rawFace` is FontFace::of(raw), which the caller holds.
std::vector<OrderedGlyph> orderedGlyphs(const QString& text, const QFont& font, const QRawFont& raw, const FontFace* rawFace,
    double ascent);

// Measures with the real fonts, unhinted, so that widths scale exactly with the font size and
// do not depend on the output's resolution. Widths are cached per (text, font).
class QtMeasurer : public TextMeasurer {
public:
    QtMeasurer();
    ~QtMeasurer() override;
    double width(std::string_view text, const FontSpec& font) override;
    FontMetricsMm metrics(const FontSpec& font) override;

private:
    struct Reference;
    Reference& reference(const FontSpec& font);

    std::unordered_map<std::string, std::unique_ptr<Reference>> m_references;
    // The face asked for last, as family, bold and italic: texts come mostly in one face.
    std::string m_lastFamily;
    bool m_lastBold = false;
    bool m_lastItalic = false;
    Reference* m_lastReference = nullptr;
    // Per em, by face key and text. The service runs for weeks and every job brings new document
    // numbers and names: the cache is bounded.
    TextCache<double> m_widths { 8192 };
    QList<quint32> m_glyphs;
};

} // namespace tarnvel::engine
