/*
 * Shows one page of a preview document as a widget as large as the zoomed page. sizeHint() and
 * paintEvent() both compute page millimetres times pixels per millimetre times zoom, plus a
 * border, so they must change together. Highlights are kept in page millimetres and therefore
 * survive a change of zoom.
 */
#include "designer/pageview.h"

#include "designer/previewdocument.h"

#include <QPainter>

namespace tarnvel::designer {

namespace {
constexpr int PageMargin = 12;
}

PageView::PageView(const PreviewDocument& document, QWidget* parent)
    : QWidget(parent)
    , m_document(document)
{
    setObjectName(QStringLiteral("pageView"));
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Dark);
}

// Highlights belong to the page they were found on, so they are dropped here; setHighlights() has
// to come after setPage().
void PageView::setPage(int page)
{
    m_page = page;
    m_highlights.clear();
    updateGeometry();
    adjustSize();
    update();
}

void PageView::setZoom(double zoom)
{
    m_zoom = zoom;
    updateGeometry();
    adjustSize();
    update();
}

void PageView::setHighlights(QList<QRectF> rectsMm)
{
    m_highlights = std::move(rectsMm);
    update();
}

double PageView::pixelsPerMm() const
{
    return logicalDpiX() / 25.4;
}

QSize PageView::sizeHint() const
{
    if (m_document.pageCount() == 0)
        return { 2 * PageMargin, 2 * PageMargin };
    const QSizeF mm = m_document.pageSizeMm(m_page);
    const double scale = pixelsPerMm() * m_zoom;
    // At 96 dpi and zoom 1, 210 mm give 793 pixels plus 24 of border, 817 in all.
    return { static_cast<int>(mm.width() * scale) + 2 * PageMargin,
        static_cast<int>(mm.height() * scale) + 2 * PageMargin };
}

void PageView::paintEvent(QPaintEvent* /*event*/)
{
    if (m_document.pageCount() == 0)
        return;
    QPainter painter(this);
    const QSizeF mm = m_document.pageSizeMm(m_page);
    const double scale = pixelsPerMm() * m_zoom;
    const QRectF target(PageMargin, PageMargin, mm.width() * scale, mm.height() * scale);
    painter.fillRect(target.translated(3, 3), QColor(0, 0, 0, 80));
    painter.fillRect(target, Qt::white);
    painter.save();
    m_document.paintPage(m_page, painter, target);
    painter.restore();

    // Translucent and drawn after the page, so the matched text shows through.
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(255, 200, 0, 110));
    for (const QRectF& r : m_highlights)
        painter.drawRect(QRectF(target.left() + r.left() * scale, target.top() + r.top() * scale,
            r.width() * scale, r.height() * scale));
}

} // namespace tarnvel::designer
