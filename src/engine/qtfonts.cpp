/*
 * Maps font specifications to Qt fonts and measures text in millimetres. Each face is measured
 * once at a large reference size, and results are scaled linearly to the wanted point size, so one
 * cached width serves all sizes of a face. The family lookup is shared by the whole process behind
 * a mutex, while a measurer's own caches have no lock.
 */
#include "engine/qtfonts.h"

#include <QFontDatabase>
#include <QFontMetricsF>

#include <mutex>

namespace tarnvel::engine {

namespace {

// Measuring happens at this pixel size and is scaled to the wanted size.
constexpr double ReferencePixels = 200;
constexpr std::size_t MaxCachedWidths = 8192;

const char* const CjkFallbacks[] = { "WenQuanYi Zen Hei", "Noto Sans CJK SC", "Noto Serif CJK SC", "Droid Sans Fallback" };

// Size and underline are left out because they do not change the reference measurement. Bold
// italic Arial gives "Arial|bi", plain gives "Arial|".
std::string faceKey(const FontSpec& font)
{
    return font.family + (font.bold ? "|b" : "|") + (font.italic ? "i" : "");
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
        // The first installed fallback wins. If there is none, the empty result is cached as well
        // and qtFont keeps Qt's default family.
        for (const char* fallback : CjkFallbacks)
            if (QFontDatabase::hasFamily(QString::fromLatin1(fallback))) {
                result = QString::fromLatin1(fallback);
                break;
            }
    }
    return resolved.emplace(family, result).first->second;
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
    // Hinting would round advances to whole pixels at each size, and widths scaled from the
    // reference size would no longer match.
    font.setHintingPreference(QFont::PreferNoHinting);
    font.setKerning(true);
    return font;
}

struct QtMeasurer::Reference {
    QFont font;
    QFontMetricsF metrics;
    explicit Reference(const QFont& f) : font(f), metrics(f) { }
};

QtMeasurer::QtMeasurer() = default;
QtMeasurer::~QtMeasurer() = default;

QtMeasurer::Reference& QtMeasurer::reference(const FontSpec& spec)
{
    const std::string key = faceKey(spec);
    auto it = m_references.find(key);
    if (it != m_references.end())
        return *it->second;
    FontSpec unit = spec;
    unit.underline = false;
    QFont font = qtFont(unit);
    // Replaces the point size set by qtFont, so the measurement does not depend on the screen's
    // resolution.
    font.setPixelSize(static_cast<int>(ReferencePixels));
    return *m_references.emplace(key, std::make_unique<Reference>(font)).first->second;
}

double QtMeasurer::width(std::string_view text, const FontSpec& font)
{
    if (text.empty())
        return 0;
    m_key = faceKey(font);
    // The zero byte separates face from text; without it, plain "Arial|" with text "bx" would
    // share a key with bold "Arial|b" and text "x".
    m_key += '\0';
    m_key.append(text);
    auto it = m_widths.find(m_key);
    double perEm = 0;
    if (it != m_widths.end()) {
        perEm = it->second;
    } else {
        Reference& ref = reference(font);
        perEm = ref.metrics.horizontalAdvance(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()))) / ReferencePixels;
        // The service runs for weeks and every job brings new document numbers and names:
        // start the cache afresh rather than let it grow without end.
        if (m_widths.size() >= MaxCachedWidths)
            m_widths.clear();
        m_widths.emplace(m_key, perEm);
    }
    // An advance of 100 reference pixels is 0.5 em, which at 12 pt gives 0.5 * 12 * 25.4 / 72,
    // about 2.12 mm.
    return perEm * font.sizePt * 25.4 / 72.0;
}

FontMetricsMm QtMeasurer::metrics(const FontSpec& font)
{
    Reference& ref = reference(font);
    // Millimetres per reference pixel: at 12 pt about 0.0212, so an ascent of 180 pixels becomes
    // 3.81 mm.
    const double scale = font.sizePt * 25.4 / 72.0 / ReferencePixels;
    return FontMetricsMm { ref.metrics.ascent() * scale, ref.metrics.descent() * scale, ref.metrics.lineSpacing() * scale };
}

} // namespace tarnvel::engine
