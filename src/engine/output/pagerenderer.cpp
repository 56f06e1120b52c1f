#include "engine/output/pagerenderer.h"

#include "engine/output/drawops.h"

#include <QGlyphRun>
#include <QImage>
#include <QList>
#include <QPainter>
#include <QPainterPath>
#include <QPen>
#include <QRawFont>

#include <map>
#include <tuple>
#include <unordered_map>
#include <utility>

namespace tarnvel::engine {

namespace {

constexpr std::size_t MaxDeviceTexts = 2048;
constexpr std::size_t MaxSizedFaces = 256;

QColor toColor(std::uint32_t argb)
{
    return QColor::fromRgba(argb);
}

// `face` at `pixels`. Faces at a size are shared by every renderer of a thread: each carries
// Qt's cache of its rasterised glyphs, which many short-lived renderers (the designer draws every
// object with its own) would otherwise fill afresh. A QRawFont belongs to the thread that made
// it; the table is never freed, so that no font outlives Qt's font database at exit.
QRawFont sizedFace(const QRawFont& face, double pixels)
{
    using Key = std::tuple<QString, QString, int, int, double>;
    thread_local auto* sized = new std::map<Key, QRawFont>();
    Key key { face.familyName(), face.styleName(), face.weight(), static_cast<int>(face.style()), pixels };
    if (const auto it = sized->find(key); it != sized->end())
        return it->second;
    if (sized->size() >= MaxSizedFaces)
        sized->clear();
    QRawFont raw = face;
    raw.setPixelSize(pixels);
    return sized->emplace(std::move(key), std::move(raw)).first->second;
}

Qt::PenJoinStyle penJoin(LineJoin join)
{
    return join == LineJoin::Miter ? Qt::MiterJoin : Qt::RoundJoin;
}

} // namespace

struct PageRenderer::Impl {
    // A text's glyphs at the device's size, from the start of the baseline.
    struct DeviceText {
        QList<QGlyphRun> runs;
        QPainterPath outline; // the glyphs' outlines, for a bold stroke; built when first needed
        bool outlined = false;
    };

    explicit Impl(const PreparedReport& report) : m_report(report), m_builder(report) { }

    const QRawFont& deviceFace(std::uint16_t face, double pixels);
    DeviceText& deviceText(const DrawOp& op, double dotsPerMm);
    void drawGlyphs(QPainter& painter, const DrawOp& op, double dotsPerMm);
    const QImage& image(std::uint32_t id);
    // Sets the pen only when it differs: every pen change is written into a PDF page.
    void usePen(QPainter& painter, const QPen& pen);
    void useTextColor(QPainter& painter, std::uint32_t argb);

    const PreparedReport& m_report;
    DrawListBuilder m_builder;
    DrawList m_list; // the page being drawn
    std::map<std::pair<std::uint16_t, double>, QRawFont> m_faces;
    std::unordered_map<std::uint64_t, DeviceText> m_texts; // by ShapedText::serial, at m_dotsPerMm
    // m_faces and m_texts hold what was made at this resolution: a zoomed preview starts them afresh.
    double m_dotsPerMm = 0;
    std::unordered_map<std::uint32_t, QImage> m_images;
};

PageRenderer::PageRenderer(const PreparedReport& report) : m(std::make_unique<Impl>(report)) { }
PageRenderer::~PageRenderer() = default;

const QRawFont& PageRenderer::Impl::deviceFace(std::uint16_t face, double pixels)
{
    const auto key = std::make_pair(face, pixels);
    if (const auto it = m_faces.find(key); it != m_faces.end())
        return it->second;
    return m_faces.emplace(key, sizedFace(m_builder.faces().at(face).plain, pixels)).first->second;
}

PageRenderer::Impl::DeviceText& PageRenderer::Impl::deviceText(const DrawOp& op, double dotsPerMm)
{
    if (const auto it = m_texts.find(op.text->serial); it != m_texts.end())
        return it->second;
    if (m_texts.size() >= MaxDeviceTexts)
        m_texts.clear();
    DeviceText out;
    for (const GlyphRun& source : op.text->runs) {
        QList<quint32> glyphs(source.glyphs.begin(), source.glyphs.end());
        QList<QPointF> positions;
        positions.reserve(glyphs.size());
        for (std::size_t i = 0; i < source.glyphs.size(); ++i)
            positions.append(source.at[i] * dotsPerMm);
        QGlyphRun run;
        run.setRawFont(deviceFace(source.face, op.sizeMm * dotsPerMm));
        run.setGlyphIndexes(glyphs);
        run.setPositions(positions);
        out.runs.append(run);
    }
    return m_texts.emplace(op.text->serial, std::move(out)).first->second;
}

void PageRenderer::Impl::usePen(QPainter& painter, const QPen& pen)
{
    if (painter.pen() != pen)
        painter.setPen(pen);
}

// Text takes only the pen's colour; the width and joins of the last stroke stay, so that text
// between framed cells does not switch the stroke back and forth.
void PageRenderer::Impl::useTextColor(QPainter& painter, std::uint32_t argb)
{
    const QColor color = toColor(argb);
    if (painter.pen().color() == color && painter.pen().style() != Qt::NoPen)
        return;
    QPen pen = painter.pen();
    pen.setStyle(Qt::SolidLine);
    pen.setColor(color);
    painter.setPen(pen);
}

const QImage& PageRenderer::Impl::image(std::uint32_t id)
{
    auto it = m_images.find(id);
    if (it != m_images.end())
        return it->second;
    const auto& bytes = m_report.images.at(id);
    QImage decoded = QImage::fromData(bytes.data(), static_cast<int>(bytes.size()));
    return m_images.emplace(id, std::move(decoded)).first->second;
}

void PageRenderer::Impl::drawGlyphs(QPainter& painter, const DrawOp& op, double dotsPerMm)
{
    DeviceText& text = deviceText(op, dotsPerMm);
    useTextColor(painter, op.color);
    const QPointF at(op.x * dotsPerMm, op.y * dotsPerMm);
    if (op.quarterTurns == 0 && op.slant == 0 && op.width == 0 && op.underlineThickness == 0) {
        for (const QGlyphRun& run : text.runs)
            painter.drawGlyphRun(at, run);
        return;
    }
    painter.save();
    painter.translate(at);
    painter.rotate(-90.0 * op.quarterTurns);
    if (op.underlineThickness > 0)
        painter.fillRect(QRectF(op.text->startMm * dotsPerMm, (op.underlineY - op.underlineThickness / 2) * dotsPerMm,
                             (op.text->endMm - op.text->startMm) * dotsPerMm, op.underlineThickness * dotsPerMm),
            toColor(op.color));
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
    if (dotsPerMm != m->m_dotsPerMm) {
        m->m_texts.clear();
        m->m_faces.clear();
        m->m_dotsPerMm = dotsPerMm;
    }
    m->m_builder.build(pageIndex, offsetXMm, offsetYMm, m->m_list);
    const auto X = [&](double mm) { return mm * dotsPerMm; };
    for (const DrawOp& op : m->m_list.ops) {
        const bool picture = op.kind == DrawKind::Image;
        if ((m_content == Content::PicturesOnly && !picture) || (m_content == Content::AllButPictures && picture))
            continue;
        if (m_skipMarkedBarcodes && op.ref != 0 && (op.kind == DrawKind::FillRect || op.kind == DrawKind::StrokeFrame)
            && op.ref <= m->m_report.barcodes.size())
            continue;
        switch (op.kind) {
        case DrawKind::Glyphs:
            m->drawGlyphs(painter, op, dotsPerMm);
            break;
        case DrawKind::StrokeLine: {
            QPen pen(toColor(op.color));
            pen.setWidthF(op.width * dotsPerMm);
            pen.setCapStyle(Qt::SquareCap); // the only LineCap
            m->usePen(painter, pen);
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
            m->usePen(painter, pen);
            painter.setBrush(Qt::NoBrush);
            painter.drawRect(QRectF(X(op.x), X(op.y), X(op.w), X(op.h)));
            break;
        }
        case DrawKind::Image: {
            const QImage& img = m->image(op.ref);
            if (!img.isNull())
                painter.drawImage(QRectF(X(op.x), X(op.y), X(op.w), X(op.h)), img);
            break;
        }
        }
    }
}

} // namespace tarnvel::engine
