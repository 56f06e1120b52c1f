/*
 * Draws the design canvas in millimetres: the paper with its grid, the bands, the objects inside
 * them, and an overlay of handles, guides and rubber band. Band and object items look their
 * element up in the shared document when they paint. During a drag, preview heights and rectangles
 * replace the model's size on screen while the document stays untouched. Setters that alter what
 * boundingRect() returns call prepareGeometryChange() first, because the scene finds items by that
 * rectangle. The overlay works out handle sizes and repaint margins from the scale last set, so
 * that scale must be current before a selection changes.
 */
#include "designer/sceneitems.h"
#include "designer/arrange.h"


#include "designer/snapping.h"
#include "engine/model/properties.h"
#include "engine/model/templatedocument.h"

#include <QPainter>
#include <QPainterPath>
#include <QStyleOptionGraphicsItem>

#include <algorithm>
#include <cmath>

namespace tarnvel::designer {

using engine::ElementId;

namespace {

QRectF toQ(const Rect& r) { return { r.x, r.y, r.width, r.height }; }

QPen cosmetic(const QColor& color, Qt::PenStyle style = Qt::SolidLine, double width = 1)
{
    QPen pen(color, width, style);
    pen.setCosmetic(true);
    return pen;
}

// Band areas are tinted by their role, so that headers, data and footers read apart.
QColor bandTint(engine::BandKind kind)
{
    switch (kind) {
    case engine::BandKind::MasterData:
        return { 232, 242, 255 };
    case engine::BandKind::ColumnHeader:
    case engine::BandKind::GroupHeader:
    case engine::BandKind::GroupFooter:
    case engine::BandKind::Footer:
        return { 240, 248, 236 };
    default:
        return { 250, 246, 232 };
    }
}

// Builds "kind: name (dataset)", leaving out the name or dataset when it is empty. The kind's
// caption is found by its name among the choices; with no match that part stays empty.
QString bandCaption(const engine::Band& band)
{
    QString kind;
    const std::string name = engine::bandKindName(band.kind);
    for (const engine::EnumChoice& c : engine::bandKindChoices())
        if (c.name == name)
            kind = c.caption;
    QString caption = kind;
    if (!band.name.empty())
        caption += QStringLiteral(": ") + QString::fromStdString(band.name);
    if (!band.dataset.empty())
        caption += QStringLiteral(" (%1)").arg(QString::fromStdString(band.dataset));
    return caption;
}

// Both BandItem::boundingRect() and BandItem::paint() place the tag with these two, so the painted
// tag stays inside the bounds when they change.
constexpr double TagWidthMm = 34;
constexpr double TagGapMm = 3;

} // namespace

// ---- PageItem

PageItem::PageItem(CanvasShared& shared) : m_shared(shared) { setZValue(-10); }

// The bounds come from m_paper, so the scene has to be told before it is overwritten; otherwise it
// would keep looking for the item at its old place.
void PageItem::setGeometry(const Rect& paper, const Rect& printable)
{
    prepareGeometryChange();
    m_paper = paper;
    m_printable = printable;
    update();
}

// The wider right and bottom margins hold the shadow, which paint() shifts by 1.2 mm; the other
// sides need room for the outline alone.
QRectF PageItem::boundingRect() const { return toQ(m_paper).adjusted(-1, -1, 3, 3); }

void PageItem::paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget*)
{
    const QRectF paper = toQ(m_paper);
    painter->fillRect(paper.translated(1.2, 1.2), QColor(0, 0, 0, 60));
    painter->fillRect(paper, Qt::white);
    painter->setPen(cosmetic(QColor(120, 120, 120)));
    painter->drawRect(paper);
    painter->setPen(cosmetic(QColor(150, 150, 200), Qt::DashLine));
    painter->drawRect(toQ(m_printable));

    // The test for a positive step also protects the loop below: a step of 0 would stay 0 when
    // multiplied and never reach 8 pixels.
    if (!m_shared.gridVisible || m_shared.gridMm <= 0)
        return;
    // Grid dots at the grid step, thinned out to every fifth or tenth where they would crowd.
    const double pxPerMm = option->levelOfDetailFromTransform(painter->worldTransform());
    // The first pass multiplies by 5 and later ones by 2, until dots lie at least 8 pixels apart.
    // A 1 mm grid at 1 pixel per mm goes 1, 5, 10 and stops there; at 4 pixels per mm it stops at
    // 5, which is 20 pixels.
    double step = m_shared.gridMm;
    while (step * pxPerMm < 8)
        step *= step == m_shared.gridMm ? 5 : 2;
    const QRectF area = toQ(m_printable).intersected(option->exposedRect);
    if (area.isEmpty())
        return;
    painter->setPen(cosmetic(QColor(170, 170, 190), Qt::SolidLine, 1.5));
    // Dots are counted from the printable corner, not from the drawn area, so they keep their
    // places whichever part is painted. With the corner at 10, the area starting at 12.3 and a
    // step of 5, ceil(0.46) is 1 and the first dot is at 15.
    const double x0 = m_printable.x + std::ceil((area.left() - m_printable.x) / step) * step;
    const double y0 = m_printable.y + std::ceil((area.top() - m_printable.y) / step) * step;
    QVector<QPointF> points;
    for (double y = y0; y <= area.bottom(); y += step)
        for (double x = x0; x <= area.right(); x += step)
            points.append(QPointF(x, y));
    painter->drawPoints(points.constData(), static_cast<int>(points.size()));
}

// ---- BandItem

BandItem::BandItem(CanvasShared& shared, ElementId id, double tagLeft)
    : m_shared(shared)
    , m_id(id)
    , m_tagLeft(tagLeft)
{
    setZValue(0);
}

// The item's position is the band's page corner, so painting starts at (0, 0) and the child
// objects move along with it.
void BandItem::setGeometry(const Rect& rect)
{
    prepareGeometryChange();
    m_rect = rect;
    setPos(rect.x, rect.y);
    update();
}

// The preview affects bounds and painting alike, while m_rect keeps its height, so passing nullopt
// brings that height back.
void BandItem::setPreviewHeight(std::optional<double> height)
{
    prepareGeometryChange();
    m_previewHeight = height;
    update();
}

void BandItem::setSelected(bool selected)
{
    if (m_selected == selected)
        return;
    m_selected = selected;
    update();
}

QRectF BandItem::boundingRect() const
{
    const double h = m_previewHeight.value_or(m_rect.height);
    // The tag's right side lies TagGapMm left of m_tagLeft, converted here to the band's own
    // coordinates. With m_tagLeft 0 and the band at x = 10, the left bound is -10 - 34 - 3 = -47,
    // the same x that paint() gives the tag.
    const double left = -(m_rect.x - m_tagLeft) - TagWidthMm - TagGapMm;
    // The minimum height of 5 leaves room for the tag, which is at least 4 mm tall even on a lower
    // band.
    return QRectF(left, -0.5, m_rect.width - left + 0.5, std::max(h, 5.0) + 1);
}

void BandItem::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*)
{
    // A missing document or an id it does not know draws nothing, so the item may briefly outlast
    // its band.
    const engine::Band* band = m_shared.document ? m_shared.document->band(m_id) : nullptr;
    if (!band)
        return;
    const double h = m_previewHeight.value_or(m_rect.height);
    const QRectF area(0, 0, m_rect.width, h);
    QColor tint = bandTint(band->kind);
    tint.setAlpha(m_selected ? 200 : 110);
    painter->fillRect(area, tint);
    painter->setPen(cosmetic(m_selected ? QColor(40, 90, 200) : QColor(140, 150, 170), Qt::DashLine,
        m_previewHeight ? 2 : 1));
    painter->drawLine(QPointF(0, h), QPointF(m_rect.width, h));
    // Data bands of a label sheet print across the columns: objects lie in the first one.
    const engine::PageSettings& page = m_shared.document->report().page;
    if (band->kind == engine::BandKind::MasterData && page.columns > 1) {
        // The gaps are taken off before dividing. A width of 190 with 3 columns and gaps of 5
        // gives (190 - 10) / 3 = 60, so the lines below fall at 60 and 65, then at 125 and 130.
        const double column = (m_rect.width - page.columnGapMm * (page.columns - 1)) / page.columns;
        painter->setPen(cosmetic(QColor(200, 120, 60), Qt::DashDotLine));
        for (int i = 1; i < page.columns; ++i) {
            const double x = i * column + (i - 1) * page.columnGapMm;
            painter->drawLine(QPointF(x, 0), QPointF(x, h));
            if (page.columnGapMm > 0)
                painter->drawLine(QPointF(x + page.columnGapMm, 0), QPointF(x + page.columnGapMm, h));
        }
    }

    // The tag in the gutter left of the paper, as tall as the band (at least one line).
    const QRectF tag(m_tagLeft - m_rect.x - TagWidthMm - TagGapMm, 0, TagWidthMm, std::max(h, 4.0));
    QColor tagColor = bandTint(band->kind).darker(m_selected ? 125 : 108);
    painter->fillRect(tag, tagColor);
    painter->setPen(cosmetic(QColor(110, 120, 140)));
    painter->drawRect(tag);
    QFont font = painter->font();
    // The painter works in millimetres here, so 3 "pixels" are 3 mm and the caption grows and
    // shrinks with the zoom.
    font.setPixelSize(3);
    painter->setFont(font);
    painter->setPen(QColor(30, 40, 60));
    painter->drawText(tag.adjusted(1, 0.2, -0.5, 0), Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, bandCaption(*band));
}

// ---- ObjectItem

ObjectItem::ObjectItem(CanvasShared& shared, ElementId id, QGraphicsItem* band)
    : QGraphicsItem(band)
    , m_shared(shared)
    , m_id(id)
{
    // Qt keeps the painted result as a pixmap, so dragging an object without resizing it does not
    // run paint() again. A change in its look therefore needs an update() to show.
    setCacheMode(QGraphicsItem::DeviceCoordinateCache);
    // Takes the first size and position from the document, which must already be set in the shared
    // state because refresh() uses it without a check.
    refresh();
}

// A plain move keeps the measured overflow, since cut text depends on the size and not the place.
// The picture is not dropped here; paint() compares m_pictureSize and builds it anew when needed.
void ObjectItem::applyGeometry(const Rect& r)
{
    const QSizeF size(r.width, r.height);
    if (size != m_size) {
        prepareGeometryChange();
        m_size = size;
        m_overflows.reset();
    }
    setPos(r.x, r.y);
}

void ObjectItem::refresh()
{
    const engine::ReportObject* o = m_shared.document->object(m_id);
    if (!o)
        return;
    m_previewing = false;
    // Text or style may have changed at an unchanged size, which the size checks in
    // applyGeometry() and paint() cannot notice, so both cached results are dropped outright.
    m_picture.reset();
    m_overflows.reset();
    applyGeometry({ o->x, o->y, o->width, o->height });
    update();
}

void ObjectItem::setPreview(const std::optional<Rect>& rect)
{
    // Ending a preview goes through refresh(), so whatever the document holds by then, changed or
    // not, is what shows.
    if (!rect) {
        refresh();
        return;
    }
    m_previewing = true;
    applyGeometry(*rect);
}

Rect ObjectItem::rect() const { return { pos().x(), pos().y(), m_size.width(), m_size.height() }; }

bool ObjectItem::overflows()
{
    // Measured once and kept until the size changes or refresh() runs. An object missing from the
    // document answers false without storing it, so a later call looks again.
    if (!m_overflows) {
        const engine::ReportObject* o = m_shared.document->object(m_id);
        if (!o)
            return false;
        // The measuring uses a copy with the size shown now, because during a resize the document
        // still has the old one.
        engine::ReportObject shown = *o;
        shown.width = m_size.width();
        shown.height = m_size.height();
        m_overflows = m_shared.pictures.textOverflows(shown);
    }
    return *m_overflows;
}

QRectF ObjectItem::boundingRect() const
{
    // Room for frame lines and the line objects of no width or height.
    constexpr double pad = 0.6;
    return QRectF(-pad, -pad, m_size.width() + 2 * pad, m_size.height() + 2 * pad);
}

void ObjectItem::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*)
{
    const engine::ReportObject* o = m_shared.document->object(m_id);
    if (!o)
        return;
    // While resizing, the object is drawn at its new size (the model changes on release).
    engine::ReportObject shown;
    const engine::ReportObject* drawn = o;
    if (m_size != QSizeF(o->width, o->height)) {
        shown = *o;
        shown.width = m_size.width();
        shown.height = m_size.height();
        drawn = &shown;
    }
    // Building is skipped while the size matches the one the picture was made for, so selection or
    // zoom repaints reuse it.
    if (!m_picture || m_pictureSize != m_size) {
        m_picture = std::make_unique<ObjectPicture>();
        m_picture->build(*drawn, m_shared.document->report(), m_shared.pictures);
        m_pictureSize = m_size;
    }
    m_picture->paint(*painter);
    // Objects without a visible outline get a faint one, so they can be found and picked.
    const bool outlined = o->kind == engine::ObjectKind::Line || o->kind == engine::ObjectKind::Rect
        || o->kind == engine::ObjectKind::Gradient || o->frame.any();
    if (!outlined) {
        painter->setPen(cosmetic(QColor(160, 160, 160), Qt::DotLine));
        painter->setBrush(Qt::NoBrush);
        painter->drawRect(QRectF(QPointF(0, 0), m_size));
    }
    // Text that will be cut: a red edge and a corner mark, seen at every zoom.
    if (overflows()) {
        const QColor red(0xd0, 0x20, 0x20);
        painter->setPen(cosmetic(red, Qt::DashLine));
        painter->setBrush(Qt::NoBrush);
        painter->drawRect(QRectF(QPointF(0, 0), m_size));
        // The mark is 2 mm at most and never more than half a side: an object 1 mm high gets one
        // of 0.5 mm.
        const double mark = std::min({ 2.0, m_size.width() / 2, m_size.height() / 2 });
        QPainterPath corner;
        corner.moveTo(m_size.width(), m_size.height() - mark);
        corner.lineTo(m_size.width(), m_size.height());
        corner.lineTo(m_size.width() - mark, m_size.height());
        corner.closeSubpath();
        painter->fillPath(corner, red);
    }
}

// ---- OverlayItem

OverlayItem::OverlayItem(const QRectF& area) : m_area(area) { setZValue(1000); }

void OverlayItem::setArea(const QRectF& area)
{
    prepareGeometryChange();
    m_area = area;
}

QRectF OverlayItem::dirtyOf(const std::vector<Rect>& rects) const
{
    QRectF dirty;
    // A handle reaches half its side beyond the rectangle, so a whole side plus 2 pixels covers it
    // with its outline. At 4.5 pixels per mm the margin is 9 / 4.5 = 2 mm.
    const double pad = (HandlePx + 2) / m_pxPerMm;
    for (const Rect& r : rects)
        dirty |= toQ(r).adjusted(-pad, -pad, pad, pad);
    return dirty;
}

void OverlayItem::setSelection(const std::vector<Rect>& rects)
{
    if (rects == m_selection)
        return;
    // Covers the old and the new state, including the box around several objects, whose handles
    // can lie away from the single rectangles. Leaving out the old part would leave stale handles
    // on the screen.
    update(dirtyOf(m_selection) | dirtyOf(rects) | dirtyOf({ boundsOf(m_selection) }) | dirtyOf({ boundsOf(rects) }));
    m_selection = rects;
}

void OverlayItem::setGuides(std::optional<double> x, std::optional<double> y)
{
    if (x == m_guideX && y == m_guideY)
        return;
    const double pad = 2 / m_pxPerMm;
    // The old position is repainted to erase its line and the new one to draw it, each as a strip
    // 4 pixels wide across the whole area.
    for (auto v : { m_guideX, x })
        if (v)
            update(QRectF(*v - pad, m_area.top(), 2 * pad, m_area.height()));
    for (auto v : { m_guideY, y })
        if (v)
            update(QRectF(m_area.left(), *v - pad, m_area.width(), 2 * pad));
    m_guideX = x;
    m_guideY = y;
}

void OverlayItem::setRubberBand(const std::optional<Rect>& rect)
{
    QRectF dirty;
    if (m_rubberBand)
        dirty |= dirtyOf({ *m_rubberBand });
    if (rect)
        dirty |= dirtyOf({ *rect });
    m_rubberBand = rect;
    update(dirty);
}

std::vector<Rect> OverlayItem::handles(const Rect& r, double pxPerMm)
{
    // HandlePx is divided by the scale so that handles keep their screen size at any zoom. At 3.5
    // pixels per mm the side is 2 mm; for a 40 × 20 rectangle at (0, 0), handle 0 starts at (-1,
    // -1) and handle 5, the right middle, at (39, 9).
    const double s = HandlePx / pxPerMm;
    const double xs[3] = { r.left(), r.centerX(), r.right() };
    const double ys[3] = { r.top(), r.centerY(), r.bottom() };
    // Corners first, then edge middles: top-left, top-right, bottom-right, bottom-left, top,
    // right, bottom, left.
    const int at[8][2] = { { 0, 0 }, { 2, 0 }, { 2, 2 }, { 0, 2 }, { 1, 0 }, { 2, 1 }, { 1, 2 }, { 0, 1 } };
    std::vector<Rect> out;
    for (const auto& a : at)
        out.push_back({ xs[a[0]] - s / 2, ys[a[1]] - s / 2, s, s });
    return out;
}

int OverlayItem::handleEdges(int index)
{
    // The order must match the table in handles(), or dragging a handle would move the wrong
    // edges: index 2 is the bottom-right corner there and EdgeRight | EdgeBottom here. An index
    // outside 0 to 7 gives EdgeNone.
    static const int edges[8] = { EdgeLeft | EdgeTop, EdgeRight | EdgeTop, EdgeRight | EdgeBottom,
        EdgeLeft | EdgeBottom, EdgeTop, EdgeRight, EdgeBottom, EdgeLeft };
    return index >= 0 && index < 8 ? edges[index] : EdgeNone;
}

// Being the whole area rather than what is drawn at the moment, the bounds stay the same when
// selection, guides or rubber band change, so those setters need just update().
QRectF OverlayItem::boundingRect() const { return m_area; }

void OverlayItem::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*)
{
    const QColor accent(30, 110, 230);
    // The overlay lies above the objects, so a filled brush would hide the selected ones behind
    // their own outlines.
    painter->setBrush(Qt::NoBrush);
    for (const Rect& r : m_selection) {
        painter->setPen(cosmetic(accent));
        painter->drawRect(toQ(r));
        if (m_selection.size() == 1) {
            painter->setBrush(Qt::white);
            for (const Rect& h : handles(r, m_pxPerMm))
                painter->drawRect(toQ(h));
            painter->setBrush(Qt::NoBrush);
        }
    }
    // Several objects: one box around them, whose handles resize them together.
    if (m_selection.size() > 1) {
        const Rect box = boundsOf(m_selection);
        painter->setPen(cosmetic(accent, Qt::DashLine));
        painter->drawRect(toQ(box));
        painter->setPen(cosmetic(accent));
        painter->setBrush(Qt::white);
        for (const Rect& h : handles(box, m_pxPerMm))
            painter->drawRect(toQ(h));
        painter->setBrush(Qt::NoBrush);
    }
    painter->setPen(cosmetic(QColor(230, 40, 120)));
    if (m_guideX)
        painter->drawLine(QPointF(*m_guideX, m_area.top()), QPointF(*m_guideX, m_area.bottom()));
    if (m_guideY)
        painter->drawLine(QPointF(m_area.left(), *m_guideY), QPointF(m_area.right(), *m_guideY));
    if (m_rubberBand) {
        painter->setPen(cosmetic(accent, Qt::DashLine));
        QColor fill = accent;
        fill.setAlpha(40);
        painter->setBrush(fill);
        painter->drawRect(toQ(*m_rubberBand));
    }
}

} // namespace tarnvel::designer
