#include "engine/text/fontface.h"

#include "engine/text/mappedface.h"

#include <QtGui/private/qfontengine_p.h>
#include <QtGui/private/qrawfont_p.h>

#include <QFile>
#include <QFileInfo>

#include <hb-subset.h>
#include <hb.h>

#include <algorithm>
#include <cstring>
#include <cmath>
#include <map>
#include <mutex>
#include <tuple>

namespace tarnvel::engine {

namespace {

// Big-endian reads that give 0 past the end: a short or damaged table reads as zeros.
std::uint32_t u8(const QByteArray& d, qsizetype at)
{
    return at >= 0 && at < d.size() ? static_cast<unsigned char>(d[at]) : 0u;
}
std::uint32_t u16(const QByteArray& d, qsizetype at)
{
    return (u8(d, at) << 8) | u8(d, at + 1);
}
std::int32_t s16(const QByteArray& d, qsizetype at)
{
    return static_cast<std::int16_t>(u16(d, at));
}
std::uint32_t u32(const QByteArray& d, qsizetype at)
{
    return (u16(d, at) << 16) | u16(d, at + 2);
}
std::uint32_t offsetOf(const QByteArray& d, qsizetype at, int size)
{
    std::uint32_t value = 0;
    for (int i = 0; i < size; ++i)
        value = (value << 8) | u8(d, at + i);
    return value;
}

// A CFF INDEX at `at`: its item count, where its data starts and its offsets; false when it
// does not fit into the table.
struct CffIndex {
    std::uint32_t count = 0;
    qsizetype end = 0; // the first byte after it
    qsizetype data = 0;
    int offSize = 0;
};

bool readIndex(const QByteArray& d, qsizetype at, CffIndex& index)
{
    index.count = u16(d, at);
    if (index.count == 0) {
        index.end = at + 2;
        return at + 2 <= d.size();
    }
    index.offSize = static_cast<int>(u8(d, at + 2));
    if (index.offSize < 1 || index.offSize > 4)
        return false;
    const qsizetype offsets = at + 3;
    index.data = offsets + static_cast<qsizetype>(index.count + 1) * index.offSize;
    const std::uint32_t last = offsetOf(d, offsets + static_cast<qsizetype>(index.count) * index.offSize, index.offSize);
    index.end = index.data + last - 1;
    return last >= 1 && index.data <= d.size() && index.end <= d.size();
}

// The operands of the top DICT operators the charset needs: ROS (12 30), charset (15) and
// CharStrings (17).
struct TopDict {
    bool cid = false;
    qsizetype charset = 0;
    qsizetype charStrings = -1;
};

bool readTopDict(const QByteArray& d, qsizetype from, qsizetype to, TopDict& dict)
{
    std::vector<double> operands;
    qsizetype at = from;
    while (at < to) {
        const std::uint32_t b = u8(d, at);
        if (b <= 21) {
            int op = static_cast<int>(b);
            ++at;
            if (b == 12) {
                op = 1200 + static_cast<int>(u8(d, at));
                ++at;
            }
            if (op == 1230)
                dict.cid = true;
            else if (op == 15 && !operands.empty())
                dict.charset = static_cast<qsizetype>(operands.back());
            else if (op == 17 && !operands.empty())
                dict.charStrings = static_cast<qsizetype>(operands.back());
            operands.clear();
        } else if (b == 28) {
            operands.push_back(static_cast<std::int16_t>(u16(d, at + 1)));
            at += 3;
        } else if (b == 29) {
            operands.push_back(static_cast<std::int32_t>(u32(d, at + 1)));
            at += 5;
        } else if (b == 30) {
            // A real number: nibbles up to an end nibble. Its value is not needed here.
            ++at;
            while (at < to && (u8(d, at) & 0x0F) != 0x0F && (u8(d, at) >> 4) != 0x0F)
                ++at;
            ++at;
            operands.push_back(0);
        } else if (b >= 32 && b <= 246) {
            operands.push_back(static_cast<double>(b) - 139);
            ++at;
        } else if (b >= 247 && b <= 250) {
            operands.push_back((static_cast<double>(b) - 247) * 256 + u8(d, at + 1) + 108);
            at += 2;
        } else if (b >= 251 && b <= 254) {
            operands.push_back(-(static_cast<double>(b) - 251) * 256 - u8(d, at + 1) - 108);
            at += 2;
        } else {
            return false;
        }
        if (operands.size() > 48)
            return false;
    }
    return true;
}

std::string postScriptNameOf(const QByteArray& name)
{
    std::string out;
    const int count = static_cast<int>(u16(name, 2));
    const int strings = static_cast<int>(u16(name, 4));
    for (int i = 0; i < count && out.empty() && 6 + 12LL * i + 12 <= name.size(); ++i) {
        const qsizetype r = 6 + 12LL * i;
        if (u16(name, r + 6) != 6)
            continue;
        const std::uint32_t platform = u16(name, r);
        const QByteArray text = name.mid(strings + u16(name, r + 10), u16(name, r + 8));
        const int step = platform == 3 || platform == 0 ? 2 : 1;
        for (qsizetype k = step - 1; k < text.size(); k += step)
            if (const char c = text[k]; (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-')
                out.push_back(c);
    }
    return out;
}

QByteArray tableOf(const QRawFont& raw, std::uint32_t tag)
{
    const char name[4] = { static_cast<char>(tag >> 24), static_cast<char>(tag >> 16), static_cast<char>(tag >> 8),
        static_cast<char>(tag) };
    return raw.fontTable(name);
}

// The tables a subset is made of; layout, hinting, bitmap and character map tables are never read.
constexpr std::uint32_t SubsetTables[] = { sfntTag("head"), sfntTag("hhea"), sfntTag("hmtx"), sfntTag("maxp"),
    sfntTag("OS/2"), sfntTag("post"), sfntTag("name"), sfntTag("loca"), sfntTag("glyf"), sfntTag("CFF ") };

// The file Qt read `raw`'s face from and the face's index in it, as its font engine knows them:
// not a search, the very file Qt opened. Empty for a font Qt holds in memory (its name, if any,
// starts with ':').
QFontEngine::FaceId fileOf(const QRawFont& raw)
{
    const QRawFontPrivate* d = QRawFontPrivate::get(raw);
    QFontEngine::FaceId id = d && d->fontEngine ? d->fontEngine->faceId() : QFontEngine::FaceId();
    if (id.filename.startsWith(':'))
        id.filename.clear();
#ifdef Q_OS_WIN
    // Qt's Windows font engines name the face's family here, not a file: the face is then read
    // through its tables and known by its family and style, like one held in memory.
    if (!id.filename.isEmpty() && !QFileInfo(QString::fromUtf8(id.filename)).isFile())
        id.filename.clear();
#endif
    return id;
}

// HarfBuzz's face of the mapped file, or null when it cannot be mapped or no longer holds the
// face Qt read (the same 'head': version, checksum and dates).
hb_face_t* mapFile(const QFontEngine::FaceId& id, const QRawFont& raw)
{
    if (id.filename.isEmpty())
        return nullptr;
    hb_blob_t* blob = hb_blob_create_from_file_or_fail(id.filename.constData());
    if (!blob)
        return nullptr;
    // A named instance of a variable font carries its number above the face's index.
    hb_face_t* face = hb_face_create(blob, static_cast<unsigned>(id.index) & 0xFFFFu);
    hb_blob_destroy(blob);
    const QByteArray head = raw.fontTable("head");
    hb_blob_t* mapped = hb_face_reference_table(face, HB_TAG('h', 'e', 'a', 'd'));
    unsigned length = 0;
    const char* data = hb_blob_get_data(mapped, &length);
    const bool same = !head.isEmpty() && QByteArrayView(data, length) == QByteArrayView(head);
    hb_blob_destroy(mapped);
    if (!same) {
        hb_face_destroy(face);
        return nullptr;
    }
    return face;
}

// A table of a mapped file, in place: its bytes stay valid while the face lives.
QByteArray tableIn(hb_face_t* face, std::uint32_t tag)
{
    hb_blob_t* blob = hb_face_reference_table(face, tag);
    unsigned length = 0;
    const char* data = hb_blob_get_data(blob, &length);
    hb_blob_destroy(blob);
    return data ? QByteArray::fromRawData(data, static_cast<qsizetype>(length)) : QByteArray();
}

// Where a table of a mapped file starts in the file.
qint64 tableAt(hb_face_t* face, std::uint32_t tag)
{
    hb_blob_t* file = hb_face_reference_blob(face);
    const char* start = hb_blob_get_data(file, nullptr);
    hb_blob_destroy(file);
    return start ? tableIn(face, tag).constData() - start : 0;
}

} // namespace

bool scaledByFreeType(const QRawFont& raw)
{
    const QRawFontPrivate* d = QRawFontPrivate::get(raw);
    return d && d->fontEngine && d->fontEngine->type() == QFontEngine::Freetype;
}

std::vector<std::uint16_t> cffGlyphCids(const QByteArray& cff)
{
    if (cff.size() < 4 || u8(cff, 0) != 1)
        return {};
    CffIndex names;
    CffIndex tops;
    if (!readIndex(cff, u8(cff, 2), names) || !readIndex(cff, names.end, tops) || tops.count < 1)
        return {};
    const qsizetype offsets = tops.data - static_cast<qsizetype>(tops.count + 1) * tops.offSize;
    const qsizetype from = tops.data + offsetOf(cff, offsets, tops.offSize) - 1;
    const qsizetype to = tops.data + offsetOf(cff, offsets + tops.offSize, tops.offSize) - 1;
    TopDict top;
    if (from < tops.data || to > tops.end || from > to || !readTopDict(cff, from, to, top) || !top.cid || top.charset <= 2
        || top.charStrings <= 0)
        return {};
    CffIndex charStrings;
    if (!readIndex(cff, top.charStrings, charStrings) || charStrings.count == 0)
        return {};
    std::vector<std::uint16_t> cids(charStrings.count, 0);
    const std::uint32_t format = u8(cff, top.charset);
    qsizetype at = top.charset + 1;
    std::size_t gid = 1;
    if (format == 0) {
        for (; gid < cids.size(); ++gid, at += 2) {
            if (at + 2 > cff.size())
                return {};
            cids[gid] = static_cast<std::uint16_t>(u16(cff, at));
        }
    } else if (format == 1 || format == 2) {
        const int leftSize = format == 1 ? 1 : 2;
        while (gid < cids.size()) {
            if (at + 2 + leftSize > cff.size())
                return {};
            const std::uint32_t first = u16(cff, at);
            const std::uint32_t left = leftSize == 1 ? u8(cff, at + 2) : u16(cff, at + 2);
            at += 2 + leftSize;
            for (std::uint32_t k = 0; k <= left && gid < cids.size(); ++k, ++gid)
                cids[gid] = static_cast<std::uint16_t>(first + k);
        }
    } else {
        return {};
    }
    return cids;
}

QByteArray sfntOfTables(const std::vector<std::pair<std::uint32_t, QByteArray>>& tables)
{
    std::vector<std::pair<std::uint32_t, QByteArray>> sorted = tables;
    std::sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    const bool cff = std::any_of(sorted.begin(), sorted.end(), [](const auto& t) { return t.first == sfntTag("CFF "); });
    const auto count = static_cast<std::uint16_t>(sorted.size());
    std::uint16_t power = 1;
    std::uint16_t log = 0;
    while (power * 2 <= count) {
        power = static_cast<std::uint16_t>(power * 2);
        ++log;
    }
    qsizetype total = 12 + 16LL * count;
    for (const auto& t : sorted)
        total += (t.second.size() + 3) & ~qsizetype(3);
    QByteArray out;
    out.reserve(total);
    const auto put16 = [&](std::uint32_t v) {
        out.append(static_cast<char>(v >> 8));
        out.append(static_cast<char>(v));
    };
    const auto put32 = [&](std::uint32_t v) {
        put16(v >> 16);
        put16(v & 0xFFFF);
    };
    put32(cff ? sfntTag("OTTO") : 0x00010000u);
    put16(count);
    put16(power * 16u);
    put16(log);
    put16(count * 16u - power * 16u);
    std::uint32_t offset = 12 + 16u * count;
    for (const auto& [tag, bytes] : sorted) {
        put32(tag);
        put32(0); // checksums are not read
        put32(offset);
        put32(static_cast<std::uint32_t>(bytes.size()));
        offset += static_cast<std::uint32_t>((bytes.size() + 3) & ~qsizetype(3));
    }
    for (const auto& t : sorted) {
        out.append(t.second);
        out.append(QByteArray((4 - t.second.size() % 4) % 4, '\0'));
    }
    return out;
}

std::unique_ptr<FontFace> FontFace::read(const std::function<QByteArray(std::uint32_t tag)>& table)
{
    const QByteArray head = table(sfntTag("head"));
    const QByteArray hhea = table(sfntTag("hhea"));
    const QByteArray maxp = table(sfntTag("maxp"));
    const QByteArray hmtx = table(sfntTag("hmtx"));
    if (head.size() < 54 || hhea.size() < 36 || maxp.size() < 6)
        return nullptr;
    std::unique_ptr<FontFace> face(new FontFace);
    face->m_unitsPerEm = std::max<int>(16, static_cast<int>(u16(head, 18)));
    face->m_bbox = { s16(head, 36), s16(head, 38), s16(head, 40), s16(head, 42) };
    face->m_bold = (u16(head, 44) & 0x1) != 0;
    face->m_italic = (u16(head, 44) & 0x2) != 0;
    face->m_ascender = s16(hhea, 4);
    face->m_descender = s16(hhea, 6);
    face->m_glyphCount = static_cast<int>(u16(maxp, 4));
    const int metrics = std::min<int>(static_cast<int>(u16(hhea, 34)), face->m_glyphCount);
    if (metrics < 1 || hmtx.size() < 4LL * metrics)
        return nullptr;
    face->m_advances.resize(static_cast<std::size_t>(face->m_glyphCount));
    for (int g = 0; g < face->m_glyphCount; ++g)
        face->m_advances[static_cast<std::size_t>(g)] = static_cast<std::uint16_t>(u16(hmtx, 4LL * std::min(g, metrics - 1)));

    // The 'loca' table tells TrueType outlines without reading the glyphs themselves.
    if (table(sfntTag("loca")).size() >= 2LL * (face->m_glyphCount + 1)) {
        face->m_outlines = Outlines::TrueType;
    } else if (const QByteArray cff = table(sfntTag("CFF ")); !cff.isEmpty()) {
        face->m_outlines = Outlines::Cff;
        face->m_cids = cffGlyphCids(cff);
        if (!face->m_cids.empty() && face->m_cids.size() != static_cast<std::size_t>(face->m_glyphCount))
            face->m_outlines = Outlines::None; // a CFF that does not match the face's glyphs
    }

    if (const QByteArray kern = table(sfntTag("kern")); kern.size() >= 4 && u16(kern, 0) == 0) {
        qsizetype at = 4;
        for (std::uint32_t t = 0, tables = u16(kern, 2); t < tables && at + 8 <= kern.size() && !face->m_hasKerning; ++t) {
            // Format 0, horizontal: pairs Qt adds to advances.
            face->m_hasKerning = u16(kern, at + 4) == 0x0001 && u16(kern, at + 6) > 0;
            if (u16(kern, at + 2) < 6)
                break;
            at += u16(kern, at + 2);
        }
    }
    if (const QByteArray os2 = table(sfntTag("OS/2")); os2.size() >= 68) {
        face->m_bold = face->m_bold || (u16(os2, 62) & 0x20);
        face->m_italic = face->m_italic || (u16(os2, 62) & 0x1);
        if (u16(os2, 0) >= 2 && os2.size() >= 90)
            face->m_capHeight = s16(os2, 88);
    }
    if (face->m_capHeight == 0)
        face->m_capHeight = face->m_ascender;
    if (const QByteArray post = table(sfntTag("post")); post.size() >= 8)
        face->m_italicAngle = static_cast<std::int32_t>(u32(post, 4)) / 65536.0;
    face->m_postScriptName = postScriptNameOf(table(sfntTag("name")));
    return face;
}

FontFace::~FontFace()
{
    if (m_file)
        hb_face_destroy(m_file);
}

std::shared_ptr<FontFace> FontFace::of(const QRawFont& raw)
{
    if (!raw.isValid())
        return nullptr;
    static std::mutex mutex;
    // By file and index where Qt has one, else by family and style. A bold or italic Qt makes up
    // from a face is the same face.
    static std::map<std::tuple<QByteArray, int, QString, QString>, std::shared_ptr<FontFace>> faces;
    const QFontEngine::FaceId file = fileOf(raw);
    const auto key = file.filename.isEmpty() ? std::tuple { QByteArray(), 0, raw.familyName(), raw.styleName() }
                                             : std::tuple { file.filename, file.index, QString(), QString() };
    std::lock_guard lock(mutex);
    if (const auto it = faces.find(key); it != faces.end())
        return it->second;
    std::shared_ptr<FontFace> face;
    if (hb_face_t* mapped = mapFile(file, raw)) {
        face = read([&](std::uint32_t tag) { return tableIn(mapped, tag); });
        if (face) {
            face->m_file = mapped;
            face->m_fileName = file.filename;
            face->m_glyfAt = tableAt(mapped, sfntTag("glyf"));
        } else {
            hb_face_destroy(mapped);
        }
    }
    if (!face)
        face = read([&](std::uint32_t tag) { return tableOf(raw, tag); });
    faces.emplace(key, face);
    return face;
}

int FontFace::advance(std::uint32_t gid) const
{
    return gid < m_advances.size() ? m_advances[gid] : 0;
}

std::uint16_t FontFace::code(std::uint32_t gid) const
{
    if (m_cids.empty())
        return static_cast<std::uint16_t>(gid);
    return gid < m_cids.size() ? m_cids[gid] : 0;
}

// The glyphs a composite TrueType glyph is made of (none for a simple glyph).
static std::vector<std::uint32_t> glyphComponents(const QByteArray& glyph)
{
    std::vector<std::uint32_t> out;
    if (glyph.size() < 10 || s16(glyph, 0) >= 0)
        return out;
    qsizetype at = 10;
    for (int guard = 0; guard < 256 && at + 4 <= glyph.size(); ++guard) {
        const std::uint32_t flags = u16(glyph, at);
        out.push_back(u16(glyph, at + 2));
        at += 4 + ((flags & 0x0001) ? 4 : 2);
        if (flags & 0x0008)
            at += 2;
        else if (flags & 0x0040)
            at += 4;
        else if (flags & 0x0080)
            at += 8;
        if (!(flags & 0x0020))
            break;
    }
    return out;
}

std::pair<QByteArray, QByteArray> FontFace::trueTypeGlyphs(const QRawFont& raw, const std::vector<std::uint32_t>& glyphs) const
{
    std::lock_guard lock(m_glyphsLock);
    std::vector<std::uint32_t> wanted { 0 };
    for (std::uint32_t g : glyphs)
        if (g < static_cast<std::uint32_t>(m_glyphCount))
            wanted.push_back(g);
    const auto known = [&] {
        return std::all_of(wanted.begin(), wanted.end(), [&](std::uint32_t g) { return m_glyphData.contains(g); });
    };
    if (!known()) {
        const auto table = [&](std::uint32_t tag) { return m_file ? tableIn(m_file, tag) : tableOf(raw, tag); };
        const QByteArray head = table(sfntTag("head"));
        const QByteArray loca = table(sfntTag("loca"));
        // In place in the mapped file, or Qt's copy.
        const QByteArray glyf = table(sfntTag("glyf"));
        QFile file(QFile::decodeName(m_fileName));
        const bool fromFile = m_file && file.open(QIODevice::ReadOnly | QIODevice::Unbuffered);
        const auto bytes = [&](qsizetype from, qsizetype to) {
            if (from >= to || to > glyf.size())
                return QByteArray();
            if (!fromFile)
                return QByteArray(glyf.constData() + from, to - from);
            QByteArray data = file.seek(m_glyfAt + from) ? file.read(to - from) : QByteArray();
            return data.size() == to - from ? data : QByteArray();
        };
        const bool longOffsets = s16(head, 50) != 0;
        const auto offset = [&](std::uint32_t g) -> qsizetype {
            return longOffsets ? u32(loca, 4LL * g) : 2LL * u16(loca, 2LL * g);
        };
        // The wanted glyphs and, through composites, the glyphs they are made of.
        std::vector<std::uint32_t> pending(wanted);
        while (!pending.empty()) {
            const std::uint32_t g = pending.back();
            pending.pop_back();
            if (g >= static_cast<std::uint32_t>(m_glyphCount) || m_glyphData.contains(g))
                continue;
            const qsizetype from = offset(g);
            const qsizetype to = offset(g + 1);
            QByteArray data = bytes(from, to);
            for (std::uint32_t part : glyphComponents(data))
                pending.push_back(part);
            m_glyphData.emplace(g, std::move(data));
        }
    }
    // Every glyph keeps its id; those not wanted are empty.
    std::vector<std::uint32_t> pending(wanted);
    std::map<std::uint32_t, const QByteArray*> chosen;
    while (!pending.empty()) {
        const std::uint32_t g = pending.back();
        pending.pop_back();
        const auto it = m_glyphData.find(g);
        if (it == m_glyphData.end() || chosen.contains(g))
            continue;
        chosen.emplace(g, &it->second);
        for (std::uint32_t part : glyphComponents(it->second))
            pending.push_back(part);
    }
    // Written in place: a large face has tens of thousands of offsets, nearly all of them the
    // same, and appending them byte by byte cost more than the rest of the subset's tables.
    const auto padded = [](qsizetype size) { return (size + 3) / 4 * 4; };
    qsizetype glyfSize = 0;
    for (const auto& [g, data] : chosen)
        glyfSize += padded(data->size());
    QByteArray glyf(glyfSize, '\0');
    QByteArray loca(4LL * (m_glyphCount + 1), Qt::Uninitialized);
    char* at = loca.data();
    const auto put32 = [&at](std::uint32_t v) {
        at[0] = static_cast<char>(v >> 24);
        at[1] = static_cast<char>(v >> 16);
        at[2] = static_cast<char>(v >> 8);
        at[3] = static_cast<char>(v);
        at += 4;
    };
    std::uint32_t offset = 0;
    std::uint32_t g = 0;
    for (const auto& [id, data] : chosen) {
        for (; g <= id; ++g)
            put32(offset);
        std::memcpy(glyf.data() + offset, data->constData(), static_cast<std::size_t>(data->size()));
        offset += static_cast<std::uint32_t>(padded(data->size()));
    }
    for (; g <= static_cast<std::uint32_t>(m_glyphCount); ++g)
        put32(offset);
    return { loca, glyf };
}

hb_face_t* FontFace::subsetSource(const QRawFont& raw, const std::vector<std::uint32_t>& glyphs) const
{
    std::vector<std::pair<std::uint32_t, QByteArray>> tables;
    for (std::uint32_t tag : SubsetTables) {
        if (tag == sfntTag("loca") || tag == sfntTag("glyf") || tag == sfntTag("CFF "))
            continue;
        if (QByteArray bytes = m_file ? tableIn(m_file, tag) : tableOf(raw, tag); !bytes.isEmpty())
            tables.emplace_back(tag, std::move(bytes));
    }
    if (m_file && m_outlines == Outlines::Cff) {
        // The file's own face would do, but HarfBuzz plans a subset of it by its character map
        // and layout tables too, though it drops them: four times the time of the CFF alone.
        if (hb_face_t* face = faceWithMappedTable(tables, sfntTag("CFF "), m_fileName, tableAt(m_file, sfntTag("CFF ")),
                tableIn(m_file, sfntTag("CFF "))))
            return face;
        return hb_face_reference(m_file);
    }
    if (m_outlines == Outlines::TrueType) {
        auto [loca, glyf] = trueTypeGlyphs(raw, glyphs);
        tables.emplace_back(sfntTag("loca"), std::move(loca));
        tables.emplace_back(sfntTag("glyf"), std::move(glyf));
        // The 'loca' made here has long offsets.
        for (auto& [tag, bytes] : tables)
            if (tag == sfntTag("head") && bytes.size() >= 54) {
                bytes[50] = 0;
                bytes[51] = 1;
            }
    } else {
        tables.emplace_back(sfntTag("CFF "), tableOf(raw, sfntTag("CFF ")));
    }
    // The blob owns the file made of them, for as long as the face keeps it.
    auto* file = new QByteArray(sfntOfTables(tables));
    tables.clear();
    hb_blob_t* blob = hb_blob_create(file->constData(), static_cast<unsigned>(file->size()), HB_MEMORY_MODE_READONLY, file,
        [](void* bytes) { delete static_cast<QByteArray*>(bytes); });
    hb_face_t* face = hb_face_create(blob, 0);
    hb_blob_destroy(blob);
    return face;
}

QByteArray FontFace::subset(const QRawFont& raw, const std::vector<std::uint32_t>& glyphs,
    std::map<std::uint32_t, std::uint32_t>* newIds) const
{
    if (m_outlines == Outlines::None)
        return {};
    hb_face_t* face = subsetSource(raw, glyphs);
    QByteArray out;
    if (hb_subset_input_t* input = hb_subset_input_create_or_fail()) {
        // Only the tables a subset keeps: the mapped file has all the others too.
        hb_set_t* dropped = hb_subset_input_set(input, HB_SUBSET_SETS_DROP_TABLE_TAG);
        std::array<hb_tag_t, 32> tags {};
        for (unsigned from = 0, count = tags.size(); count == tags.size(); from += count) {
            count = tags.size();
            hb_face_get_table_tags(face, from, &count, tags.data());
            for (unsigned i = 0; i < count; ++i)
                if (std::find(std::begin(SubsetTables), std::end(SubsetTables), tags[i]) == std::end(SubsetTables))
                    hb_set_add(dropped, tags[i]);
        }
        hb_set_t* set = hb_subset_input_glyph_set(input);
        hb_set_add(set, 0);
        for (std::uint32_t g : glyphs)
            hb_set_add(set, g);
        // CFF charstrings are written out whole, without subroutines: a subset of some hundred
        // CJK glyphs shares few, and renumbering them took most of the subset's time.
        hb_subset_input_set_flags(input,
            HB_SUBSET_FLAGS_NO_HINTING | HB_SUBSET_FLAGS_NOTDEF_OUTLINE
                | (m_outlines == Outlines::Cff ? static_cast<unsigned>(HB_SUBSET_FLAGS_DESUBROUTINIZE) : 0u)
                | (newIds ? 0u : static_cast<unsigned>(HB_SUBSET_FLAGS_RETAIN_GIDS)));
        hb_subset_plan_t* plan = hb_subset_plan_create_or_fail(face, input);
        hb_face_t* subset = plan ? hb_subset_plan_execute_or_fail(plan) : nullptr;
        if (subset && newIds) {
            const hb_map_t* map = hb_subset_plan_old_to_new_glyph_mapping(plan);
            for (std::uint32_t g : glyphs)
                if (const hb_codepoint_t id = hb_map_get(map, g); id != HB_MAP_VALUE_INVALID)
                    (*newIds)[g] = id;
        }
        if (subset) {
            hb_blob_t* result = m_outlines == Outlines::TrueType ? hb_face_reference_blob(subset)
                                                                 : hb_face_reference_table(subset, HB_TAG('C', 'F', 'F', ' '));
            unsigned length = 0;
            const char* data = hb_blob_get_data(result, &length);
            if (data && length > 0)
                out = QByteArray(data, static_cast<qsizetype>(length));
            hb_blob_destroy(result);
            hb_face_destroy(subset);
        }
        hb_subset_plan_destroy(plan);
        hb_subset_input_destroy(input);
    }
    hb_face_destroy(face);
    return out;
}

} // namespace tarnvel::engine
