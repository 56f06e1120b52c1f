#pragma once

#include <QByteArray>
#include <QRawFont>

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace tarnvel::engine {

// One face of a font Qt loaded, read from the tables Qt gives (QRawFont::fontTable), for
// measuring and for embedding into a PDF: the metrics, the advance of every glyph, how the
// outlines are kept, and subsets made by HarfBuzz. No font file is looked for, so it works
// wherever Qt finds fonts. Faces are read once per process and shared; a FontFace holds no
// QRawFont, so it may be used from several threads.
class FontFace {
public:
    enum class Outlines { None, TrueType, Cff };

    // The face of `raw`; null when it is not valid or lacks the tables every face has.
    static std::shared_ptr<FontFace> of(const QRawFont& raw);
    // A face from its tables (tag -> bytes, empty where the face has none); null when the
    // tables every face has are missing or too short.
    static std::unique_ptr<FontFace> read(const std::function<QByteArray(std::uint32_t tag)>& table);

    Outlines outlines() const { return m_outlines; }
    int glyphCount() const { return m_glyphCount; }
    int unitsPerEm() const { return m_unitsPerEm; }
    // The advance width of a glyph, in font units.
    int advance(std::uint32_t gid) const;
    // The face has kerning pairs that Qt applies to advances (a horizontal pair table in 'kern').
    bool hasKerning() const { return m_hasKerning; }
    int ascender() const { return m_ascender; }
    int descender() const { return m_descender; }
    int capHeight() const { return m_capHeight; }
    bool bold() const { return m_bold; }
    bool italic() const { return m_italic; }
    double italicAngle() const { return m_italicAngle; }
    const std::array<int, 4>& boundingBox() const { return m_bbox; }
    // The PostScript name (letters, digits and hyphens only), or empty.
    const std::string& postScriptName() const { return m_postScriptName; }
    // The outlines are a CID-keyed CFF: a PDF names its glyphs by their CIDs.
    bool cidKeyed() const { return !m_cids.empty(); }
    // The code a PDF's text names a glyph by: its CID in a CID-keyed CFF, else the glyph id.
    std::uint16_t code(std::uint32_t gid) const;

    // The font program of a subset holding `glyphs` (and glyph 0), made by HarfBuzz without
    // hinting: a TrueType file, or the bare CFF table. Glyphs keep their ids unless `newIds` is
    // given, which then receives each glyph's id in the subset (a CID-keyed CFF's glyphs keep
    // their CIDs either way). `raw` is a font of this face in the calling thread. Empty when it
    // cannot be made.
    QByteArray subset(const QRawFont& raw, const std::vector<std::uint32_t>& glyphs,
        std::map<std::uint32_t, std::uint32_t>* newIds = nullptr) const;

private:
    FontFace() = default;
    // The TrueType glyphs `glyphs` need (the glyphs and their components) as 'loca' and 'glyf'
    // tables holding only those, from the glyphs read so far.
    std::pair<QByteArray, QByteArray> trueTypeGlyphs(const QRawFont& raw, const std::vector<std::uint32_t>& glyphs) const;

    Outlines m_outlines = Outlines::None;
    std::vector<std::uint16_t> m_advances;
    std::vector<std::uint16_t> m_cids; // by glyph id, for a CID-keyed CFF
    int m_glyphCount = 0;
    int m_unitsPerEm = 1000;
    int m_ascender = 0;
    int m_descender = 0;
    int m_capHeight = 0;
    bool m_hasKerning = false;
    bool m_bold = false;
    bool m_italic = false;
    double m_italicAngle = 0;
    std::array<int, 4> m_bbox {};
    std::string m_postScriptName;
    // TrueType glyph data by glyph id, of every glyph a subset held so far. Qt gives a table only
    // whole, and a CJK font's 'glyf' is many megabytes: it is read again only when a document
    // draws a glyph not seen before, so a running service soon reads it no more. Bounded by the
    // glyphs documents use (some thousands of a few hundred bytes each).
    mutable std::mutex m_glyphsLock;
    mutable std::map<std::uint32_t, QByteArray> m_glyphData;
};

// A table tag from its four letters.
constexpr std::uint32_t sfntTag(const char (&name)[5])
{
    return (static_cast<std::uint32_t>(static_cast<unsigned char>(name[0])) << 24)
        | (static_cast<std::uint32_t>(static_cast<unsigned char>(name[1])) << 16)
        | (static_cast<std::uint32_t>(static_cast<unsigned char>(name[2])) << 8)
        | static_cast<std::uint32_t>(static_cast<unsigned char>(name[3]));
}

// The CID of every glyph of a CFF table (by glyph id), from its charset; empty when the font is
// not CID-keyed or the table cannot be read.
std::vector<std::uint16_t> cffGlyphCids(const QByteArray& cff);

// A font file made of the given tables (tag, bytes), as HarfBuzz reads one.
QByteArray sfntOfTables(const std::vector<std::pair<std::uint32_t, QByteArray>>& tables);

} // namespace tarnvel::engine
