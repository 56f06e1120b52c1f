#pragma once

#include <QByteArray>
#include <QFile>

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace tarnvel::engine {

// One face of a TrueType file (.ttf, or one face of a .ttc collection), read for embedding into
// a PDF: the metrics, the glyph outlines by glyph id and the character map. The file is read with
// plain reads, never mapped: a document uses a few hundred glyphs of a CJK font of many
// megabytes, and a mapping would make the process hold the pages around every one it touched.
// Only faces with TrueType outlines ('glyf') are accepted. Reading is safe from several threads.
class SfntFace {
public:
    // Opens face `faceIndex` of the file; null when the file cannot be read or the face has no
    // TrueType outlines.
    static std::unique_ptr<SfntFace> open(const std::string& path, int faceIndex);

    // A table's bytes, empty when the face has none.
    QByteArray table(std::uint32_t tag);
    // The outline of a glyph as stored (empty for a glyph without one).
    QByteArray glyph(std::uint32_t gid);
    // The glyphs a composite glyph is made of (none for a simple glyph).
    static std::vector<std::uint32_t> components(const QByteArray& glyph);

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
    // For each glyph id in `wanted`, the smallest code point the character map gives it.
    std::map<std::uint32_t, char32_t> codePointsOf(const std::vector<std::uint32_t>& wanted);

private:
    SfntFace() = default;
    bool read(qint64 offset, qint64 size, QByteArray& out);
    bool load(int faceIndex);

    struct Entry {
        std::uint32_t offset = 0;
        std::uint32_t length = 0;
    };
    std::mutex m_reading; // one document per thread may read the same face
    QFile m_file;
    std::map<std::uint32_t, Entry> m_tables;
    bool m_longOffsets = false;
    std::vector<std::uint16_t> m_advances; // what measuring needs; the rest is read when used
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
};

// A table tag from its four letters.
constexpr std::uint32_t sfntTag(std::string_view name)
{
    return (static_cast<std::uint32_t>(static_cast<unsigned char>(name[0])) << 24)
        | (static_cast<std::uint32_t>(static_cast<unsigned char>(name[1])) << 16)
        | (static_cast<std::uint32_t>(static_cast<unsigned char>(name[2])) << 8)
        | static_cast<std::uint32_t>(static_cast<unsigned char>(name[3]));
}

// A TrueType font holding only the glyphs a document drew, renumbered in the order they were
// first drawn (glyph 0 stays the missing-glyph box). Composite glyphs bring the glyphs they are
// made of, renumbered after all drawn ones.
class FontSubset {
public:
    explicit FontSubset(SfntFace& face);

    // The subset's number for a glyph of the face, added when new.
    std::uint16_t add(std::uint32_t gid);
    // Records the text a subset glyph stands for (the first one recorded stays).
    void setText(std::uint16_t subsetGid, std::u16string text);

    // The glyphs drawn so far, by subset number: the face's glyph id of each.
    const std::vector<std::uint32_t>& glyphs() const { return m_glyphs; }
    // The advance width of a subset glyph in whole thousandths of the em, as a PDF gives it.
    int width(std::uint16_t subsetGid) const;
    // The text of each drawn glyph, by subset number (looked up in the character map for glyphs
    // drawn without a known text; empty where none is known).
    std::vector<std::u16string> texts();
    // The TrueType font file of the subset; empty when the face could not be read.
    QByteArray build();

private:
    SfntFace& m_face;
    std::vector<std::uint32_t> m_glyphs;
    std::vector<std::u16string> m_texts;
    std::map<std::uint32_t, std::uint16_t> m_numbers;
};

} // namespace tarnvel::engine
