#pragma once

#include <QGraphicsObject>

#include <vector>

namespace tarnvel::designer {

// Outlines on the canvas around the elements the template check found fault with: drawn above
// everything, never hit by the mouse, so the canvas's own picking and dragging are unchanged.
// An object, so that its owner can tell whether the scene already deleted it.
class CheckMarks : public QGraphicsObject {
public:
    struct Mark {
        QRectF rect; // page millimetres (the scene's unit)
        bool error = true;
    };

    CheckMarks();
    void setMarks(std::vector<Mark> marks);
    const std::vector<Mark>& marks() const { return m_marks; }

    QRectF boundingRect() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

private:
    std::vector<Mark> m_marks;
    QRectF m_bounds;
};

} // namespace tarnvel::designer
