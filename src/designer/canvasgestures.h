#pragma once

#include "designer/geometry.h"
#include "designer/snapping.h"
#include "engine/model/model.h"

#include <QPointF>

#include <optional>
#include <vector>

class QMouseEvent;

namespace tarnvel::designer {

class DesignerView;

// The mouse gestures on the canvas: moving the selection, resizing one object by a handle,
// dragging a band's lower edge, the rubber band and drawing a new object. While a gesture runs
// only the scene items show the new geometry; the document gets one command on release, and
// Escape (cancel) leaves it untouched.
class CanvasGestures {
public:
    explicit CanvasGestures(DesignerView& view) : m_view(view) { }

    // Each returns whether it handled the event.
    bool press(QMouseEvent* event);
    bool move(QMouseEvent* event);
    bool release(QMouseEvent* event);
    void cancel();
    bool active() const { return m_kind != Kind::None; }

private:
    enum class Kind { None, Move, Resize, BandHeight, Rubber, Insert };
    struct Moving {
        engine::ElementId id;
        Rect start; // page mm
    };

    QPointF scenePos(QMouseEvent* event) const;
    SnapOptions snapOptions(Qt::KeyboardModifiers modifiers) const;
    SnapTargets collectTargets(const std::vector<engine::ElementId>& excluded) const;
    void hover(const QPointF& p);
    int handleAt(const QPointF& p) const;
    engine::ElementId bandEdgeAt(const QPointF& p) const;
    void showBandHeight(double height);
    void finishMove();
    void dropPreviews(Kind kind);

    DesignerView& m_view;
    Kind m_kind = Kind::None;
    QPointF m_start;     // page mm
    QPoint m_startPx;    // view pixels, for the drag threshold
    bool m_dragging = false;
    Qt::KeyboardModifiers m_modifiers;
    std::vector<Moving> m_moving;
    int m_edges = EdgeNone;
    engine::ElementId m_band = 0;
    double m_bandStartHeight = 0;
    double m_bandHeight = 0;
    std::vector<engine::ElementId> m_selectionAtStart;
    SnapTargets m_targets;
};

} // namespace tarnvel::designer
