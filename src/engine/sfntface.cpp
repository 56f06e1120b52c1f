/*
 * Reads one face of a TrueType file table by table and writes a smaller TrueType font from chosen
 * glyphs. SfntFace::open runs load once for the table directory and metrics, which do not change
 * afterwards; outlines and whole tables are read from the file at each request, under a mutex
 * because they share one file position. FontSubset numbers glyphs in the order add first sees
 * them, and build fetches their outlines, points composite glyphs at the new numbers and lays out
 * the tables with new checksums. Bounds-checked big-endian readers turn a truncated table into
 * zeros, not a bad access.
 */
#include "engine/sfntface.h"

#include <algorithm>
#include <cmath>
#include <unordered_set>

namespace tarnvel::engine {

namespace {

// Big-endian read that gives 0 outside the data, so parsing code may follow offsets from the file
// without testing each one. The bytes go through unsigned char because a plain char may be signed
// and would spread its sign bit: 0x01 0xF4 must give 500.
std::uint16_t u16(const QByteArray& data, qsizetype at)
{
    if (at < 0 || at + 2 > data.size())
        return 0;
    return static_cast<std::uint16_t>((static_cast<unsigned char>(data[at]) << 8) | static_cast<unsigned char>(data[at + 1]));
}

std::int16_t s16(const QByteArray& data, qsizetype at) { return static_cast<std::int16_t>(u16(data, at)); }

// The halves are bounded separately: a value cut off by the end of the data keeps its upper half
// and gets a zero lower half.
std::uint32_t u32(const QByteArray& data, qsizetype at)
{
    return (static_cast<std::uint32_t>(u16(data, at)) << 16) | u16(data, at + 2);
}

// Unlike u16 this does not check the offset; the caller must already know that both bytes lie
// inside the data.
void put16(QByteArray& data, qsizetype at, std::uint16_t value)
{
    data[at] = static_cast<char>(value >> 8);
    data[at + 1] = static_cast<char>(value & 0xFF);
}

void put32(QByteArray& data, qsizetype at, std::uint32_t value)
{
    put16(data, at, static_cast<std::uint16_t>(value >> 16));
    put16(data, at + 2, static_cast<std::uint16_t>(value & 0xFFFF));
}

void append16(QByteArray& data, std::uint16_t value)
{
    data.append(static_cast<char>(value >> 8));
    data.append(static_cast<char>(value & 0xFF));
}

void append32(QByteArray& data, std::uint32_t value)
{
    append16(data, static_cast<std::uint16_t>(value >> 16));
    append16(data, static_cast<std::uint16_t>(value & 0xFFFF));
}

// Sum of big-endian 32-bit words, wrapping at 2^32. A short last word is filled with zeros, so an
// unpadded table gives the same sum as its padded copy in the file: 01 02 03 04 05 gives
// 0x01020304 + 0x05000000 = 0x06020304.
std::uint32_t checksum(const QByteArray& data)
{
    std::uint32_t sum = 0;
    for (qsizetype i = 0; i < data.size(); i += 4) {
        std::uint32_t word = 0;
        for (int k = 0; k < 4; ++k)
            word = (word << 8) | (i + k < data.size() ? static_cast<unsigned char>(data[i + k]) : 0u);
        sum += word;
    }
    return sum;
}

// Component flags of a composite glyph.
constexpr std::uint16_t ArgsAreWords = 0x0001;
constexpr std::uint16_t HasScale = 0x0008;
constexpr std::uint16_t MoreComponents = 0x0020;
constexpr std::uint16_t HasXYScale = 0x0040;
constexpr std::uint16_t HasTwoByTwo = 0x0080;

// Calls `visit(offset of the glyph index, offset after the component)` for every component of a
// composite glyph.
template <typename Visit> void forEachComponent(const QByteArray& glyph, Visit visit)
{
    // A negative contour count marks a composite glyph; its components start after the ten bytes
    // of contour count and bounding box. Simple, empty and truncated glyphs get no visit.
    if (glyph.size() < 10 || s16(glyph, 0) >= 0)
        return;
    qsizetype at = 10;
    // The guard ends a damaged chain after 256 components. The size test covers only flags and
    // glyph index, so the end handed to `visit` can lie beyond the glyph and must be checked by
    // whoever cuts there.
    for (int guard = 0; guard < 256 && at + 4 <= glyph.size(); ++guard) {
        const std::uint16_t flags = u16(glyph, at);
        // Flags and glyph index take four bytes, then come two arguments as words or bytes, then
        // one, two or four scale values of two bytes. A component at 10 with word arguments and
        // separate x and y scales ends at 10 + 4 + 4 + 4 = 22.
        qsizetype end = at + 4 + ((flags & ArgsAreWords) ? 4 : 2);
        if (flags & HasScale)
            end += 2;
        else if (flags & HasXYScale)
            end += 4;
        else if (flags & HasTwoByTwo)
            end += 8;
        visit(at + 2, end);
        at = end;
        if (!(flags & MoreComponents))
            break;
    }
}

constexpr std::uint16_t HasInstructions = 0x0100;

// A glyph without its hinting instructions. Hinting made for screens turns the glyphs of some CJK
// fonts into broken strokes when a printer's driver rasterises them at 100 to 200 dpi; without
// it the outline is scan-converted as it stands (as in the PDF files Qt writes).
QByteArray withoutInstructions(const QByteArray& glyph)
{
    if (glyph.size() < 10)
        return glyph;
    const std::int16_t contours = s16(glyph, 0);
    if (contours >= 0) {
        // In a simple glyph the header is followed by one 16-bit end point per contour and then
        // the instruction length. With 2 contours the length is at 14; if it is 30, bytes 0 to 15
        // are kept with the length zeroed, and the point data from byte 46 on is joined to them.
        const qsizetype lengthAt = 10 + 2LL * contours;
        if (lengthAt + 2 > glyph.size())
            return glyph;
        const qsizetype length = u16(glyph, lengthAt);
        // With nothing to remove, or a length that runs past the glyph, the outline is passed on
        // unchanged.
        if (length == 0 || lengthAt + 2 + length > glyph.size())
            return glyph;
        QByteArray out = glyph.left(lengthAt + 2);
        put16(out, lengthAt, 0);
        out.append(glyph.mid(lengthAt + 2 + length));
        return out;
    }
    // The instructions of a composite glyph trail its last component, so the walk only has to find
    // where that component ends and where its flags are.
    qsizetype end = 10;
    qsizetype lastFlags = -1;
    forEachComponent(glyph, [&](qsizetype at, qsizetype after) {
        lastFlags = at - 2;
        end = after;
    });
    // No component was visited, or the last one is cut off: the bytes stay as they are.
    if (lastFlags < 0 || end > glyph.size())
        return glyph;
    QByteArray out = glyph.left(end);
    // The flag has to go together with the bytes, or a reader would look for an instruction length
    // after the end of the glyph.
    put16(out, lastFlags, u16(glyph, lastFlags) & ~HasInstructions);
    return out;
}

} // namespace

std::unique_ptr<SfntFace> SfntFace::open(const std::string& path, int faceIndex)
{
    // The constructor is private, so std::make_unique cannot be used. A face whose load fails half
    // way is dropped here and not seen by a caller.
    std::unique_ptr<SfntFace> face(new SfntFace);
    face->m_file.setFileName(QString::fromStdString(path));
    if (!face->m_file.open(QIODevice::ReadOnly) || !face->load(faceIndex))
        return nullptr;
    return face;
}

bool SfntFace::read(qint64 offset, qint64 size, QByteArray& out)
{
    // Seek and read must happen under one lock: the file has a single position, and another
    // thread's seek between the two would fetch the wrong bytes.
    std::lock_guard lock(m_reading);
    if (offset < 0 || size < 0 || offset + size > m_file.size() || !m_file.seek(offset))
        return false;
    // The range was checked against the file size first, so a damaged length does not ask for a
    // huge buffer. A short read counts as failure, though `out` has then been overwritten.
    out = m_file.read(size);
    return out.size() == size;
}

QByteArray SfntFace::table(std::uint32_t tag)
{
    // Nothing is cached: each call goes to the file again. A missing table, an empty one and a
    // failed read all come back as an empty array.
    const auto it = m_tables.find(tag);
    QByteArray data;
    if (it == m_tables.end() || !read(it->second.offset, it->second.length, data))
        return {};
    return data;
}

bool SfntFace::load(int faceIndex)
{
    QByteArray header;
    if (!read(0, 12, header))
        return false;
    qint64 start = 0;
    // A collection starts with a list of 4-byte offsets at byte 12, one for each face, so the
    // offset of face 2 is at byte 20. The header is then read again from where that face begins.
    if (u32(header, 0) == sfntTag("ttcf")) {
        const std::uint32_t count = u32(header, 8);
        QByteArray offsets;
        if (faceIndex < 0 || static_cast<std::uint32_t>(faceIndex) >= count || !read(12 + 4 * faceIndex, 4, offsets))
            return false;
        start = u32(offsets, 0);
        if (!read(start, 12, header))
            return false;
    } else if (faceIndex != 0) {
        // A plain font file holds a single face, so index 0 is the only valid one.
        return false;
    }
    // Other signatures, such as 'OTTO' for fonts with CFF outlines, are refused.
    if (u32(header, 0) != 0x00010000 && u32(header, 0) != sfntTag("true"))
        return false;
    const int tableCount = u16(header, 4);
    QByteArray records;
    if (!read(start + 12, 16LL * tableCount, records))
        return false;
    // A record is tag, checksum, offset and length, four bytes each; the checksum is not used.
    // Offsets count from the start of the file even in a collection, so `start` is not added.
    for (int i = 0; i < tableCount; ++i)
        m_tables[u32(records, 16 * i)] = Entry { u32(records, 16 * i + 8), u32(records, 16 * i + 12) };
    if (!m_tables.contains(sfntTag("glyf")) || !m_tables.contains(sfntTag("loca")))
        return false;

    const QByteArray head = table(sfntTag("head"));
    const QByteArray hhea = table(sfntTag("hhea"));
    const QByteArray maxp = table(sfntTag("maxp"));
    const QByteArray hmtx = table(sfntTag("hmtx"));
    // These minimum sizes cover the fields taken from the three tables below, and those that build
    // patches without a check of its own.
    if (head.size() < 54 || hhea.size() < 36 || maxp.size() < 6)
        return false;
    // The lower bound also keeps FontSubset::width from dividing by zero.
    m_unitsPerEm = std::max<int>(16, u16(head, 18));
    m_bbox = { s16(head, 36), s16(head, 38), s16(head, 40), s16(head, 42) };
    m_bold = (u16(head, 44) & 0x1) != 0;
    m_italic = (u16(head, 44) & 0x2) != 0;
    m_longOffsets = s16(head, 50) != 0;
    m_ascender = s16(hhea, 4);
    m_descender = s16(hhea, 6);
    m_glyphCount = u16(maxp, 4);
    const int metrics = std::min<int>(u16(hhea, 34), m_glyphCount);
    // 'loca' needs one entry more than there are glyphs, because glyph() finds an outline's end in
    // the next entry: 1000 glyphs with long offsets need 4004 bytes.
    if (metrics < 1 || hmtx.size() < 4LL * metrics
        || m_tables.at(sfntTag("loca")).length < (m_longOffsets ? 4u : 2u) * (static_cast<std::uint32_t>(m_glyphCount) + 1))
        return false;
    m_advances.resize(static_cast<std::size_t>(m_glyphCount));
    // Glyphs beyond the full metrics share the last advance, as in fixed-width fonts: with 3
    // metrics, glyph 7 takes entry 2.
    for (int g = 0; g < m_glyphCount; ++g)
        m_advances[static_cast<std::size_t>(g)] = u16(hmtx, 4 * std::min(g, metrics - 1));

    // A missing 'kern' reads as version 0 with no subtables, so the loop does not run.
    if (const QByteArray kern = table(sfntTag("kern")); u16(kern, 0) == 0) {
        qsizetype at = 4;
        for (int t = 0, tables = u16(kern, 2); t < tables && at + 8 <= kern.size() && !m_hasKerning; ++t) {
            // Format 0, horizontal: pairs Qt adds to advances.
            m_hasKerning = u16(kern, at + 4) == 0x0001 && u16(kern, at + 6) > 0;
            // A length smaller than the subtable's own 6-byte header cannot lead to the next one,
            // so the walk stops.
            if (u16(kern, at + 2) < 6)
                break;
            at += u16(kern, at + 2);
        }
    }
    if (const QByteArray os2 = table(sfntTag("OS/2")); os2.size() >= 68) {
        // Either table may mark the face as bold or italic; a clear bit here does not undo what
        // 'head' said.
        m_bold = m_bold || (u16(os2, 62) & 0x20);
        m_italic = m_italic || (u16(os2, 62) & 0x1);
        // The capital height exists from version 2 of the table on. When it is absent or zero, the
        // ascender stands in for it below.
        if (u16(os2, 0) >= 2 && os2.size() >= 90)
            m_capHeight = s16(os2, 88);
    }
    if (m_capHeight == 0)
        m_capHeight = m_ascender;
    // A signed 16.16 fixed-point number: 0xFFF40000 becomes -12.0. Without the signed cast it
    // would be a large positive angle.
    if (const QByteArray post = table(sfntTag("post")); post.size() >= 8)
        m_italicAngle = static_cast<std::int32_t>(u32(post, 4)) / 65536.0;
    if (const QByteArray name = table(sfntTag("name")); name.size() >= 6) {
        const int count = u16(name, 2);
        const int strings = u16(name, 4);
        // Name 6 is the PostScript name. The search ends at the first such record that yields an
        // allowed character; a record without one leaves the string empty and the next is tried.
        for (int i = 0; i < count && m_postScriptName.empty(); ++i) {
            const qsizetype r = 6 + 12LL * i;
            if (u16(name, r + 6) != 6)
                continue;
            const int platform = u16(name, r);
            const QByteArray text = name.mid(strings + u16(name, r + 10), u16(name, r + 8));
            // Platforms 0 and 3 store two bytes a character, high byte first, so the loop starts
            // at byte 1 and takes the low bytes: 00 41 00 72 gives "Ar". Other platforms are read
            // byte by byte.
            const int step = platform == 3 || platform == 0 ? 2 : 1;
            for (qsizetype k = step - 1; k < text.size(); k += step)
                if (const char c = text[k]; (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-')
                    m_postScriptName.push_back(c);
        }
    }
    return true;
}

int SfntFace::advance(std::uint32_t gid) const
{
    return gid < m_advances.size() ? m_advances[gid] : 0;
}

QByteArray SfntFace::glyph(std::uint32_t gid)
{
    if (gid >= static_cast<std::uint32_t>(m_glyphCount))
        return {};
    // load refuses a face without these two tables, so at() finds both.
    const Entry loca = m_tables.at(sfntTag("loca"));
    const Entry glyf = m_tables.at(sfntTag("glyf"));
    QByteArray offsets;
    // Two neighbouring entries give the start and end of the outline. Short offsets are stored
    // halved: 50 and 80 mean bytes 100 to 160 of 'glyf'.
    if (!read(loca.offset + static_cast<qint64>(gid) * (m_longOffsets ? 4 : 2), m_longOffsets ? 8 : 4, offsets))
        return {};
    const std::uint32_t from = m_longOffsets ? u32(offsets, 0) : 2u * u16(offsets, 0);
    const std::uint32_t to = m_longOffsets ? u32(offsets, 4) : 2u * u16(offsets, 2);
    QByteArray data;
    // Equal offsets are how the format marks a glyph without an outline, such as a space. Offsets
    // that run backwards or past the table give the same empty result.
    if (to <= from || to > glyf.length || !read(static_cast<qint64>(glyf.offset) + from, to - from, data))
        return {};
    return data;
}

std::vector<std::uint32_t> SfntFace::components(const QByteArray& glyph)
{
    std::vector<std::uint32_t> out;
    // The ids are in the face's numbering, in file order, with repeats kept.
    forEachComponent(glyph, [&](qsizetype at, qsizetype) { out.push_back(u16(glyph, at)); });
    return out;
}

std::map<std::uint32_t, char32_t> SfntFace::codePointsOf(const std::vector<std::uint32_t>& wanted)
{
    std::map<std::uint32_t, char32_t> found;
    const std::unordered_set<std::uint32_t> want(wanted.begin(), wanted.end());
    const QByteArray cmap = table(sfntTag("cmap"));
    const auto note = [&](std::uint32_t gid, char32_t c) {
        // Glyph 0 stands for missing characters and gets no code point. Comparing each time makes
        // the result independent of the order of the ranges: a glyph reached from U+0391 and
        // U+0041 keeps U+0041.
        if (gid != 0 && want.contains(gid)) {
            auto [it, added] = found.emplace(gid, c);
            if (!added && c < it->second)
                it->second = c;
        }
    };
    // The Unicode subtables: the full repertoire (format 12) when there is one, else the basic
    // plane (format 4).
    qsizetype format4 = -1;
    qsizetype format12 = -1;
    const int count = u16(cmap, 2);
    for (int i = 0; i < count; ++i) {
        const int platform = u16(cmap, 4 + 8 * i);
        const int encoding = u16(cmap, 6 + 8 * i);
        const qsizetype at = u32(cmap, 8 + 8 * i);
        if (!(platform == 0 || (platform == 3 && (encoding == 1 || encoding == 10))))
            continue;
        // An offset beyond the table reads as format 0 and matches neither. Where several
        // subtables share a format, the last one is used.
        if (u16(cmap, at) == 12)
            format12 = at;
        else if (u16(cmap, at) == 4)
            format4 = at;
    }
    // A damaged table must not keep a print job busy: at most every code point once over.
    long budget = 0x110000;
    if (format12 >= 0) {
        // The count comes from the file, so it is limited to the 12-byte groups the table has room
        // for.
        const std::uint32_t groups = std::min<std::uint32_t>(u32(cmap, format12 + 12), (cmap.size() - format12) / 12);
        for (std::uint32_t g = 0; g < groups && budget > 0; ++g) {
            const qsizetype r = format12 + 16 + 12LL * g;
            const std::uint32_t first = u32(cmap, r);
            const std::uint32_t last = std::min<std::uint32_t>(u32(cmap, r + 4), 0x10FFFF);
            const std::uint32_t glyph = u32(cmap, r + 8);
            // Codes and glyph ids rise together within a group: if U+4E00 is glyph 500, U+4E05 is
            // glyph 505.
            for (std::uint32_t c = first; c <= last && budget > 0; ++c, --budget)
                note(glyph + (c - first), c);
        }
    } else if (format4 >= 0) {
        // The file gives twice the segment count. Each segment takes eight bytes, two in each of
        // four parallel arrays, which limits how many can be there.
        const int segments = std::min<qsizetype>(u16(cmap, format4 + 6) / 2, (cmap.size() - format4) / 8);
        const qsizetype ends = format4 + 14;
        // Two padding bytes separate the end codes from the start codes.
        const qsizetype starts = ends + 2LL * segments + 2;
        const qsizetype deltas = starts + 2LL * segments;
        const qsizetype ranges = deltas + 2LL * segments;
        for (int s = 0; s < segments; ++s) {
            const std::uint32_t first = u16(cmap, starts + 2 * s);
            const std::uint32_t last = u16(cmap, ends + 2 * s);
            const std::uint16_t delta = u16(cmap, deltas + 2 * s);
            const std::uint16_t range = u16(cmap, ranges + 2 * s);
            // 0xFFFF belongs to the segment that closes the list and is no character.
            for (std::uint32_t c = first; c <= last && c != 0xFFFF && budget > 0; ++c, --budget) {
                std::uint32_t gid = 0;
                if (range == 0) {
                    // The delta is added modulo 65536, which lets it act as a negative number:
                    // 0x41 + 0xFFE3 wraps to glyph 36.
                    gid = (c + delta) & 0xFFFF;
                } else {
                    // A non-zero range offset counts bytes from its own place in the array to the
                    // glyph id of the segment's first character. Glyph 0 found there means missing
                    // and must not have the delta added.
                    const std::uint16_t g = u16(cmap, ranges + 2 * s + range + 2LL * (c - first));
                    gid = g == 0 ? 0 : (g + delta) & 0xFFFF;
                }
                note(gid, c);
            }
        }
    }
    return found;
}

FontSubset::FontSubset(SfntFace& face) : m_face(face)
{
    // The missing-glyph box must take number 0 before a drawn glyph can. The face is held by
    // reference and has to outlive the subset.
    add(0);
}

std::uint16_t FontSubset::add(std::uint32_t gid)
{
    if (gid >= static_cast<std::uint32_t>(m_face.glyphCount()))
        gid = 0;
    const auto it = m_numbers.find(gid);
    if (it != m_numbers.end())
        return it->second;
    // m_glyphs and m_texts grow together and m_numbers is the inverse of m_glyphs. The number fits
    // 16 bits because the ids are distinct and below a glyph count that is itself 16 bits wide.
    const auto number = static_cast<std::uint16_t>(m_glyphs.size());
    m_numbers.emplace(gid, number);
    m_glyphs.push_back(gid);
    m_texts.emplace_back();
    return number;
}

void FontSubset::setText(std::uint16_t subsetGid, std::u16string text)
{
    // An empty text leaves the place open for a later call or for texts(); an unknown number is
    // ignored.
    if (subsetGid < m_texts.size() && m_texts[subsetGid].empty())
        m_texts[subsetGid] = std::move(text);
}

int FontSubset::width(std::uint16_t subsetGid) const
{
    if (subsetGid >= m_glyphs.size())
        return 0;
    // An advance of 1229 at 2048 units per em gives 600.1, rounded to 600.
    return static_cast<int>(std::lround(m_face.advance(m_glyphs[subsetGid]) * 1000.0 / m_face.unitsPerEm()));
}

std::vector<std::u16string> FontSubset::texts()
{
    std::vector<std::uint32_t> unknown;
    for (std::size_t i = 1; i < m_glyphs.size(); ++i)
        if (m_texts[i].empty())
            unknown.push_back(m_glyphs[i]);
    // The character map is read only when a text is missing. What it yields is stored, so a later
    // call asks only for glyphs still without text.
    if (!unknown.empty()) {
        const auto codePoints = m_face.codePointsOf(unknown);
        for (std::size_t i = 1; i < m_glyphs.size(); ++i) {
            const auto it = codePoints.find(m_glyphs[i]);
            if (!m_texts[i].empty() || it == codePoints.end())
                continue;
            const char32_t c = it->second;
            if (c < 0x10000) {
                m_texts[i] = std::u16string(1, static_cast<char16_t>(c));
            } else {
                // Code points above the basic plane become a surrogate pair: U+20000 gives 0xD840
                // 0xDC00.
                m_texts[i] = { static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10)),
                    static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF)) };
            }
        }
    }
    return m_texts;
}

QByteArray FontSubset::build()
{
    // Glyph outlines, with the glyphs that composite glyphs use numbered after the drawn ones
    // (the list grows while it is walked).
    std::vector<QByteArray> outlines;
    // An index is needed, as add may reallocate m_glyphs. The size is tested anew each time, so
    // components that are composites themselves are resolved too.
    for (std::size_t i = 0; i < m_glyphs.size(); ++i) {
        QByteArray outline = withoutInstructions(m_face.glyph(m_glyphs[i]));
        forEachComponent(outline, [&](qsizetype at, qsizetype) {
            // The component's id is replaced in place by its subset number; left alone, it would
            // point at an unrelated glyph of the new font.
            const std::uint16_t number = add(u16(outline, at));
            put16(outline, at, number);
        });
        outlines.push_back(std::move(outline));
    }
    // Taken only now, when all components have been added.
    const auto glyphCount = static_cast<std::uint16_t>(m_glyphs.size());

    QByteArray head = m_face.table(sfntTag("head"));
    QByteArray hhea = m_face.table(sfntTag("hhea"));
    QByteArray maxp = m_face.table(sfntTag("maxp"));
    const QByteArray metrics = m_face.table(sfntTag("hmtx"));
    if (head.size() < 54 || hhea.size() < 36 || maxp.size() < 6)
        return {};
    const int longMetrics = std::max(1, std::min<int>(u16(hhea, 34), m_face.glyphCount()));
    // Glyphs past the full metrics have only a 2-byte bearing, stored after them: with 3 full
    // metrics, glyph 7 has its bearing at 12 + 2 * 4 = 20.
    const auto leftBearing = [&](std::uint32_t gid) {
        return gid < static_cast<std::uint32_t>(longMetrics) ? u16(metrics, 4LL * gid + 2)
                                                              : u16(metrics, 4LL * longMetrics + 2LL * (gid - longMetrics));
    };

    QByteArray glyf;
    QByteArray loca;
    QByteArray hmtx;
    for (std::size_t i = 0; i < outlines.size(); ++i) {
        // The offset is noted before the outline is added. Padding keeps the next outline on a
        // 4-byte boundary, and an empty outline gives two equal offsets.
        append32(loca, static_cast<std::uint32_t>(glyf.size()));
        glyf.append(outlines[i]);
        while (glyf.size() % 4)
            glyf.append('\0');
        append16(hmtx, static_cast<std::uint16_t>(m_face.advance(m_glyphs[i])));
        append16(hmtx, leftBearing(m_glyphs[i]));
    }
    // The closing entry gives the last glyph its end.
    append32(loca, static_cast<std::uint32_t>(glyf.size()));

    put32(head, 8, 0); // checksum adjustment, set below
    // No instructions are kept: the flags about them go, and so do the limits of the hinting
    // machine. A rasteriser that sees hinting limits hints the glyphs, and hinting without the
    // font's programs drops the strokes thinner than a pixel that dropout control would keep.
    put16(head, 16, u16(head, 16) & 0x0003);
    put16(head, 50, 1); // long glyph offsets
    // Every glyph was written with a full advance and bearing, so the count of full metrics equals
    // the glyph count.
    put16(hhea, 34, glyphCount);
    put16(maxp, 4, glyphCount);
    if (maxp.size() >= 32) {
        put16(maxp, 14, 1); // zones: the glyph zone alone
        for (qsizetype at = 16; at <= 26; at += 2)
            put16(maxp, at, 0); // twilight points, storage, functions, instruction definitions, stack, instructions
    }
    // Only the fixed 32-byte header is kept, as names stored after it would follow the old
    // numbering. A shorter table is left out.
    QByteArray post = m_face.table(sfntTag("post")).left(32);
    if (post.size() == 32)
        put32(post, 0, 0x00030000); // no glyph names

    // The directory must be sorted by tag, which std::map does. Both loops below walk the same
    // map, so the offsets written first match the data written later.
    std::map<std::uint32_t, QByteArray> tables {
        { sfntTag("glyf"), glyf }, { sfntTag("head"), head }, { sfntTag("hhea"), hhea },
        { sfntTag("hmtx"), hmtx }, { sfntTag("loca"), loca }, { sfntTag("maxp"), maxp } };
    if (post.size() == 32)
        tables.emplace(sfntTag("post"), post);
    if (QByteArray os2 = m_face.table(sfntTag("OS/2")); !os2.isEmpty())
        tables.emplace(sfntTag("OS/2"), std::move(os2));

    const auto tableCount = static_cast<std::uint16_t>(tables.size());
    std::uint16_t power = 1;
    std::uint16_t log2 = 0;
    // Finds the largest power of two within the table count for the directory's search fields: 7
    // tables give power 4, log2 2, and the values 64 and 48.
    while (power * 2 <= tableCount) {
        power *= 2;
        ++log2;
    }
    QByteArray font;
    append32(font, 0x00010000);
    append16(font, tableCount);
    append16(font, static_cast<std::uint16_t>(power * 16));
    append16(font, log2);
    append16(font, static_cast<std::uint16_t>(tableCount * 16 - power * 16));
    // Data starts after the 12-byte header and 16 bytes a record, at 124 for 7 tables. The record
    // keeps the real length while the offset advances by the padded one: 54 bytes move it by 56.
    std::uint32_t offset = 12 + 16u * tableCount;
    qsizetype headAt = 0;
    for (const auto& [tag, data] : tables) {
        append32(font, tag);
        append32(font, checksum(data));
        append32(font, offset);
        append32(font, static_cast<std::uint32_t>(data.size()));
        if (tag == sfntTag("head"))
            headAt = offset;
        offset += (static_cast<std::uint32_t>(data.size()) + 3) & ~3u;
    }
    for (const auto& [tag, data] : tables) {
        font.append(data);
        while (font.size() % 4)
            font.append('\0');
    }
    // Must come last: the sum covers the finished font with this field still zero, and the
    // difference makes the whole file sum to 0xB1B0AFBA.
    put32(font, headAt + 8, 0xB1B0AFBAu - checksum(font));
    return font;
}

} // namespace tarnvel::engine
