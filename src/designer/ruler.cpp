/*
 * Draws a millimetre scale from the view's current mapping: two scene points give the zero
 * position and the pixels per millimetre, and the tick and label steps follow from these. No scale
 * or scroll value is kept, so a scroll or zoom shows once the widget repaints.
 */
#include "designer/ruler.h"

#include <QGraphicsView>
#include <QPainter>

#include <cmath>

namespace tarnvel::designer {

Ruler::Ruler(QGraphicsView* view, Qt::Orientation orientation)
    : QWidget(view)
    , m_view(view)
    , m_orientation(orientation)
{
    // Qt then leaves the background unerased, so paintEvent fills the whole rect before its early
    // return.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void Ruler::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), QColor(0xf4, 0xf4, 0xf4));
    const bool horizontal = m_orientation == Qt::Horizontal;
    // Scene millimetres to ruler pixels.
    const QPointF origin = m_view->mapFromScene(QPointF(0, 0));
    // mapFromScene rounds to whole viewport pixels, and spanning 10 mm keeps that error small:
    // 3.78 px per mm gives 38 / 10 = 3.8, where a 1 mm span would give 4.
    const QPointF ten = m_view->mapFromScene(QPointF(10, 10));
    const double pxPerMm = horizontal ? (ten.x() - origin.x()) / 10 : (ten.y() - origin.y()) / 10;
    if (pxPerMm <= 0)
        return;
    const double zero = horizontal ? origin.x() : origin.y();
    const int length = horizontal ? width() : height();
    const int depth = horizontal ? height() : width();
    // Ticks every 1 mm where they do not crowd, numbers every 10 mm (or 50 mm when small).
    const int labelStep = pxPerMm * 10 >= 28 ? 10 : (pxPerMm * 50 >= 28 ? 50 : 100);
    const int tickStep = pxPerMm >= 4 ? 1 : (pxPerMm * 5 >= 4 ? 5 : 10);
    // Rounding down to a multiple of the step keeps ticks on round millimetres: zero at 100, 3.8
    // px per mm and step 5 give floor(-5.26) * 5 = -30, just off the edge.
    const int first = static_cast<int>(std::floor(-zero / pxPerMm / tickStep)) * tickStep;
    const int last = static_cast<int>(std::ceil((length - zero) / pxPerMm));
    QFont font = painter.font();
    font.setPixelSize(9);
    painter.setFont(font);
    painter.setPen(QColor(80, 80, 80));
    for (int mm = first; mm <= last; mm += tickStep) {
        const double at = zero + mm * pxPerMm;
        const int tick = mm % labelStep == 0 ? depth / 2 : (mm % 5 == 0 ? depth / 3 : depth / 5);
        if (horizontal)
            painter.drawLine(QPointF(at, depth - tick), QPointF(at, depth));
        else
            painter.drawLine(QPointF(depth - tick, at), QPointF(depth, at));
        if (mm % labelStep == 0) {
            const QString label = QString::number(mm);
            if (horizontal) {
                painter.drawText(QPointF(at + 2, 10), label);
            } else {
                painter.save();
                // Turned about a point beside the tick, the number reads upwards; restore keeps
                // the turns from adding up.
                painter.translate(10, at - 2);
                painter.rotate(-90);
                painter.drawText(QPointF(0, 0), label);
                painter.restore();
            }
        }
    }
    painter.setPen(QColor(180, 180, 180));
    if (horizontal)
        painter.drawLine(0, depth - 1, length, depth - 1);
    else
        painter.drawLine(depth - 1, 0, depth - 1, length);
}

} // namespace tarnvel::designer
