#include "engine/text/qtfonts.h"

#include "engine/text/fontface.h"

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QTextBoundaryFinder>
#include <QTextLayout>

#include <algorithm>

#include <cmath>
#include <limits>

#include <mutex>

namespace tarnvel::engine {

namespace {

const char* const CjkFallbacks[] = { "WenQuanYi Zen Hei", "Noto Sans CJK SC", "Noto Serif CJK SC", "Droid Sans Fallback" };

bool printsAsIs(char16_t c)
{
    if (c < 0x20)
        return false;
    if (c < 0x300)
        return c < 0x7F || c >= 0xA0;
    if (c >= 0x2000 && c < 0x2BFF)
        return !(c >= 0x200B && c <= 0x200F) && !(c >= 0x2028 && c <= 0x202E) && !(c >= 0x2060 && c <= 0x206F)
            && !(c >= 0x20D0 && c <= 0x20FF);
    if (c >= 0x3000 && c < 0xA000)
        return !(c >= 0x302A && c <= 0x302F) && c != 0x3099 && c != 0x309A;
    if (c >= 0xAC00 && c < 0xD7A4)
        return true;
    return (c >= 0xF900 && c < 0xFB00) || (c >= 0xFF01 && c < 0xFFEF);
}

// Appends the key of a face: its family, bold and italic.
void appendFaceKey(std::string& out, const FontSpec& font)
{
    out.append(font.family);
    out.append(font.bold ? "|b" : "|");
    if (font.italic)
        out += 'i';
}

// Lays `layout` out as one unbroken line from the top-left corner, as the layout measured it.
void layOutLine(QTextLayout& layout)
{
    layout.setCacheEnabled(true); // keeps the shaping of the layout for its glyph runs
    layout.beginLayout();
    QTextLine line = layout.createLine();
    if (line.isValid()) {
        line.setLeadingIncluded(true);
        line.setLineWidth(std::numeric_limits<int>::max() / 256.0);
        line.setPosition(QPointF(0, 0));
    }
    layout.endLayout();
}

} // namespace

QString resolvedFamily(const std::string& family)
{
    static std::mutex mutex;
    static std::unordered_map<std::string, QString> resolved;
    std::lock_guard lock(mutex);
    auto it = resolved.find(family);
    if (it != resolved.end())
        return it->second;
    const QString wanted = QString::fromStdString(family);
    QString result;
    if (!wanted.isEmpty() && QFontDatabase::hasFamily(wanted)) {
        result = wanted;
    } else {
        for (const char* fallback : CjkFallbacks)
            if (QFontDatabase::hasFamily(QString::fromLatin1(fallback))) {
                result = QString::fromLatin1(fallback);
                break;
            }
    }
    return resolved.emplace(family, result).first->second;
}

bool unshapedGlyphs(const QString& text, const QRawFont& raw, QList<quint32>& glyphs)
{
    if (!raw.isValid() || text.isEmpty())
        return false;
    for (QChar c : text)
        if (!printsAsIs(c.unicode()))
            return false;
    glyphs = raw.glyphIndexesForString(text);
    return glyphs.size() == text.size() && !glyphs.contains(0u);
}

QList<QPointF> glyphAdvances(const QRawFont& raw, const QList<quint32>& glyphs)
{
    // Kerning pairs are left to Qt, whose rounding of them is its own; the fonts that carry them
    // are Latin fonts of a few hundred glyphs. So are fonts Qt does not scale through FreeType.
    return glyphAdvances(raw, FontFace::of(raw).get(), glyphs);
}

QList<QPointF> glyphAdvances(const QRawFont& raw, const FontFace* face, const QList<quint32>& glyphs)
{
    if (!face || face->hasKerning() || face->outlines() == FontFace::Outlines::None || !scaledByFreeType(raw))
        return raw.advancesForGlyphIndexes(glyphs, QRawFont::KernedAdvances);
    // FreeType's unhinted advance, TrueType and CFF alike: the scale is the size in 1/64 pixel
    // over the em in 16.16 fixed point, rounded; an advance is the design advance times the
    // scale, rounded to 16.16 pixels, which Qt cuts off to 1/64 pixel.
    const std::int64_t size = std::llround(raw.pixelSize() * 64);
    const std::int64_t em = face->unitsPerEm();
    const std::int64_t scale = (size * 65536 + em / 2) / em;
    QList<QPointF> advances;
    advances.reserve(glyphs.size());
    for (quint32 glyph : glyphs) {
        const std::int64_t linear = (face->advance(glyph) * scale + 32) / 64;
        advances.append(QPointF(static_cast<double>(linear >> 10) / 64, 0));
    }
    return advances;
}

std::vector<OrderedGlyph> orderedGlyphs(const QString& text, const QFont& font, const QRawFont& raw, const FontFace* rawFace,
    double ascent)
{
    std::vector<OrderedGlyph> out;
    QList<quint32> glyphs;
    if (unshapedGlyphs(text, raw, glyphs)) {
        const QList<QPointF> advances = glyphAdvances(raw, rawFace, glyphs);
        out.reserve(static_cast<std::size_t>(glyphs.size()));
        double x = 0;
        for (qsizetype i = 0; i < glyphs.size(); ++i) {
            out.push_back(OrderedGlyph { raw, glyphs[i], QPointF(x, ascent), advances[i].x(), i, 1 });
            x += advances[i].x();
        }
        return out;
    }
    QTextLayout layout(text, font);
    layOutLine(layout);
    // Cluster by cluster in the order of the text: a glyph that several clusters share (a
    // ligature) comes once, standing for all their characters.
    QTextBoundaryFinder clusters(QTextBoundaryFinder::Grapheme, text);
    int from = 0;
    for (int to = static_cast<int>(clusters.toNextBoundary()); to > from && to <= text.size(); to = static_cast<int>(clusters.toNextBoundary())) {
        bool first = true;
        for (const QGlyphRun& run : layout.glyphRuns(from, to - from)) {
            const QList<quint32> indexes = run.glyphIndexes();
            const QList<QPointF> positions = run.positions();
            const QList<QPointF> advances = glyphAdvances(run.rawFont(), indexes);
            for (qsizetype i = 0; i < indexes.size(); ++i) {
                const auto same = [&](const OrderedGlyph& g) {
                    return g.glyph == indexes[i] && g.position == positions[i] && g.font == run.rawFont();
                };
                const auto recent = out.rbegin() + std::min<std::ptrdiff_t>(8, static_cast<std::ptrdiff_t>(out.size()));
                if (const auto known = std::find_if(out.rbegin(), recent, same); known != recent) {
                    if (first && known->length > 0)
                        known->length = to - known->from; // the ligature stands for this cluster too
                    first = false;
                    continue;
                }
                out.push_back(OrderedGlyph { run.rawFont(), indexes[i], positions[i], advances.value(i).x(), from, first ? to - from : 0 });
                first = false;
            }
        }
        from = to;
    }
    return out;
}

QFont qtFont(const FontSpec& spec)
{
    QFont font;
    const QString family = resolvedFamily(spec.family);
    if (!family.isEmpty())
        font.setFamily(family);
    font.setPointSizeF(spec.sizePt);
    font.setBold(spec.bold);
    font.setItalic(spec.italic);
    font.setUnderline(spec.underline);
    font.setHintingPreference(QFont::PreferNoHinting);
    font.setKerning(true);
    return font;
}

QFont referenceFont(const FontSpec& spec)
{
    QFont font = qtFont(spec);
    font.setPixelSize(static_cast<int>(ReferencePixels));
    return font;
}

struct QtMeasurer::Reference {
    QFont font;
    QFontMetricsF metrics;
    QRawFont raw;
    std::shared_ptr<FontFace> face; // of raw
    explicit Reference(const QFont& f) : font(f), metrics(f), raw(QRawFont::fromFont(f)), face(FontFace::of(raw)) { }
};

QtMeasurer::QtMeasurer() = default;
QtMeasurer::~QtMeasurer() = default;

QtMeasurer::Reference& QtMeasurer::reference(const FontSpec& spec)
{
    if (m_lastReference && spec.bold == m_lastBold && spec.italic == m_lastItalic && spec.family == m_lastFamily)
        return *m_lastReference;
    std::string key;
    appendFaceKey(key, spec);
    auto it = m_references.find(key);
    if (it == m_references.end()) {
        FontSpec unit = spec;
        unit.underline = false;
        it = m_references.emplace(key, std::make_unique<Reference>(referenceFont(unit))).first;
    }
    m_lastFamily = spec.family;
    m_lastBold = spec.bold;
    m_lastItalic = spec.italic;
    m_lastReference = it->second.get(); // the map owns it and never lets it go
    return *m_lastReference;
}

double QtMeasurer::width(std::string_view text, const FontSpec& font)
{
    if (text.empty())
        return 0;
    std::string& key = m_widths.key();
    key.clear();
    appendFaceKey(key, font);
    key += '\0';
    key.append(text);
    double perEm = 0;
    if (const double* known = m_widths.find(key)) {
        perEm = *known;
    } else {
        Reference& ref = reference(font);
        const QString string = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
        // A text that needs no shaping is as wide as its glyphs' advances, which the renderer
        // draws it by; only other texts are shaped to be measured.
        if (unshapedGlyphs(string, ref.raw, m_glyphs)) {
            double advance = 0;
            for (const QPointF& a : glyphAdvances(ref.raw, ref.face.get(), m_glyphs))
                advance += a.x();
            perEm = advance / ReferencePixels;
        } else {
            perEm = ref.metrics.horizontalAdvance(string) / ReferencePixels;
        }
        m_widths.add(key, perEm);
    }
    return perEm * font.sizePt * 25.4 / 72.0;
}

FontMetricsMm QtMeasurer::metrics(const FontSpec& font)
{
    Reference& ref = reference(font);
    const double scale = font.sizePt * 25.4 / 72.0 / ReferencePixels;
    return FontMetricsMm { ref.metrics.ascent() * scale, ref.metrics.descent() * scale, ref.metrics.lineSpacing() * scale };
}

} // namespace tarnvel::engine
