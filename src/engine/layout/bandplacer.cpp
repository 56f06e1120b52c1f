/*
 * Sizes one band for the current record and then turns its objects into primitives at a given
 * position. prepare evaluates conditions, texts, styles and heights into vectors indexed by
 * object, and place reads those vectors, so it must follow a prepare of the same band with
 * measureOnly false. Text goes through the line breaker and is interned in the output report,
 * which also collects images and barcode marks; the primitives refer to these by number.
 * appendTextLines takes all it needs as arguments, so text can be laid out without a band.
 */
#include "engine/layout/bandplacer.h"

#include "engine/layout/barcode.h"
#include "engine/layout/primitives.h"
#include "engine/model/objectkinds.h"
#include "engine/model/symbologies.h"

#include <algorithm>
#include <cmath>

namespace tarnvel::engine {

namespace {

bool isTextual(const ReportObject& o) { return objectKindInfo(o.kind).holdsText; }
// Rotated text keeps its designed height, because textHeight counts lines stacked downwards across
// the object's own width.
bool sizesToText(const ReportObject& o) { return o.kind == ObjectKind::Text && (o.canGrow || o.canShrink) && o.rotation == 0; }

} // namespace

BandPlacer::BandPlacer(const CompiledReport& report, PreparedReport& out, TextBreaker& breaker, LayoutContext& context)
    : m_report(report)
    , m_out(out)
    , m_breaker(breaker)
    , m_context(context)
{
}

double BandPlacer::textHeight(const CompiledObject& object, const std::string& text)
{
    const ReportObject& o = *object.model;
    const FontSpec& font = m_report.fonts[static_cast<std::size_t>(object.font)];
    // An empty text needs no padding either, so an object that can shrink closes up completely.
    if (text.empty())
        return 0;
    // The same width as appendTextLines uses for unrotated text, so the lines counted here are the
    // lines printed there.
    const auto& lines = m_breaker.lines(text, font, object.font, o.width - 2 * TextPaddingX, o.wordWrap);
    return static_cast<double>(lines.size()) * m_breaker.metrics(font, object.font).lineHeight + 2 * TextPaddingY;
}

double BandPlacer::prepare(int band, bool measureOnly)
{
    m_band = band;
    const CompiledBand& b = m_report.bands[static_cast<std::size_t>(band)];
    const Band& model = *b.model;
    const std::size_t n = b.objects.size();
    // Old texts and heights may survive the resize. The loop below overwrites each entry of a band
    // that is shown, and place leaves a hidden band before reading them.
    m_texts.resize(n);
    m_objectHeights.resize(n);
    m_objectShown.assign(n, 1);
    m_styled.assign(n, 0);
    m_shown = !b.printWhen || toBool(evaluate(*b.printWhen, m_context));
    if (!m_shown) {
        m_height = 0;
        return 0;
    }
    double maxBottom = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const CompiledObject& object = b.objects[i];
        const ReportObject& o = *object.model;
        // A hidden object does not count towards maxBottom, so a band that can shrink closes the
        // space it would have taken.
        if (object.printWhen && !toBool(evaluate(*object.printWhen, m_context))) {
            m_objectShown[i] = 0;
            m_texts[i].clear();
            m_objectHeights[i] = 0;
            continue;
        }
        // Heights come from object.font whether or not the style applies, so a measuring pass can
        // skip the style condition.
        if (object.styleWhen && !measureOnly)
            m_styled[i] = toBool(evaluate(*object.styleWhen, m_context)) ? 1 : 0;
        double h = o.height;
        const bool sized = sizesToText(o);
        // A measuring pass evaluates a text only where the height depends on it; the other texts
        // are left empty, which is why place needs a full prepare.
        if (isTextual(o) && (!measureOnly || (sized && b.needsMeasuring)))
            m_texts[i] = evaluateText(object.text, m_context, o.format);
        else
            m_texts[i].clear();
        if (sized && (!measureOnly || b.needsMeasuring)) {
            const double need = textHeight(object, m_texts[i]);
            // With both flags the height becomes exactly what the text needs: a designed height of
            // 10 becomes 14 for a need of 14, and 6 for a need of 6.
            if (o.canGrow)
                h = std::max(h, need);
            if (o.canShrink)
                h = std::min(h, need);
        }
        m_objectHeights[i] = h;
        maxBottom = std::max(maxBottom, o.y + h);
    }
    m_height = model.height;
    // The band follows the same pattern against its lowest object bottom. If it can shrink and all
    // its objects are hidden, its height becomes 0.
    if (model.canGrow)
        m_height = std::max(m_height, maxBottom);
    if (model.canShrink)
        m_height = std::min(m_height, maxBottom);
    return m_height;
}

void BandPlacer::place(double x, double y, std::vector<Primitive>& out)
{
    const CompiledBand& b = m_report.bands[static_cast<std::size_t>(m_band)];
    if (!m_shown)
        return;
    for (std::size_t i = 0; i < b.objects.size(); ++i) {
        if (!m_objectShown[i])
            continue;
        const CompiledObject& object = b.objects[i];
        const ReportObject& o = *object.model;
        const double ox = x + o.x;
        const double oy = y + o.y;
        switch (o.kind) {
        case ObjectKind::Text:
            placeText(object, m_texts[i], ox, oy, m_objectHeights[i], out, m_styled[i] != 0);
            break;
        // Drawn from one corner of the object to the opposite one, so a height of 0 gives a
        // horizontal line. Color 0 draws none.
        case ObjectKind::Line:
            if (object.frameColor)
                out.push_back(linePrimitive(ox, oy, ox + o.width, oy + o.height, o.frame.widthMm, object.frameColor));
            break;
        case ObjectKind::Rect:
            out.push_back(rectPrimitive(ox, oy, o.width, o.height, object.fill, object.frameColor, o.frame.widthMm));
            break;
        case ObjectKind::Barcode:
            placeBarcode(object, m_texts[i], ox, oy, out);
            break;
        case ObjectKind::Image:
            placeImage(object, ox, oy, out);
            break;
        case ObjectKind::Gradient:
            appendGradient(out, ox, oy, o.width, o.height, object.startColor, object.endColor, o.direction);
            // The outline follows the gradient in the list, with no fill of its own that could
            // cover it.
            out.push_back(rectPrimitive(ox, oy, o.width, o.height, 0, object.frameColor, o.frame.widthMm));
            break;
        }
    }
}

void BandPlacer::placeFrame(const CompiledObject& object, double x, double y, double w, double h, std::vector<Primitive>& out)
{
    appendFrame(out, object.model->frame, object.frameColor, x, y, w, h);
}

void BandPlacer::placeText(const CompiledObject& object, const std::string& text, double x, double y, double h,
    std::vector<Primitive>& out, bool styled)
{
    const ReportObject& o = *object.model;
    // A style color of 0 means the style sets none, and the object's own color stays. The font has
    // no such fallback: styleFont is used as it is.
    const std::uint32_t fill = styled && object.styleFill ? object.styleFill : object.fill;
    const std::uint32_t color = styled && object.styleTextColor ? object.styleTextColor : object.textColor;
    const int font = styled ? object.styleFont : object.font;
    // The fill, the text and the frame are added in this order, and the fill and frame use the
    // prepared height, so they follow text that has grown.
    if (fill)
        out.push_back(rectPrimitive(x, y, o.width, h, fill, 0, 0));
    if (!text.empty() && color) {
        const TextStyle style { m_report.fonts[static_cast<std::size_t>(font)], font, static_cast<std::uint16_t>(font), color };
        appendTextLines(out, m_out, m_breaker, o, style, text, x, y, o.width, h);
    }
    placeFrame(object, x, y, o.width, h, out);
}

void appendTextLines(std::vector<Primitive>& out, PreparedReport& strings, TextBreaker& breaker,
    const ReportObject& o, const TextStyle& style, const std::string& text, double x, double y, double w, double h)
{
    // Whole quarter turns from 0 to 3; a rotation of 450 counts as 90.
    const int quarter = (o.rotation / 90) % 4;
    const bool across = quarter % 2 == 1;
    // Line length and stack height in the text's own direction.
    const double lineLength = across ? h : w;
    const double stackHeight = across ? w : h;
    const auto& lines = breaker.lines(text, style.font, style.breakerFont, lineLength - 2 * TextPaddingX, o.wordWrap);
    const FontMetricsMm metrics = breaker.metrics(style.font, style.breakerFont);
    const double block = static_cast<double>(lines.size()) * metrics.lineHeight;
    // Top and bottom alignment keep the padding, while the middle splits what the block leaves: a
    // stack of 20 with a block of 10 starts at 5.
    double top = TextPaddingY;
    if (o.vAlign == VAlign::Middle)
        top = (stackHeight - block) / 2;
    else if (o.vAlign == VAlign::Bottom)
        top = stackHeight - TextPaddingY - block;
    for (std::size_t k = 0; k < lines.size(); ++k) {
        // The cut below spares the first line, even one taller than the frame, and its 0.01
        // absorbs rounding. With a top of 1, lines of 4 and a stack of 10, the lines end at 5, 9
        // and 13, so two are printed.
        const double v = top + static_cast<double>(k) * metrics.lineHeight;
        // Lines that do not fit the frame are cut, as on a pre-printed form; can-grow objects
        // have been sized to hold them all.
        if (k > 0 && v + metrics.lineHeight > stackHeight + 0.01)
            break;
        const BrokenLine& ln = lines[k];
        // A blank line adds no primitive but keeps its space, since v is worked out from k.
        if (ln.text.empty())
            continue;
        // u runs along the line and v down the stack, both in the text's own direction; the switch
        // below turns them into page positions.
        double u = TextPaddingX;
        if (o.hAlign == HAlign::Center)
            u = (lineLength - ln.width) / 2;
        else if (o.hAlign == HAlign::Right)
            u = lineLength - TextPaddingX - ln.width;
        // Text is positioned by its baseline, hence the ascent.
        const double vb = v + metrics.ascent;
        double px = x + u;
        double py = y + vb;
        // At 1 the text starts from the bottom edge and reads upwards, with lines stacking to the
        // right. At 2 it is upside down from the right edge. At 3 it starts from the top and reads
        // downwards, with lines stacking to the left.
        switch (quarter) {
        case 1:
            px = x + vb;
            py = y + h - u;
            break;
        case 2:
            px = x + w - u;
            py = y + h - vb;
            break;
        case 3:
            px = x + w - vb;
            py = y + u;
            break;
        default:
            break;
        }
        Primitive p;
        p.kind = Primitive::Kind::Text;
        p.rotation = static_cast<std::uint8_t>(quarter);
        p.font = style.outputFont;
        p.color = style.color;
        p.ref = strings.intern(ln.text);
        p.x = static_cast<float>(px);
        p.y = static_cast<float>(py);
        p.w = static_cast<float>(ln.width);
        out.push_back(p);
    }
}


void BandPlacer::placeBarcode(const CompiledObject& object, const std::string& data, double x, double y,
    std::vector<Primitive>& out)
{
    const ReportObject& o = *object.model;
    if (data.empty())
        return;
    Result<BarcodeShape> shape = encodeBarcode(o.symbology, data);
    if (!shape || shape->width <= 0 || shape->height <= 0) {
        // Data the symbology cannot carry: print it as text, so the label shows what is wrong
        // instead of a blank space.
        placeText(object, data, x, y, o.height, out);
        return;
    }
    const FontSpec& font = m_report.fonts[static_cast<std::size_t>(object.font)];
    const FontMetricsMm metrics = m_breaker.metrics(font, object.font);
    const double textHeight = o.showText ? metrics.lineHeight : 0;
    // A caption line taller than the object leaves no room for bars, not a negative height.
    const double barsHeight = std::max(0.0, o.height - textHeight);
    const BarcodeFit fit = fitBarcode(*shape, x, y, o.width, barsHeight, m_dotsPerMm);
    const double sx = fit.sx;
    const double sy = fit.sy;
    const double left = fit.left;
    const double top = fit.top;
    std::uint32_t mark = 0;
    // Label printers draw the kinds they have themselves (Code 128, QR), from plain ASCII data.
    const bool ascii = std::all_of(data.begin(), data.end(), [](char c) { return c >= 0x20 && c < 0x7f; });
    if (m_dotsPerMm > 0 && ascii && symbologyInfo(o.symbology).native != SymbologyInfo::Native::None) {
        // The module is the narrowest bar with a width above 0, in the shape's own units: bars of
        // 1, 2 and 3 give 1, which sx then scales to the printed size.
        float module = 0;
        for (const BarcodeShape::Bar& bar : shape->bars)
            if (bar.width > 0 && (module == 0 || bar.width < module))
                module = bar.width;
        m_out.barcodes.push_back(BarcodeMark { o.symbology, data, static_cast<float>(left), static_cast<float>(top),
            static_cast<float>(shape->width * sx), static_cast<float>(shape->height * sy), static_cast<float>(module * sx) });
        // Taken after the push, so marks count from 1 and 0 is left to mean that the bars have
        // none.
        mark = static_cast<std::uint32_t>(m_out.barcodes.size());
    }
    // The bars are added even when there is a mark, and each carries its number, which ties the
    // drawn bars to the entry in m_out.barcodes.
    for (const BarcodeShape::Bar& bar : shape->bars) {
        out.push_back(rectPrimitive(left + bar.x * sx, top + bar.y * sy, bar.width * sx, bar.height * sy, object.textColor, 0, 0));
        out.back().ref = mark;
        out.back().onDots = m_dotsPerMm > 0;
    }
    if (o.showText) {
        // The caption is the text the encoder returned, which need not equal data. It is centered
        // in the strip kept free below the bars.
        const double width = m_breaker.width(shape->text, font, object.font);
        Primitive p;
        p.kind = Primitive::Kind::Text;
        p.font = static_cast<std::uint16_t>(object.font);
        p.color = object.textColor;
        p.ref = m_out.intern(shape->text);
        p.x = static_cast<float>(x + (o.width - width) / 2);
        p.y = static_cast<float>(y + barsHeight + metrics.ascent);
        p.w = static_cast<float>(width);
        out.push_back(p);
    }
}

void BandPlacer::placeImage(const CompiledObject& object, double x, double y, std::vector<Primitive>& out)
{
    const ReportObject& o = *object.model;
    const std::vector<std::uint8_t>* bytes = nullptr;
    // An image slot wins over an embedded image, even when the slot has no bytes for this record.
    if (object.imageSlot >= 0)
        bytes = m_context.blob(object.imageSlot);
    else if (object.embeddedImage >= 0)
        bytes = &m_report.model.images[static_cast<std::size_t>(object.embeddedImage)].data;
    // Without bytes nothing is printed, the frame included.
    if (!bytes || bytes->empty())
        return;
    // Images are told apart by the address of their bytes, not by content, so a logo repeated on
    // many pages is stored once. The buffers must stay in place and unchanged while this placer is
    // in use.
    auto it = m_imageIds.find(bytes);
    if (it == m_imageIds.end()) {
        m_out.images.push_back(*bytes);
        it = m_imageIds.emplace(bytes, static_cast<std::uint32_t>(m_out.images.size() - 1)).first;
    }
    Primitive p;
    p.kind = Primitive::Kind::Image;
    // Image numbers count from 0, unlike the barcode marks.
    p.ref = it->second;
    p.keepAspect = o.keepAspect;
    p.x = static_cast<float>(x);
    p.y = static_cast<float>(y);
    p.w = static_cast<float>(o.width);
    p.h = static_cast<float>(o.height);
    out.push_back(p);
    placeFrame(object, x, y, o.width, o.height, out);
}

} // namespace tarnvel::engine
