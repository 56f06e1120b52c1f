/*
 * Draws the outlines of check findings as one scene item. setMarks() replaces the whole set and
 * works out the bounds, which boundingRect() returns and the scene uses to decide what to repaint.
 */
#include "designer/checkmarks.h"

#include <QPainter>

namespace tarnvel::designer {

namespace {

// Grown around the element so that the outline does not hide its own frame.
constexpr double MarginMm = 0.6;

} // namespace

CheckMarks::CheckMarks()
{
    setAcceptedMouseButtons(Qt::NoButton);
    setAcceptHoverEvents(false);
    setZValue(1e6);
}

void CheckMarks::setMarks(std::vector<Mark> marks)
{
    // Must come before the bounds change, as the scene still needs the old area to erase it.
    prepareGeometryChange();
    m_marks = std::move(marks);
    m_bounds = {};
    // Twice the margin that paint() uses: the outline lies 0.6 mm outside the element, and the
    // rest leaves room for the pen's width.
    for (const Mark& m : m_marks)
        m_bounds |= m.rect.adjusted(-2 * MarginMm, -2 * MarginMm, 2 * MarginMm, 2 * MarginMm);
    update();
}

QRectF CheckMarks::boundingRect() const
{
    return m_bounds;
}

void CheckMarks::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*)
{
    painter->save();
    painter->setBrush(Qt::NoBrush);
    for (const Mark& m : m_marks) {
        QPen pen(m.error ? QColor(211, 47, 47) : QColor(245, 124, 0));
        // A cosmetic pen stays 2 pixels wide at any zoom, though the rectangles are in
        // millimetres.
        pen.setCosmetic(true);
        pen.setWidthF(2);
        pen.setStyle(m.error ? Qt::SolidLine : Qt::DashLine);
        painter->setPen(pen);
        painter->drawRect(m.rect.adjusted(-MarginMm, -MarginMm, MarginMm, MarginMm));
    }
    painter->restore();
}

} // namespace tarnvel::designer
