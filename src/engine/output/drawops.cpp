#include "engine/output/drawops.h"

#include "engine/output/drawrules.h"
#include "engine/text/fontface.h"
#include "engine/text/qtfonts.h"

#include <QBuffer>
#include <QFont>
#include <QFontMetricsF>
#include <QImage>
#include <QImageReader>

#include <algorithm>
#include <string_view>

namespace tarnvel::engine {

namespace {

// The face of `raw` as it is, with nothing made up, at the same size: `raw` itself unless Qt
// makes a bold or an italic up for it (its weight or style is not the face's own).
QRawFont plainFace(const QRawFont& raw)
{
    const std::shared_ptr<FontFace> face = FontFace::of(raw);
    if (!face || ((raw.weight() >= QFont::DemiBold) == face->bold() && (raw.style() != QFont::StyleNormal) == face->italic()))
        return raw;
    QFont font(raw.familyName());
    font.setStyleName(raw.styleName());
    font.setHintingPreference(QFont::PreferNoHinting);
    font.setPixelSize(std::max(1, static_cast<int>(raw.pixelSize())));
    QRawFont plain = QRawFont::fromFont(font);
    if (!plain.isValid() || plain.familyName() != raw.familyName() || plain.styleName() != raw.styleName())
        return raw;
    plain.setPixelSize(raw.pixelSize());
    return plain;
}

} // namespace

struct DrawListBuilder::TextFont {
    QFont font; // at the reference size
    QRawFont raw;
    std::shared_ptr<FontFace> face; // of raw
    double ascent = 0; // pixels at the reference size
    double sizeMm = 0;
    double mmPerPixel = 0;
    double slant = 0;
    double boldStroke = 0; // mm
    double underlineY = 0; // mm, 0 thickness: none
    double underlineThickness = 0;
};

DrawListBuilder::DrawListBuilder(const PreparedReport& report) : m_report(report) { }

void DrawListBuilder::prepareFonts()
{
    for (std::size_t i = 0; i < m_report.fonts.size(); ++i)
        textFont(static_cast<std::uint16_t>(i));
}

DrawListBuilder::~DrawListBuilder() = default;

const DrawListBuilder::TextFont& DrawListBuilder::textFont(std::uint16_t id)
{
    if (const auto it = m_fonts.find(id); it != m_fonts.end())
        return *it->second;
    const FontSpec& spec = m_report.fonts.at(id);
    auto tf = std::make_unique<TextFont>();
    tf->font = referenceFont(spec);
    tf->raw = QRawFont::fromFont(tf->font);
    face(tf->raw);
    tf->ascent = QFontMetricsF(tf->font).ascent();
    tf->sizeMm = spec.sizePt * 25.4 / 72.0;
    tf->mmPerPixel = tf->sizeMm / ReferencePixels;
    tf->face = FontFace::of(tf->raw);
    const std::shared_ptr<FontFace>& fontFace = tf->face;
    const bool hasBold = fontFace ? fontFace->bold() : tf->raw.weight() >= QFont::DemiBold;
    const bool hasItalic = fontFace ? fontFace->italic() : tf->raw.style() != QFont::StyleNormal;
    const double lineThickness = tf->raw.lineThickness() * tf->mmPerPixel;
    if (spec.bold && !hasBold)
        tf->boldStroke = tf->sizeMm * SyntheticBoldStroke;
    if (spec.italic && !hasItalic)
        tf->slant = SyntheticSlant;
    if (spec.underline) {
        tf->underlineThickness = std::max(lineThickness, 0.01);
        tf->underlineY = tf->raw.underlinePosition() * tf->mmPerPixel;
    }
    return *m_fonts.emplace(id, std::move(tf)).first->second;
}

// The index of a face; one Qt made a bold or an italic up for is drawn from the same face
// without them, so that every backend thickens and slants by the rules here alone.
std::uint16_t DrawListBuilder::face(const QRawFont& raw)
{
    for (std::size_t i = 0; i < m_faces.size(); ++i)
        if (m_faces[i].raw == raw)
            return static_cast<std::uint16_t>(i);
    m_faces.push_back(DrawFace { raw, plainFace(raw) });
    return static_cast<std::uint16_t>(m_faces.size() - 1);
}

std::shared_ptr<const ShapedText> DrawListBuilder::shaped(std::uint32_t stringId, std::uint16_t fontId, const TextFont& tf)
{
    const std::string& text = m_report.strings.at(stringId);
    const std::string& key = m_texts.key(fontId, text);
    if (const std::shared_ptr<const ShapedText>* known = m_texts.find(key))
        return *known;
    const QString string = QString::fromStdString(text);
    auto out = std::make_shared<ShapedText>();
    out->text.assign(reinterpret_cast<const char16_t*>(string.constData()), static_cast<std::size_t>(string.size()));
    out->serial = ++m_serial;
    QRawFont last;
    double end = 0;
    const std::vector<OrderedGlyph> glyphs = orderedGlyphs(string, tf.font, tf.raw, tf.face.get(), tf.ascent);
    for (std::size_t i = 0; i < glyphs.size(); ++i) {
        const OrderedGlyph& g = glyphs[i];
        if (out->runs.empty() || last != g.font) {
            out->runs.push_back(GlyphRun { face(g.font), {}, {}, {} });
            last = g.font;
            end = 0;
            // Room for the rest of the text: most texts are one run.
            GlyphRun& run = out->runs.back();
            run.glyphs.reserve(glyphs.size() - i);
            run.at.reserve(glyphs.size() - i);
            run.chars.reserve(glyphs.size() - i);
        }
        GlyphRun& run = out->runs.back();
        run.glyphs.push_back(g.glyph);
        run.at.emplace_back(g.position.x() * tf.mmPerPixel, (g.position.y() - tf.ascent) * tf.mmPerPixel);
        run.chars.push_back(CharSpan { static_cast<std::uint32_t>(g.from), static_cast<std::uint32_t>(g.length) });
        end = std::max(end, (g.position.x() + g.advance) * tf.mmPerPixel);
    }
    if (!out->runs.empty()) {
        out->startMm = out->runs.front().at.front().x();
        out->endMm = end;
    }
    return m_texts.add(key, std::move(out));
}

const DrawListBuilder::Picture& DrawListBuilder::picture(std::uint32_t id)
{
    if (const auto it = m_pictures.find(id); it != m_pictures.end())
        return it->second;
    const auto& bytes = m_report.images.at(id);
    // The same picture in many records is one picture: drawn from one decoding, embedded once.
    const std::size_t hash = std::hash<std::string_view> {}(
        std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    for (auto [it, end] = m_picturesByContent.equal_range(hash); it != end; ++it)
        if (m_report.images.at(it->second) == bytes)
            return m_pictures.emplace(id, m_pictures.at(it->second)).first->second;
    m_picturesByContent.emplace(hash, id);
    Picture entry;
    entry.id = id;
    const QByteArray data = QByteArray::fromRawData(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size()));
    QBuffer buffer;
    buffer.setData(data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    QSize size = reader.canRead() ? reader.size() : QSize();
    if (!size.isValid() && reader.canRead())
        size = QImage::fromData(data).size(); // a format that tells its size only decoded
    if (size.isValid() && !size.isEmpty()) {
        entry.width = size.width();
        entry.height = size.height();
    }
    return m_pictures.emplace(id, entry).first->second;
}

void DrawListBuilder::addText(const Primitive& p, double x, double y, DrawList& out)
{
    if ((p.color >> 24) == 0)
        return;
    const TextFont& tf = textFont(p.font);
    std::shared_ptr<const ShapedText> text = shaped(p.ref, p.font, tf);
    if (text->runs.empty())
        return;
    DrawOp& op = out.ops.emplace_back();
    op.kind = DrawKind::Glyphs;
    op.quarterTurns = static_cast<std::uint8_t>(p.rotation % 4);
    op.join = SyntheticBoldJoin;
    op.color = p.color;
    op.x = x;
    op.y = y;
    op.width = tf.boldStroke;
    op.sizeMm = tf.sizeMm;
    op.slant = tf.slant;
    op.underlineY = tf.underlineY;
    op.underlineThickness = tf.underlineThickness;
    op.text = std::move(text);
}

void DrawListBuilder::build(std::size_t index, double offsetXMm, double offsetYMm, DrawList& out)
{
    const PreparedPage& page = m_report.pages.at(index);
    out.widthMm = page.widthMm;
    out.heightMm = page.heightMm;
    out.ops.clear();
    out.ops.reserve(page.items.size());
    for (const Primitive& p : page.items) {
        const double x = p.x + offsetXMm;
        const double y = p.y + offsetYMm;
        switch (p.kind) {
        case Primitive::Kind::Text:
            addText(p, x, y, out);
            break;
        case Primitive::Kind::Line:
            if (drawsLine(p)) {
                DrawOp& op = out.ops.emplace_back();
                op.kind = DrawKind::StrokeLine;
                op.cap = LineCap::Square;
                op.color = p.color;
                op.x = x;
                op.y = y;
                op.w = p.w + offsetXMm;
                op.h = p.h + offsetYMm;
                op.width = lineWidthMm(p);
            }
            break;
        case Primitive::Kind::Rect:
            if (fillsRect(p)) {
                DrawOp& op = out.ops.emplace_back();
                op.kind = DrawKind::FillRect;
                op.color = p.fill;
                op.ref = p.ref;
                op.x = x;
                op.y = y;
                op.w = p.w;
                op.h = p.h;
                // A bar on whole dots is drawn a quarter dot inside either edge, so that it
                // covers exactly its dots both where a dot is painted once any part of it is
                // covered (Ghostscript, behind most CUPS drivers) and where its centre must be
                // (Poppler, Qt): on the edge itself the first rule paints the dots on either side
                // and every bar comes out two dots too wide.
                if (p.onDots && m_report.dotsPerMm > 0 && p.w * m_report.dotsPerMm > 0.75) {
                    const double quarter = 0.25 / m_report.dotsPerMm;
                    op.x += quarter;
                    op.w -= 2 * quarter;
                }
            }
            if (framesRect(p)) {
                DrawOp& op = out.ops.emplace_back();
                op.kind = DrawKind::StrokeFrame;
                op.join = FrameJoin;
                op.color = p.color;
                op.ref = p.ref;
                op.x = x;
                op.y = y;
                op.w = p.w;
                op.h = p.h;
                op.width = p.lineWidth;
            }
            break;
        case Primitive::Kind::Image: {
            const Picture& pic = picture(p.ref);
            if (pic.width <= 0)
                break;
            const BoxMm box = imageBox(p, pic.width, pic.height);
            DrawOp& op = out.ops.emplace_back();
            op.kind = DrawKind::Image;
            op.ref = pic.id;
            op.x = box.x + offsetXMm;
            op.y = box.y + offsetYMm;
            op.w = box.w;
            op.h = box.h;
            break;
        }
        }
    }
}

} // namespace tarnvel::engine
