#include "engine/output/pagerenderer.h"

#include "engine/output/drawrules.h"
#include "engine/text/qtfonts.h"

#include <QFontMetricsF>
#include <QPaintDevice>
#include <QPainter>

#include <cmath>

namespace tarnvel::engine {

namespace {

QColor toColor(std::uint32_t argb)
{
    return QColor::fromRgba(argb);
}

} // namespace

PageRenderer::PageRenderer(const PreparedReport& report) : m_report(report) { }

// Fonts and shaped text belong to one device at one scale: a device whose resolution differs
// from the drawing scale (a zoomed preview) gets fonts scaled to match, so that text keeps its
// measured size relative to the page.
void PageRenderer::useDevice(QPainter& painter, double dotsPerMm)
{
    const int dpi = painter.device()->logicalDpiY();
    const double scale = dpi > 0 ? dotsPerMm / (dpi / 25.4) : 1.0;
    if (m_device != painter.device() || std::abs(scale - m_fontScale) > 1e-9) {
        m_fonts.clear();
        m_texts.clear();
        m_device = painter.device();
        m_fontScale = scale;
    }
}

const PageRenderer::DeviceFont& PageRenderer::deviceFont(QPainter& painter, std::uint16_t id)
{
    auto it = m_fonts.find(id);
    if (it != m_fonts.end())
        return it->second;
    DeviceFont df;
    const FontSpec& spec = m_report.fonts.at(id);
    QFont font = qtFont(spec);
    font.setPointSizeF(spec.sizePt * m_fontScale);
    df.font = QFont(font, painter.device());
    df.ascent = QFontMetricsF(df.font, painter.device()).ascent();
    df.raw = QRawFont::fromFont(df.font);
    return m_fonts.emplace(id, df).first->second;
}

const QList<QGlyphRun>& PageRenderer::shaped(QPainter& painter, std::uint32_t stringId, std::uint16_t fontId, const DeviceFont& font)
{
    const std::string& text = m_report.strings[stringId];
    const std::string& key = m_texts.key(fontId, text);
    if (const QList<QGlyphRun>* known = m_texts.find(key))
        return *known;
    const QString string = QString::fromStdString(text);
    return m_texts.add(key, glyphRuns(string, font.font, font.raw, font.ascent, painter.device()));
}

void PageRenderer::usePen(QPainter& painter, const QPen& pen)
{
    if (painter.pen() != pen)
        painter.setPen(pen);
}

// Text takes only the pen's colour; the width and joins of the last stroke stay, so that text
// between framed cells does not switch the stroke back and forth.
void PageRenderer::useTextColor(QPainter& painter, std::uint32_t argb)
{
    const QColor color = toColor(argb);
    if (painter.pen().color() == color && painter.pen().style() != Qt::NoPen)
        return;
    QPen pen = painter.pen();
    pen.setStyle(Qt::SolidLine);
    pen.setColor(color);
    painter.setPen(pen);
}

const QImage& PageRenderer::image(std::uint32_t id)
{
    auto it = m_images.find(id);
    if (it != m_images.end())
        return it->second;
    const auto& bytes = m_report.images.at(id);
    QImage decoded = QImage::fromData(bytes.data(), static_cast<int>(bytes.size()));
    return m_images.emplace(id, std::move(decoded)).first->second;
}

void PageRenderer::render(QPainter& painter, std::size_t pageIndex, double dotsPerMm, double offsetXMm, double offsetYMm)
{
    const PreparedPage& page = m_report.pages.at(pageIndex);
    const auto X = [&](float mm) { return (mm + offsetXMm) * dotsPerMm; };
    const auto Y = [&](float mm) { return (mm + offsetYMm) * dotsPerMm; };
    useDevice(painter, dotsPerMm);
    for (const Primitive& p : page.items) {
        const bool picture = p.kind == Primitive::Kind::Image;
        if ((m_content == Content::PicturesOnly && !picture) || (m_content == Content::AllButPictures && picture))
            continue;
        if (m_skipMarkedBarcodes && p.kind == Primitive::Kind::Rect && p.ref != 0 && p.ref <= m_report.barcodes.size())
            continue;
        switch (p.kind) {
        case Primitive::Kind::Text: {
            const DeviceFont& df = deviceFont(painter, p.font);
            useTextColor(painter, p.color);
            const QList<QGlyphRun>& runs = shaped(painter, p.ref, p.font, df);
            if (p.rotation == 0) {
                const QPointF at(X(p.x), Y(p.y) - df.ascent);
                for (const QGlyphRun& run : runs)
                    painter.drawGlyphRun(at, run);
            } else {
                painter.save();
                painter.translate(X(p.x), Y(p.y));
                painter.rotate(-90.0 * p.rotation);
                for (const QGlyphRun& run : runs)
                    painter.drawGlyphRun(QPointF(0, -df.ascent), run);
                painter.restore();
            }
            break;
        }
        case Primitive::Kind::Line: {
            if (!drawsLine(p))
                break;
            QPen pen(toColor(p.color));
            pen.setWidthF(lineWidthMm(p) * dotsPerMm);
            pen.setCapStyle(Qt::SquareCap); // LineCap::Square
            usePen(painter, pen);
            painter.drawLine(QPointF(X(p.x), Y(p.y)), QPointF(X(p.w), Y(p.h)));
            break;
        }
        case Primitive::Kind::Rect: {
            const QRectF r(X(p.x), Y(p.y), p.w * dotsPerMm, p.h * dotsPerMm);
            if (fillsRect(p))
                painter.fillRect(r, toColor(p.fill));
            if (framesRect(p)) {
                QPen pen(toColor(p.color));
                pen.setWidthF(p.lineWidth * dotsPerMm);
                pen.setJoinStyle(FrameJoin == LineJoin::Miter ? Qt::MiterJoin : Qt::RoundJoin);
                usePen(painter, pen);
                painter.setBrush(Qt::NoBrush);
                painter.drawRect(r);
            }
            break;
        }
        case Primitive::Kind::Image: {
            const QImage& img = image(p.ref);
            if (img.isNull())
                break;
            const BoxMm box = imageBox(p, img.width(), img.height());
            painter.drawImage(QRectF(X(static_cast<float>(box.x)), Y(static_cast<float>(box.y)), box.w * dotsPerMm, box.h * dotsPerMm), img);
            break;
        }
        }
    }
}

} // namespace tarnvel::engine
