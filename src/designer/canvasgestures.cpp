/*
 * Runs the mouse gestures of the canvas as a small state machine on DesignerView's items, layout
 * and document. press() picks the gesture from what lies under the pointer and records the
 * starting geometry, move() previews the change computed from that start, and release() commits it
 * to the document, while cancel() drops it. Without a gesture, move() just sets the cursor.
 * Committing reads the geometry back from the view, so previews may be removed only after the edit
 * was made.
 */
#include "designer/canvasgestures.h"

#include "designer/arrange.h"
#include "designer/designerview.h"
#include "engine/model/templatedocument.h"

#include <QApplication>
#include <QMouseEvent>

#include <algorithm>
#include <cmath>

namespace tarnvel::designer {

using engine::ElementId;

namespace {

// Pixel distances, so they feel the same at any zoom; the last two are divided by the pixels per
// millimetre where they are used.
constexpr int DragThresholdPx = 3;
constexpr double SnapPx = 6;
constexpr double EdgePx = 4;

// Opposite corners and opposite sides share a cursor, as they stretch along the same line.
Qt::CursorShape cursorForEdges(int edges)
{
    switch (edges) {
    case EdgeLeft | EdgeTop:
    case EdgeRight | EdgeBottom:
        return Qt::SizeFDiagCursor;
    case EdgeRight | EdgeTop:
    case EdgeLeft | EdgeBottom:
        return Qt::SizeBDiagCursor;
    case EdgeLeft:
    case EdgeRight:
        return Qt::SizeHorCursor;
    case EdgeTop:
    case EdgeBottom:
        return Qt::SizeVerCursor;
    default:
        return Qt::ArrowCursor;
    }
}

} // namespace

QPointF CanvasGestures::scenePos(QMouseEvent* event) const { return m_view.mapToScene(event->position().toPoint()); }

// Holding Alt turns off both kinds of snapping for as long as it is down, since the options are
// built anew for each mouse event. The grid snaps only while it is shown. At 4 pixels per
// millimetre the tolerance is 6 / 4 = 1.5 mm.
SnapOptions CanvasGestures::snapOptions(Qt::KeyboardModifiers modifiers) const
{
    SnapOptions o;
    const bool off = modifiers & Qt::AltModifier;
    o.toObjects = m_view.m_snapEnabled && !off;
    o.toGrid = m_view.m_shared.gridVisible && !off;
    o.gridMm = m_view.m_shared.gridMm;
    o.toleranceMm = SnapPx / m_view.pixelsPerMm();
    return o;
}

// Everything a moving object may line up with: other objects anywhere on the page (columns line
// up across header and data bands), band edges, the margins and the paper.
SnapTargets CanvasGestures::collectTargets(const std::vector<ElementId>& excluded) const
{
    SnapTargets t;
    // The moving objects are left out, or they would snap to the place they started from.
    for (const auto& [id, item] : m_view.m_objects)
        if (std::find(excluded.begin(), excluded.end(), id) == excluded.end())
            t.addEdgesAndCentres(*m_view.objectPageRect(id));
    for (const Rect& band : m_view.m_layout.bands) {
        t.ys.push_back(band.top());
        t.ys.push_back(band.bottom());
    }
    t.addEdgesAndCentres(m_view.m_layout.printable);
    t.addEdgesAndCentres(m_view.m_layout.paper);
    t.sort();
    return t;
}

int CanvasGestures::handleAt(const QPointF& p) const
{
    // One object by its own handles, several together by the handles of the box around them.
    const std::vector<ElementId> ids = m_view.selectedObjects();
    // A selection that holds anything besides objects, such as a band, offers no handles.
    if (ids.empty() || ids.size() != m_view.m_selection.size())
        return -1;
    std::vector<Rect> rects;
    for (const ElementId id : ids)
        rects.push_back(*m_view.objectPageRect(id));
    // The index of the handle found is what OverlayItem::handleEdges() turns into the edges to
    // drag.
    const std::vector<Rect> handles = OverlayItem::handles(boundsOf(rects), m_view.pixelsPerMm());
    for (std::size_t i = 0; i < handles.size(); ++i)
        if (handles[i].contains(p.x(), p.y()))
            return static_cast<int>(i);
    return -1;
}

ElementId CanvasGestures::bandEdgeAt(const QPointF& p) const
{
    const double tolerance = EdgePx / m_view.pixelsPerMm();
    const auto& bands = m_view.m_document->report().bands;
    // The layout's bands run parallel to the report's, so one index serves both.
    for (std::size_t i = 0; i < bands.size(); ++i) {
        const Rect& r = m_view.m_layout.bands[i];
        // The edge can also be gripped up to 40 mm left of the band, but not to the right of it.
        if (std::abs(p.y() - r.bottom()) <= tolerance && p.x() >= r.left() - 40 && p.x() <= r.right())
            return bands[i].id;
    }
    return 0;
}

void CanvasGestures::hover(const QPointF& p)
{
    // Tests in the same order as press(), so the cursor announces the gesture that a press here
    // would start. Change both together.
    Qt::CursorShape shape = Qt::ArrowCursor;
    if (m_view.m_insertTool)
        shape = Qt::CrossCursor;
    else if (const int h = handleAt(p); h >= 0)
        shape = cursorForEdges(OverlayItem::handleEdges(h));
    else if (bandEdgeAt(p))
        shape = Qt::SplitVCursor;
    else if (m_view.objectAt(p))
        shape = Qt::SizeAllCursor;
    if (m_view.viewport()->cursor().shape() != shape)
        m_view.viewport()->setCursor(shape);
}

bool CanvasGestures::press(QMouseEvent* event)
{
    // The starting point is kept in page millimetres for the geometry and in view pixels for the
    // drag threshold, which must not depend on the zoom.
    const QPointF p = scenePos(event);
    m_start = p;
    m_startPx = event->position().toPoint();
    m_dragging = false;
    m_modifiers = event->modifiers();
    // cancel() restores this selection after a rubber band, and a rubber band with Shift or Ctrl
    // adds to it.
    m_selectionAtStart = m_view.m_selection;
    const bool toggle = m_modifiers & (Qt::ShiftModifier | Qt::ControlModifier);

    if (m_view.m_insertTool) {
        m_kind = Kind::Insert;
        return true;
    }
    // Handles come before band edges and objects, so a handle lying over another object still
    // resizes the selection.
    if (const int h = handleAt(p); h >= 0) {
        m_kind = Kind::Resize;
        m_edges = OverlayItem::handleEdges(h);
        const std::vector<ElementId> ids = m_view.selectedObjects();
        m_moving.clear();
        // Copies the rectangles at the start; every later step is computed from them and not from
        // the last preview, so rounding and snapping do not add up.
        for (const ElementId id : ids)
            m_moving.push_back({ id, *m_view.objectPageRect(id) });
        m_targets = collectTargets(ids);
        return true;
    }
    if (const ElementId band = bandEdgeAt(p)) {
        m_kind = Kind::BandHeight;
        m_band = band;
        m_bandStartHeight = m_bandHeight = m_view.m_document->band(band)->height;
        return true;
    }
    if (ObjectItem* item = m_view.objectAt(p)) {
        std::vector<ElementId> sel = m_view.selectedObjects();
        const auto found = std::find(sel.begin(), sel.end(), item->id());
        // Shift or Ctrl on a selected object takes it out and starts no gesture; on another object
        // it adds it and goes on to a move. A plain press on an object already selected keeps the
        // whole selection, so that it can be dragged together.
        if (toggle) {
            if (found != sel.end()) {
                sel.erase(found);
                m_view.setSelection(sel);
                m_kind = Kind::None;
                return true;
            }
            sel.push_back(item->id());
        } else if (found == sel.end()) {
            sel = { item->id() };
        }
        m_view.setSelection(sel);
        m_kind = Kind::Move;
        m_moving.clear();
        // Reads the selection back from the view after setting it, so what moves is what the view
        // really has selected.
        for (ElementId id : m_view.selectedObjects())
            m_moving.push_back({ id, *m_view.objectPageRect(id) });
        std::vector<ElementId> excluded;
        for (const Moving& m : m_moving)
            excluded.push_back(m.id);
        m_targets = collectTargets(excluded);
        return true;
    }
    m_kind = Kind::Rubber;
    return true;
}

bool CanvasGestures::move(QMouseEvent* event)
{
    const QPointF p = scenePos(event);
    // Without the left button no gesture advances, but one that has started is not ended here
    // either; that is left to release() or cancel().
    if (m_kind == Kind::None || !(event->buttons() & Qt::LeftButton)) {
        if (m_kind == Kind::None)
            hover(p);
        return false;
    }
    // Up to the threshold a press counts as a click: 1 pixel right and 1 down make 2 and do
    // nothing yet, 2 and 1 make 3 and start the drag. Once started it stays a drag, even back at
    // the starting point.
    if (!m_dragging) {
        if ((event->position().toPoint() - m_startPx).manhattanLength() < DragThresholdPx)
            return true;
        m_dragging = true;
    }
    const SnapOptions options = snapOptions(event->modifiers());
    const double dx = p.x() - m_start.x();
    const double dy = p.y() - m_start.y();
    switch (m_kind) {
    case Kind::Move: {
        // Snaps the box around all moving objects as one body and gives each the same shift, so
        // their distances to each other stay. The first rectangle seeds the box; press() always
        // leaves at least one here.
        Rect box = m_moving.front().start;
        for (const Moving& m : m_moving) {
            const double l = std::min(box.left(), m.start.left());
            const double t = std::min(box.top(), m.start.top());
            const double r = std::max(box.right(), m.start.right());
            const double b = std::max(box.bottom(), m.start.bottom());
            box = { l, t, r - l, b - t };
        }
        const SnapResult snap = snapMove(box.translated(dx, dy), m_targets, options);
        const double sx = dx + snap.x.delta;
        const double sy = dy + snap.y.delta;
        std::vector<Rect> shown;
        for (const Moving& m : m_moving) {
            ObjectItem* item = m_view.m_objects.at(m.id);
            // A preview is relative to the item's parent, the overlay in page coordinates, hence
            // the parent's position is taken off for the item alone.
            const QPointF origin = item->parentItem()->pos();
            const Rect r = m.start.translated(sx, sy);
            item->setPreview(r.translated(-origin.x(), -origin.y()));
            shown.push_back(r);
        }
        m_view.m_overlay->setSelection(shown);
        m_view.m_overlay->setGuides(snap.x.guide, snap.y.guide);
        break;
    }
    case Kind::Resize: {
        SnapResult snap;
        std::vector<Rect> starts;
        for (const Moving& m : m_moving)
            starts.push_back(m.start);
        // Moves the dragged edges of the starting box by the whole mouse distance and then snaps
        // them; the guides to draw come back through `snap`.
        const Rect box = snapResize(resizeEdges(boundsOf(starts), m_edges, dx, dy), m_edges, m_targets, options, &snap);
        // A single object takes the box itself, while several are scaled into it. Both keep the
        // order of m_moving, which the loop below relies on.
        const std::vector<Rect> rects = m_moving.size() == 1 ? std::vector<Rect> { box } : resizeTogether(starts, box);
        for (std::size_t i = 0; i < m_moving.size(); ++i) {
            ObjectItem* item = m_view.m_objects.at(m_moving[i].id);
            const QPointF origin = item->parentItem()->pos();
            item->setPreview(rects[i].translated(-origin.x(), -origin.y()));
        }
        m_view.m_overlay->setSelection(rects);
        m_view.m_overlay->setGuides(snap.x.guide, snap.y.guide);
        break;
    }
    case Kind::BandHeight: {
        // The height stops at zero when the edge is dragged above the band's top. Only the grid
        // applies here: with 5 mm steps, 10 mm dragged by 3.2 gives 13.2 and shows as 15.
        double h = std::max(0.0, m_bandStartHeight + dy);
        if (options.toGrid)
            h = std::round(h / options.gridMm) * options.gridMm;
        showBandHeight(h);
        break;
    }
    case Kind::Rubber:
    case Kind::Insert: {
        const Rect r = spanned(m_start.x(), m_start.y(), p.x(), p.y());
        m_view.m_overlay->setRubberBand(r);
        // Drawing a new object shows the frame alone; the selection changes for the rubber band
        // only.
        if (m_kind == Kind::Rubber) {
            // Built from scratch on every move, so objects drop out again when the frame shrinks.
            // The modifiers are those of the press, and objects selected before are not added
            // twice.
            std::vector<ElementId> sel;
            if (m_modifiers & (Qt::ShiftModifier | Qt::ControlModifier))
                sel = m_selectionAtStart;
            for (const engine::Band& band : m_view.m_document->report().bands)
                for (const engine::ReportObject& o : band.objects)
                    if (m_view.objectPageRect(o.id)->intersects(r) && std::find(sel.begin(), sel.end(), o.id) == sel.end())
                        sel.push_back(o.id);
            m_view.setSelection(sel);
        }
        break;
    }
    case Kind::None:
        break;
    }
    return true;
}

// The bands below the dragged edge move with it; the document changes on release.
void CanvasGestures::showBandHeight(double height)
{
    m_bandHeight = height;
    const auto& bands = m_view.m_document->report().bands;
    // Stays zero until the dragged band is reached, so the bands above keep their place. The
    // difference is taken against the document's height, which is still the old one.
    double shift = 0;
    for (std::size_t i = 0; i < bands.size(); ++i) {
        BandItem* item = m_view.m_bands.at(bands[i].id);
        if (bands[i].id == m_band) {
            item->setPreviewHeight(height);
            shift = height - bands[i].height;
            continue;
        }
        item->setPos(m_view.m_layout.bands[i].x, m_view.m_layout.bands[i].y + shift);
    }
}

// Splits the moved objects into those that stay in their band and those that change it, then
// issues the edits. The new places are read from the items while their previews are up, so this
// has to run before dropPreviews().
void CanvasGestures::finishMove()
{
    const engine::TemplateDocument& doc = *m_view.m_document;
    std::vector<std::pair<ElementId, engine::RectMm>> stay;
    std::vector<std::pair<ElementId, std::vector<std::pair<ElementId, engine::RectMm>>>> across;
    for (const Moving& m : m_moving) {
        const Rect r = *m_view.objectPageRect(m.id);
        ElementId from = doc.bandOf(m.id);
        // The top edge decides, not the middle: an object hanging down over the next band still
        // belongs to the one where it begins. Outside all bands it stays with its old one.
        ElementId to = m_view.bandIdAt(r.top());
        // An object stays in its band unless its top edge went into another band.
        if (!to || to == from) {
            // The document stores positions relative to the band, so the page position loses the
            // band's origin: a top at 62 in a band starting at 50 is stored as 12.
            const Rect band = *m_view.bandPageRect(from);
            stay.emplace_back(m.id, engine::RectMm { r.x - band.x, r.y - band.y, r.width, r.height });
            continue;
        }
        const Rect band = *m_view.bandPageRect(to);
        // Collects the objects by target band, so that each target takes one command.
        auto it = std::find_if(across.begin(), across.end(), [&](const auto& e) { return e.first == to; });
        if (it == across.end())
            it = across.insert(across.end(), { to, {} });
        it->second.emplace_back(m.id, engine::RectMm { r.x - band.x, r.y - band.y, r.width, r.height });
    }
    engine::TemplateDocument& edit = *m_view.m_document;
    // One command needs no wrapping. As soon as there are two, say one object staying and one
    // going to another band, the macro makes them a single undo step.
    const bool macro = !across.empty() && (across.size() > 1 || !stay.empty());
    if (macro)
        edit.beginMacro(QStringLiteral("移动"));
    if (!stay.empty())
        (void)edit.setGeometry(stay);
    for (const auto& [band, placements] : across)
        (void)edit.moveObjectsToBand(placements, band);
    if (macro)
        edit.endMacro();
}

bool CanvasGestures::release(QMouseEvent* event)
{
    const Kind kind = m_kind;
    if (kind == Kind::None)
        return false;
    const QPointF p = scenePos(event);
    const bool dragged = m_dragging;
    // Ended before anything is committed, so that active() already answers no while the document
    // and the view react to the edit.
    m_kind = Kind::None;
    m_dragging = false;
    m_view.m_overlay->setGuides(std::nullopt, std::nullopt);
    m_view.m_overlay->setRubberBand(std::nullopt);
    switch (kind) {
    case Kind::Move:
        if (dragged)
            finishMove();
        break;
    case Kind::Resize:
        if (dragged) {
            std::vector<std::pair<ElementId, Rect>> rects;
            // Like finishMove(), this reads the previewed rectangles and so must come before
            // dropPreviews().
            for (const Moving& m : m_moving)
                rects.emplace_back(m.id, *m_view.objectPageRect(m.id));
            m_view.commitPageRects(rects);
        }
        break;
    case Kind::BandHeight:
        // A click on the edge, or a drag that ends at the old height, selects the band and leaves
        // the document alone.
        if (dragged && std::abs(m_bandHeight - m_bandStartHeight) > 1e-9)
            (void)m_view.m_document->setProperty({ m_band }, "height", engine::PropertyValue(m_bandHeight));
        else
            m_view.setSelection({ m_band });
        break;
    case Kind::Rubber:
        // A click on empty space selects the band at that height, also from up to 45 mm left of
        // the paper, or clears the selection. With Shift or Ctrl the selection stays as it is.
        if (!dragged && !(m_modifiers & (Qt::ShiftModifier | Qt::ControlModifier))) {
            const ElementId band = m_view.bandIdAt(p.y());
            m_view.setSelection(band && p.x() >= m_view.m_layout.paper.left() - 45 ? std::vector<ElementId> { band }
                                                                                        : std::vector<ElementId> {});
        }
        break;
    case Kind::Insert: {
        // A click gives an empty rectangle at the pointer, and insertObject() is told by its last
        // argument that no size was drawn. The same goes for a drag whose width is zero after
        // rounding.
        Rect r = dragged ? spanned(m_start.x(), m_start.y(), p.x(), p.y()) : Rect { p.x(), p.y(), 0, 0 };
        const SnapOptions options = snapOptions(event->modifiers());
        if (options.toGrid) {
            // Rounds the edges and takes the size from them, so both sides lie on the grid: with 5
            // mm steps, 11 to 23 becomes 10 to 25, a width of 15.
            const auto g = [&](double v) { return std::round(v / options.gridMm) * options.gridMm; };
            const double l = g(r.left()), t = g(r.top()), rr = g(r.right()), b = g(r.bottom());
            r = { l, t, rr - l, b - t };
        }
        const engine::ObjectKind tool = *m_view.m_insertTool;
        // The tool is put away only after a successful insertion; otherwise it stays ready for
        // another try.
        if (m_view.insertObject(tool, r, dragged && r.width > 0)) {
            m_view.setInsertTool(std::nullopt);
            emit m_view.insertToolChanged();
        }
        break;
    }
    case Kind::None:
        break;
    }
    dropPreviews(kind);
    m_view.updateOverlay();
    return true;
}

// Items drop their previews: where the document changed they show the new geometry, where it
// refused the edit (or the gesture was cancelled) the old one.
void CanvasGestures::dropPreviews(Kind kind)
{
    // Looks items up with find(), so an id that no longer has an item is skipped.
    for (const Moving& m : m_moving)
        if (auto it = m_view.m_objects.find(m.id); it != m_view.m_objects.end())
            it->second->setPreview(std::nullopt);
    m_moving.clear();
    if (kind == Kind::BandHeight) {
        if (auto it = m_view.m_bands.find(m_band); it != m_view.m_bands.end())
            it->second->setPreviewHeight(std::nullopt);
        // Puts the bands that showBandHeight() shifted back where the document has them.
        m_view.relayout();
    }
}

void CanvasGestures::cancel()
{
    if (m_kind == Kind::None)
        return;
    const Kind kind = m_kind;
    m_kind = Kind::None;
    m_dragging = false;
    dropPreviews(kind);
    // Only the rubber band's changes to the selection are taken back; a selection made by pressing
    // on an object before moving it stays.
    if (kind == Kind::Rubber)
        m_view.setSelection(m_selectionAtStart);
    m_view.m_overlay->setGuides(std::nullopt, std::nullopt);
    m_view.m_overlay->setRubberBand(std::nullopt);
    m_view.updateOverlay();
}

} // namespace tarnvel::designer
