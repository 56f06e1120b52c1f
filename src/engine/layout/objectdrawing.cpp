/*
 * Lays out one report object as a one-page report starting at (0, 0), and answers measuring
 * questions about texts and fonts. Each draw makes a short-lived Builder that picks a path by the
 * object's kind; primitives go into the page's items, while the strings, fonts and images they
 * index go into the report. The measurer, breaker and font list live in Impl and outlast the call.
 * Measuring needs the font's number from Impl, since the breaker's caches are keyed by it.
 */
#include "engine/layout/objectdrawing.h"

#include "engine/layout/bandplacer.h"
#include "engine/layout/barcode.h"
#include "engine/layout/compiledreport.h"
#include "engine/layout/primitives.h"
#include "engine/model/symbologies.h"
#include "engine/text/qtfonts.h"
#include "engine/text/textbreaker.h"

#include <algorithm>

namespace tarnvel::engine {

namespace {

// Serves a single draw: it refers to the caller's report and breaker, so both must outlive it, and
// it counts on that report having no fonts or images yet.
class Builder {
public:
    Builder(const ReportObject& o, PreparedReport& out, TextBreaker& breaker, int font)
        : m_o(o)
        , m_out(out)
        , m_breaker(breaker)
        , m_font(font)
        , m_textColor(parseColor(o.textColor))
        , m_frameColor(parseColor(o.frame.color))
    {
        // The object's font is the report's only one, so index 0, a primitive's default, is right
        // for it. m_font is another number, the breaker's cache key: the third distinct font drawn
        // has m_font 2 but still index 0 here.
        m_out.fonts.push_back(o.font);
    }

    void build(const Report& report, std::vector<Primitive>& items)
    {
        switch (m_o.kind) {
        case ObjectKind::Text:
            text(m_o.text, items);
            break;
        case ObjectKind::Line:
            if (m_frameColor)
                items.push_back(linePrimitive(0, 0, m_o.width, m_o.height, m_o.frame.widthMm, m_frameColor));
            break;
        case ObjectKind::Rect:
            items.push_back(rectPrimitive(0, 0, m_o.width, m_o.height, parseColor(m_o.fill), m_frameColor, m_o.frame.widthMm));
            break;
        case ObjectKind::Barcode:
            barcode(items);
            break;
        case ObjectKind::Image:
            image(report, items);
            break;
        case ObjectKind::Gradient:
            appendGradient(items, 0, 0, m_o.width, m_o.height, parseColor(m_o.startColor), parseColor(m_o.endColor),
                m_o.direction);
            items.push_back(rectPrimitive(0, 0, m_o.width, m_o.height, 0, m_frameColor, m_o.frame.widthMm));
            break;
        }
    }

private:
    void frame(std::vector<Primitive>& out)
    {
        appendFrame(out, m_o.frame, m_frameColor, 0, 0, m_o.width, m_o.height);
    }

    // The literal template text, placed as printing places a text.
    void text(const std::string& text, std::vector<Primitive>& out)
    {
        // A colour of 0 means no fill. The fill goes first because later items paint over earlier
        // ones.
        if (const std::uint32_t fill = parseColor(m_o.fill))
            out.push_back(rectPrimitive(0, 0, m_o.width, m_o.height, fill, 0, 0));
        if (!text.empty() && m_textColor)
            appendTextLines(out, m_out, m_breaker, m_o, TextStyle { m_o.font, m_font, 0, m_textColor }, text, 0, 0,
                m_o.width, m_o.height);
        frame(out);
    }

    void barcode(std::vector<Primitive>& out)
    {
        std::string data = m_o.text;
        if (data.empty() || data.find('[') != std::string::npos)
            data = symbologyInfo(m_o.symbology).sample;
        Result<BarcodeShape> shape = encodeBarcode(m_o.symbology, data);
        if (!shape || shape->width <= 0 || shape->height <= 0) {
            text(data, out);
            return;
        }
        const FontMetricsMm metrics = m_breaker.metrics(m_o.font, m_font);
        const double textHeight = m_o.showText ? metrics.lineHeight : 0;
        // The caption takes its line from the bottom: a 15 mm object with a 4 mm line leaves 11 mm
        // for the bars. An object lower than the line leaves 0, not a negative height.
        const double barsHeight = std::max(0.0, m_o.height - textHeight);
        const BarcodeFit fit = fitBarcode(*shape, 0, 0, m_o.width, barsHeight);
        for (const BarcodeShape::Bar& bar : shape->bars)
            out.push_back(rectPrimitive(fit.left + bar.x * fit.sx, fit.top + bar.y * fit.sy, bar.width * fit.sx,
                bar.height * fit.sy, m_textColor, 0, 0));
        if (m_o.showText) {
            const double width = m_breaker.width(shape->text, m_o.font, m_font);
            Primitive p;
            p.kind = Primitive::Kind::Text;
            p.color = m_textColor;
            p.ref = m_out.intern(shape->text);
            p.x = static_cast<float>((m_o.width - width) / 2);
            p.y = static_cast<float>(barsHeight + metrics.ascent);
            p.w = static_cast<float>(width);
            out.push_back(p);
        }
    }

    void image(const Report& report, std::vector<Primitive>& out)
    {
        const EmbeddedImage* embedded = nullptr;
        // The search runs to the end, so of images with the same id the last one counts. An object
        // with no image id matches nothing, even an embedded image whose id is empty.
        for (const EmbeddedImage& img : report.images)
            if (!m_o.image.empty() && img.id == m_o.image)
                embedded = &img;
        if (embedded && !embedded->data.empty()) {
            m_out.images.push_back(embedded->data);
            Primitive p;
            p.kind = Primitive::Kind::Image;
            p.ref = 0;
            p.keepAspect = m_o.keepAspect;
            p.w = static_cast<float>(m_o.width);
            p.h = static_cast<float>(m_o.height);
            out.push_back(p);
            frame(out);
            return;
        }
        // An image from a field (or a missing one): a placeholder naming its source.
        out.push_back(rectPrimitive(0, 0, m_o.width, m_o.height, 0xFFEEEEEE, 0xFF999999, 0.1));
        const std::string label = m_o.imageField.empty() ? std::string("图片") : "[" + m_o.imageField + "]";
        text(label, out);
    }

    ReportObject m_o;
    PreparedReport& m_out;
    TextBreaker& m_breaker;
    int m_font;
    std::uint32_t m_textColor;
    std::uint32_t m_frameColor;
};

} // namespace

// The breaker is built on the measurer, so the measurer must stay declared before it.
struct ObjectDrawing::Impl {
    QtMeasurer measurer;
    TextBreaker breaker { measurer };
    // The breaker's caches are keyed by a font number: the distinct fonts drawn so far.
    std::vector<FontSpec> fonts;

    // The number is the font's position in the list, so entries may only be appended: removing or
    // reordering them would tie cached measures to the wrong font.
    int fontId(const FontSpec& font)
    {
        auto it = std::find(fonts.begin(), fonts.end(), font);
        if (it == fonts.end())
            it = fonts.insert(fonts.end(), font);
        return static_cast<int>(it - fonts.begin());
    }
};

ObjectDrawing::ObjectDrawing() : m(std::make_unique<Impl>()) { }
ObjectDrawing::~ObjectDrawing() = default;

PreparedReport ObjectDrawing::draw(const ReportObject& object, const Report& report)
{
    PreparedReport out;
    PreparedPage page;
    page.widthMm = object.width;
    page.heightMm = object.height;
    Builder(object, out, m->breaker, m->fontId(object.font)).build(report, page.items);
    out.pages.push_back(std::move(page));
    return out;
}

bool ObjectDrawing::textOverflows(const ReportObject& o)
{
    if (o.kind != ObjectKind::Text || o.text.empty() || o.text.find('[') != std::string::npos)
        return false;
    const int font = m->fontId(o.font);
    // The same measures as the engine's text placing: padding, the line length in the text's
    // direction, a first line always shown and every further one only when it fits.
    const bool across = (o.rotation / 90) % 2 == 1;
    const double lineLength = across ? o.height : o.width;
    const double stackHeight = across ? o.width : o.height;
    const double room = lineLength - 2 * TextPaddingX;
    const auto& lines = m->breaker.lines(o.text, o.font, font, room, o.wordWrap);
    // The 0.01 mm here and in the height test absorbs rounding, so a line that just fills the room
    // does not count as cut.
    for (const BrokenLine& line : lines)
        if (line.width > room + 0.01)
            return true;
    if (o.canGrow || lines.size() < 2)
        return false;
    const double lineHeight = m->breaker.metrics(o.font, font).lineHeight;
    const double block = static_cast<double>(lines.size()) * lineHeight;
    double top = TextPaddingY;
    // Middle spreads an excess over both ends: three 4 mm lines in a 10 mm stack start at -1 and
    // end at 11, past 10.01, so the text counts as cut.
    if (o.vAlign == VAlign::Middle)
        top = (stackHeight - block) / 2;
    else if (o.vAlign == VAlign::Bottom)
        top = stackHeight - TextPaddingY - block;
    return top + block > stackHeight + 0.01;
}

double ObjectDrawing::digitWidthMm(const FontSpec& font)
{
    return m->breaker.width("0", font, m->fontId(font));
}

double ObjectDrawing::lineBoxHeightMm(const FontSpec& font)
{
    return m->breaker.metrics(font, m->fontId(font)).lineHeight + 2 * TextPaddingY;
}

} // namespace tarnvel::engine
