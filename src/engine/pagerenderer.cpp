/*
 * Walks the draw list that the builder makes for one page and turns each operation into a painter
 * call, scaling millimetres to device dots on the way. Text goes through two caches: raw fonts by
 * face and pixel size, and positioned glyph runs by the text's serial, the second being valid for
 * one resolution only. Decoded pictures are cached by id for the renderer's lifetime. The report
 * is held by reference, so it has to outlive the renderer.
 */
#include "engine/pagerenderer.h"


#include <QPaintDevice>
#include <QPainter>

#include <cmath>

namespace tarnvel::engine {

namespace {

constexpr std::size_t MaxDeviceTexts = 2048;

QColor toColor(std::uint32_t argb)
{
    return QColor::fromRgba(argb);
}

Qt::PenJoinStyle penJoin(LineJoin join)
{
    return join == LineJoin::Miter ? Qt::MiterJoin : Qt::RoundJoin;
}

} // namespace

PageRenderer::PageRenderer(const PreparedReport& report) : m_report(report), m_builder(report) { }

const QRawFont& PageRenderer::deviceFace(std::uint16_t face, double pixels)
{
    const auto key = std::make_pair(face, pixels);
    if (const auto it = m_faces.find(key); it != m_faces.end())
        return it->second;
    // The copy is resized, which leaves the builder's own face untouched; at() throws if the face
    // index is unknown.
    QRawFont raw = m_builder.faces().at(face).plain;
    raw.setPixelSize(pixels);
    return m_faces.emplace(key, std::move(raw)).first->second;
}

PageRenderer::DeviceText& PageRenderer::deviceText(const DrawOp& op, double dotsPerMm)
{
    // The serial alone is the key, so neither size nor resolution is compared here; render()
    // empties the map when the resolution changes.
    if (const auto it = m_texts.find(op.text->serial); it != m_texts.end())
        return it->second;
    // Clearing invalidates every reference returned earlier, so a caller may hold only one
    // DeviceText at a time, as drawGlyphs does.
    if (m_texts.size() >= MaxDeviceTexts)
        m_texts.clear();
    DeviceText out;
    for (const GlyphRun& source : op.text->runs) {
        QList<quint32> glyphs(source.glyphs.begin(), source.glyphs.end());
        QList<QPointF> positions;
        positions.reserve(glyphs.size());
        for (std::size_t i = 0; i < source.glyphs.size(); ++i)
            positions.append(QPointF(source.x[i] * dotsPerMm, source.y[i] * dotsPerMm));
        QGlyphRun run;
        // The pixel size follows the device: a 4 mm text at 8 dots per mm is set at 32 pixels.
        run.setRawFont(deviceFace(source.face, op.sizeMm * dotsPerMm));
        run.setGlyphIndexes(glyphs);
        run.setPositions(positions);
        out.runs.append(run);
    }
    return m_texts.emplace(op.text->serial, std::move(out)).first->second;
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
    // A pen of the right colour but with style NoPen still has to be replaced, or a later stroke
    // with it would draw nothing.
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
    // Bytes that cannot be decoded give a null image, which is cached too, so the decoding is not
    // tried again on each page.
    QImage decoded = QImage::fromData(bytes.data(), static_cast<int>(bytes.size()));
    return m_images.emplace(id, std::move(decoded)).first->second;
}

void PageRenderer::drawGlyphs(QPainter& painter, const DrawOp& op, double dotsPerMm)
{
    DeviceText& text = deviceText(op, dotsPerMm);
    useTextColor(painter, op.color);
    const QPointF at(op.x * dotsPerMm, op.y * dotsPerMm);
    // Plain upright text needs no transform, so it skips the cost of saving and restoring the
    // painter.
    if (op.quarterTurns == 0 && op.slant == 0 && op.width == 0 && op.underlineThickness == 0) {
        for (const QGlyphRun& run : text.runs)
            painter.drawGlyphRun(at, run);
        return;
    }
    painter.save();
    painter.translate(at);
    // Positive angles turn clockwise in QPainter, so one quarter turn becomes -90 and the text
    // reads upwards.
    painter.rotate(-90.0 * op.quarterTurns);
    // Filled before the shear so that the underline keeps square ends. underlineY is its middle:
    // 0.5 with a thickness of 0.2 covers 0.4 to 0.6 mm.
    if (op.underlineThickness > 0)
        painter.fillRect(QRectF(op.text->startMm * dotsPerMm, (op.underlineY - op.underlineThickness / 2) * dotsPerMm,
                             (op.text->endMm - op.text->startMm) * dotsPerMm, op.underlineThickness * dotsPerMm),
            toColor(op.color));
    // Y grows downwards, so the factor is negated to lean the tops to the right: with a slant of
    // 0.2, a point 10 dots above the baseline moves 2 dots right.
    if (op.slant != 0)
        painter.shear(-op.slant, 0);
    for (const QGlyphRun& run : text.runs)
        painter.drawGlyphRun(QPointF(0, 0), run);
    if (op.width > 0) {
        if (!text.outlined) {
            for (const QGlyphRun& run : text.runs) {
                const QRawFont raw = run.rawFont();
                const QList<quint32> glyphs = run.glyphIndexes();
                const QList<QPointF> positions = run.positions();
                for (qsizetype i = 0; i < glyphs.size(); ++i)
                    text.outline.addPath(raw.pathForGlyph(glyphs[i]).translated(positions[i]));
            }
            text.outlined = true;
        }
        QPen pen(toColor(op.color), op.width * dotsPerMm, Qt::SolidLine, Qt::RoundCap, penJoin(op.join));
        painter.strokePath(text.outline, pen);
    }
    painter.restore();
}

void PageRenderer::render(QPainter& painter, std::size_t pageIndex, double dotsPerMm, double offsetXMm, double offsetYMm)
{
    // The cached runs hold positions in dots of the old resolution. The faces may stay, as their
    // key includes the pixel size.
    if (dotsPerMm != m_dotsPerMm) {
        m_texts.clear();
        m_dotsPerMm = dotsPerMm;
    }
    m_builder.build(pageIndex, offsetXMm, offsetYMm, m_list);
    const auto X = [&](double mm) { return mm * dotsPerMm; };
    for (const DrawOp& op : m_list.ops) {
        const bool picture = op.kind == DrawKind::Image;
        if ((m_content == Content::PicturesOnly && !picture) || (m_content == Content::AllButPictures && picture))
            continue;
        // For bars, ref counts barcodes from 1 and 0 means none: with three barcodes, ref 3 is
        // left out and ref 4 is drawn. The check on the kind matters because an image uses ref as
        // its picture id.
        if (m_skipMarkedBarcodes && op.ref != 0 && (op.kind == DrawKind::FillRect || op.kind == DrawKind::StrokeFrame)
            && op.ref <= m_report.barcodes.size())
            continue;
        switch (op.kind) {
        case DrawKind::Glyphs:
            drawGlyphs(painter, op, dotsPerMm);
            break;
        case DrawKind::StrokeLine: {
            QPen pen(toColor(op.color));
            pen.setWidthF(op.width * dotsPerMm);
            pen.setCapStyle(Qt::SquareCap); // the only LineCap
            usePen(painter, pen);
            // For a line, w and h hold the end point, not an extent.
            painter.drawLine(QPointF(X(op.x), X(op.y)), QPointF(X(op.w), X(op.h)));
            break;
        }
        case DrawKind::FillRect:
            painter.fillRect(QRectF(X(op.x), X(op.y), X(op.w), X(op.h)), toColor(op.color));
            break;
        case DrawKind::StrokeFrame: {
            QPen pen(toColor(op.color));
            pen.setWidthF(op.width * dotsPerMm);
            pen.setJoinStyle(penJoin(op.join));
            usePen(painter, pen);
            // Without this, drawRect would also fill the inside with whatever brush the painter
            // has.
            painter.setBrush(Qt::NoBrush);
            painter.drawRect(QRectF(X(op.x), X(op.y), X(op.w), X(op.h)));
            break;
        }
        case DrawKind::Image: {
            const QImage& img = image(op.ref);
            if (!img.isNull())
                painter.drawImage(QRectF(X(op.x), X(op.y), X(op.w), X(op.h)), img);
            break;
        }
        }
    }
}

} // namespace tarnvel::engine
