// The zoom of the canvas, shown in the designer window's status bar.
#include "designer/designerview.h"
#include "designer/designerwindow.h"

#include <QLabel>
#include <QStatusBar>

#include <cmath>

namespace tarnvel::designer {

void DesignerWindow::buildZoomStatus()
{
    auto* zoom = new QLabel(this);
    zoom->setObjectName(QStringLiteral("zoomLabel"));
    zoom->setToolTip(QStringLiteral("显示比例（Ctrl++ 放大，Ctrl+- 缩小，Ctrl+滚轮）"));
    // As wide as the widest value, so that the status bar does not move as it changes.
    zoom->setMinimumWidth(zoom->fontMetrics().horizontalAdvance(QStringLiteral("显示比例 400%")) + 8);
    const auto show = [zoom](double value) {
        zoom->setText(QStringLiteral("显示比例 %1%").arg(std::lround(value * 100)));
    };
    connect(m_view, &DesignerView::zoomChanged, zoom, show);
    show(m_view->zoom());
    statusBar()->addPermanentWidget(zoom);
}

} // namespace tarnvel::designer
