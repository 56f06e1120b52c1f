#pragma once

#include <QWidget>

class QGraphicsView;

namespace tarnvel::designer {

// A millimetre ruler along the top or left edge of the canvas, zero at the paper's corner; it
// reads the view's transform and scroll position when it paints.
class Ruler : public QWidget {
public:
    Ruler(QGraphicsView* view, Qt::Orientation orientation);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QGraphicsView* m_view;
    Qt::Orientation m_orientation;
};

} // namespace tarnvel::designer
