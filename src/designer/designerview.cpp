/*
 * Shows a report template as a zoomable page in millimetres and turns mouse, key and drop input
 * into selection changes and edits. Structural changes in the document rebuild every band and
 * object item, while smaller ones refresh the items concerned and lay the bands out again if a
 * band was among them. The id-to-item maps, the page layout and the ordered selection are the
 * shared state behind hit testing, the selection frame and the commands. Mouse input passes
 * through the table tool, then the gestures, then the base class, and the first to take it ends
 * the chain.
 */
#include "designer/designerview.h"

#include "designer/canvasclipboard.h"
#include "designer/canvasgestures.h"
#include "designer/fielddrag.h"
#include "designer/ruler.h"
#include "designer/tabletool.h"
#include "engine/model/properties.h"
#include "engine/model/templatedocument.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QScrollBar>
#include <QUndoStack>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <set>

namespace tarnvel::designer {

using engine::ElementId;
using engine::ObjectKind;

namespace {

// Serves as both viewport margin and ruler thickness, so the rulers exactly fill the strips that
// the margins leave free.
constexpr int RulerPx = 22;
constexpr double GutterMm = 40; // left of the paper, for the band tags

} // namespace

// The gestures and the table tool receive the view before the constructor body has run, when the
// page, overlay and ruler pointers are still null.
DesignerView::DesignerView(engine::TemplateDocument* document, QWidget* parent)
    : QGraphicsView(parent)
    , m_document(document)
    , m_scene(new QGraphicsScene(this))
    , m_gestures(std::make_unique<CanvasGestures>(*this))
    , m_table(new TableTool(*this))
{
    m_shared.document = document;
    setScene(m_scene);
    setAcceptDrops(true);
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    // Keeps the base class from starting its own rubber band or hand scrolling alongside the drags
    // that m_gestures handles.
    setDragMode(QGraphicsView::NoDrag);
    // Makes zooming pivot on the point under the cursor; the fit functions therefore call centerOn
    // after setZoom.
    setTransformationAnchor(QGraphicsView::AnchorUnderMouse);
    setViewportUpdateMode(QGraphicsView::MinimalViewportUpdate);
    setOptimizationFlags(QGraphicsView::DontSavePainterState);
    setRenderHint(QPainter::Antialiasing, true);
    setRenderHint(QPainter::TextAntialiasing, true);
    setBackgroundBrush(QColor(0xd8, 0xdc, 0xe2));
    setViewportMargins(RulerPx, RulerPx, 0, 0);
    m_hRuler = new Ruler(this, Qt::Horizontal);
    m_vRuler = new Ruler(this, Qt::Vertical);

    m_page = new PageItem(m_shared);
    m_scene->addItem(m_page);
    m_overlay = new OverlayItem(QRectF());
    m_scene->addItem(m_overlay);

    connect(document, &engine::TemplateDocument::structureChanged, this, &DesignerView::rebuild);
    connect(document, &engine::TemplateDocument::changed, this, &DesignerView::onChanged);
    connect(document, &engine::TemplateDocument::selectionRequested, this, &DesignerView::setSelection);
    // Has to come after the items and rulers are created, because rebuild uses the page, the
    // overlay and both rulers without checking them.
    rebuild();
    // Called directly because setZoom returns early when the zoom is unchanged, so setZoom(1)
    // would leave the initial scale unset.
    applyTransform();
}

DesignerView::~DesignerView() = default;

// ---- Following the document

void DesignerView::rebuild()
{
    // Comes before the deletions, so that whatever cancelling touches still finds the old items
    // and layout.
    m_gestures->cancel();
    // Deleting an item also takes it out of the scene. The pointers in m_objects dangle from here
    // on, so both maps are emptied before anything looks an id up.
    for (auto& [id, item] : m_bands)
        delete item; // deletes its object items too
    m_bands.clear();
    m_objects.clear();
    const engine::Report& report = m_document->report();
    m_layout = layoutPage(report);
    for (std::size_t i = 0; i < report.bands.size(); ++i) {
        const engine::Band& band = report.bands[i];
        auto* bandItem = new BandItem(m_shared, band.id, 0);
        // Layout bands and report bands are matched by index, so m_layout must come from this same
        // report.
        bandItem->setGeometry(m_layout.bands[i]);
        m_scene->addItem(bandItem);
        m_bands.emplace(band.id, bandItem);
        for (std::size_t k = 0; k < band.objects.size(); ++k) {
            auto* item = new ObjectItem(m_shared, band.objects[k].id, bandItem);
            // Stacking follows the order in the band: the first object gets 0 and later ones lie
            // above it. Numbering restarts in each band, which objectAt has to allow for.
            item->setZValue(static_cast<double>(k));
            m_objects.emplace(band.objects[k].id, item);
        }
    }
    m_page->setGeometry(m_layout.paper, m_layout.printable);
    const QRectF area = canvasRect();
    m_overlay->setArea(area);
    m_scene->setSceneRect(area);
    // Keep what still exists selected.
    std::vector<ElementId> kept;
    for (ElementId id : m_selection)
        if (m_objects.count(id) || m_bands.count(id))
            kept.push_back(id);
    // Listeners hear only of a real loss. With 5 and 9 selected and 9 gone from the document, kept
    // is {5} and the signal goes out; if both survive, it stays silent.
    const bool changed = kept != m_selection;
    m_selection = kept;
    // The band items are new and have lost their selected flag. Objects need no such step, since
    // the overlay draws their selection from m_selection.
    for (ElementId id : m_selection)
        if (auto it = m_bands.find(id); it != m_bands.end())
            it->second->setSelected(true);
    updateOverlay();
    m_hRuler->update();
    m_vRuler->update();
    if (changed)
        emit selectionChanged();
}

void DesignerView::onChanged(const std::vector<ElementId>& ids)
{
    bool bandsChanged = false;
    for (ElementId id : ids) {
        // An id is looked up as an object first, then as a band; one that is neither is skipped.
        if (auto it = m_objects.find(id); it != m_objects.end())
            it->second->refresh();
        else if (auto b = m_bands.find(id); b != m_bands.end()) {
            // Only noted here, so that several changed bands cost a single layout after the loop.
            bandsChanged = true;
            b->second->update();
        }
    }
    if (bandsChanged)
        relayout();
    // Follows relayout because the frame is computed from the band positions, which may just have
    // moved.
    updateOverlay();
}

// Band heights changed: bands below move, a continuous page grows.
void DesignerView::relayout()
{
    const engine::Report& report = m_document->report();
    m_layout = layoutPage(report);
    // Existing items are moved rather than recreated. Objects are children of their band item and
    // travel with it.
    for (std::size_t i = 0; i < report.bands.size(); ++i)
        if (auto it = m_bands.find(report.bands[i].id); it != m_bands.end())
            it->second->setGeometry(m_layout.bands[i]);
    m_page->setGeometry(m_layout.paper, m_layout.printable);
    const QRectF area = canvasRect();
    m_overlay->setArea(area);
    m_scene->setSceneRect(area);
    m_vRuler->update();
}

QRectF DesignerView::canvasRect() const
{
    const Rect& p = m_layout.paper;
    // The paper's top left corner is the origin, so the gutter has negative x. Paper of 210 x 297
    // mm gives an area from (-40, -10), 260 wide and 317 high.
    return QRectF(-GutterMm, -10, p.width + GutterMm + 10, p.height + 20);
}

// ---- Selection


void DesignerView::setSelection(const std::vector<ElementId>& ids)
{
    // Drops unknown ids and repeats while keeping the order of first appearance: {3, 3, 7} becomes
    // {3} if 7 is not on the canvas.
    std::vector<ElementId> next;
    for (ElementId id : ids)
        if ((m_objects.count(id) || m_bands.count(id)) && std::find(next.begin(), next.end(), id) == next.end())
            next.push_back(id);
    // The comparison includes order, so the same ids in another order count as a change. An equal
    // selection still refreshes the overlay, as the objects may have moved meanwhile.
    if (next == m_selection) {
        updateOverlay();
        return;
    }
    for (auto& [id, item] : m_bands)
        item->setSelected(std::find(next.begin(), next.end(), id) != next.end());
    m_selection = std::move(next);
    updateOverlay();
    emit selectionChanged();
}

std::vector<ElementId> DesignerView::selectedObjects() const
{
    std::vector<ElementId> out;
    for (ElementId id : m_selection)
        if (m_objects.count(id))
            out.push_back(id);
    return out;
}

void DesignerView::updateOverlay()
{
    // Selected bands add no rectangle, because objectPageRect knows only objects; they are marked
    // through setSelected on their own item.
    std::vector<Rect> rects;
    for (ElementId id : m_selection)
        if (auto r = objectPageRect(id))
            rects.push_back(*r);
    m_overlay->setScale(pixelsPerMm());
    m_overlay->setSelection(rects);
}

std::optional<Rect> DesignerView::objectPageRect(ElementId id) const
{
    auto it = m_objects.find(id);
    if (it == m_objects.end())
        return std::nullopt;
    const Rect r = it->second->rect();
    // The object's rectangle is relative to its band item, which rebuild always sets as parent.
    // With the parent at (10, 30), a rectangle at (5, 2) lands at (15, 32).
    const QPointF origin = it->second->parentItem()->pos();
    return r.translated(origin.x(), origin.y());
}

std::optional<Rect> DesignerView::bandPageRect(ElementId band) const
{
    auto it = m_bands.find(band);
    if (it == m_bands.end())
        return std::nullopt;
    return it->second->rect();
}

ObjectItem* DesignerView::objectAt(const QPointF& p) const
{
    // Topmost first; a thin line is picked within a few pixels.
    const double tolerance = 3 / pixelsPerMm();
    ObjectItem* best = nullptr;
    double bestZ = -1;
    int bestBand = -1;
    const engine::Report& report = m_document->report();
    for (std::size_t b = 0; b < report.bands.size(); ++b) {
        for (const engine::ReportObject& o : report.bands[b].objects) {
            auto it = m_objects.find(o.id);
            if (it == m_objects.end())
                continue;
            // Dereferenced without a check because the id was found in m_objects just above.
            const Rect r = *objectPageRect(o.id);
            const Rect grown { r.x - tolerance, r.y - tolerance, r.width + 2 * tolerance, r.height + 2 * tolerance };
            if (!grown.contains(p.x(), p.y()))
                continue;
            const int band = static_cast<int>(b);
            // The band is compared before the z value, since z restarts at 0 in each band: the
            // first object of band 2 beats the fifth of band 1. On equal z the later object wins.
            if (!best || band > bestBand || (band == bestBand && it->second->zValue() >= bestZ)) {
                best = it->second;
                bestZ = it->second->zValue();
                bestBand = band;
            }
        }
    }
    return best;
}

ElementId DesignerView::bandIdAt(double y) const
{
    // Only the height counts, so a point beside the paper still belongs to the band at that level.
    // The result 0 means no band, and dragMoveEvent relies on that.
    const int index = m_layout.bandAt(y);
    if (index < 0)
        return 0;
    return m_document->report().bands[static_cast<std::size_t>(index)].id;
}

// ---- Zoom

double DesignerView::pixelsPerMm() const { return m_zoom * logicalDpiX() / 25.4; }

bool DesignerView::textOverflows(ElementId id) const
{
    const auto it = m_objects.find(id);
    return it != m_objects.end() && it->second->overflows();
}

QPoint DesignerView::viewPointOf(double xMm, double yMm) const { return mapFromScene(QPointF(xMm, yMm)); }

void DesignerView::applyTransform()
{
    // Makes one scene unit one millimetre: at 96 dpi and zoom 1 the factor is 96 / 25.4, about
    // 3.78. The overlay is updated afterwards because it keeps a copy of this scale.
    const double s = pixelsPerMm();
    setTransform(QTransform::fromScale(s, s));
    updateOverlay();
    m_hRuler->update();
    m_vRuler->update();
}

void DesignerView::setZoom(double zoom)
{
    zoom = std::clamp(zoom, MinZoom, MaxZoom);
    // Also catches zooming further at a limit: zoomIn at 4.0 asks for 5.0, is clamped back to 4.0
    // and emits nothing.
    if (std::abs(zoom - m_zoom) < 1e-9)
        return;
    m_zoom = zoom;
    applyTransform();
    emit zoomChanged(m_zoom);
}

void DesignerView::zoomIn() { setZoom(m_zoom * 1.25); }
void DesignerView::zoomOut() { setZoom(m_zoom / 1.25); }

void DesignerView::fitPage()
{
    const QRectF area = canvasRect();
    const QSize vp = viewport()->size();
    const double perMm = logicalDpiX() / 25.4;
    // The tighter direction decides. At 96 dpi, a 1040 x 600 pixel viewport and a 260 x 317 mm
    // area give about 1.06 and 0.50, so 0.50 is used. perMm leaves out the current zoom, because
    // the result replaces it.
    setZoom(std::min(vp.width() / (area.width() * perMm), vp.height() / (area.height() * perMm)));
    centerOn(area.center());
}

void DesignerView::fitWidth()
{
    const QRectF area = canvasRect();
    const double perMm = logicalDpiX() / 25.4;
    // Room for the scroll bar is set aside even while it is hidden; otherwise its appearance would
    // narrow the viewport and the page would no longer fit.
    const int scrollBar = verticalScrollBar()->sizeHint().width();
    setZoom((viewport()->width() - scrollBar) / (area.width() * perMm));
    // Aiming at the top edge scrolls as far up as the scene rectangle allows, which shows the
    // start of the page.
    centerOn(area.center().x(), area.top());
}

void DesignerView::fitOnOpen()
{
    constexpr double SmallPageMm = 150;
    // Both sides must be small: a 100 x 150 mm page is shown whole, while one of 80 x 200 mm is
    // fitted to the width.
    if (m_layout.paper.width <= SmallPageMm && m_layout.paper.height <= SmallPageMm)
        fitPage();
    else
        fitWidth();
}

void DesignerView::wheelEvent(QWheelEvent* event)
{
    if (event->modifiers() & Qt::ControlModifier) {
        // A usual wheel notch reports 120. Integer division turns 240 into 2 steps, a factor of
        // about 1.32, and anything short of 120 into 0.
        const int steps = event->angleDelta().y() / 120;
        if (steps != 0)
            setZoom(m_zoom * std::pow(1.15, steps));
        // Accepted even when no step resulted, so the canvas never scrolls while Ctrl is held.
        event->accept();
        return;
    }
    QGraphicsView::wheelEvent(event);
}

void DesignerView::resizeEvent(QResizeEvent* event)
{
    QGraphicsView::resizeEvent(event);
    // Read after the base class has handled the resize. The rulers sit outside the viewport, in
    // its margins, and so are placed relative to its geometry.
    const QRect vp = viewport()->geometry();
    m_hRuler->setGeometry(vp.left(), vp.top() - RulerPx, vp.width(), RulerPx);
    m_vRuler->setGeometry(vp.left() - RulerPx, vp.top(), RulerPx, vp.height());
}

void DesignerView::scrollContentsBy(int dx, int dy)
{
    QGraphicsView::scrollContentsBy(dx, dy);
    // The rulers are separate widgets that scrolling the viewport does not repaint, yet their
    // scale depends on the scroll position.
    m_hRuler->update();
    m_vRuler->update();
}

// ---- Settings

void DesignerView::setInsertTool(std::optional<ObjectKind> kind)
{
    // Emits nothing itself; code that puts the tool away, such as Escape, emits insertToolChanged
    // separately.
    m_insertTool = kind;
    viewport()->setCursor(kind ? Qt::CrossCursor : Qt::ArrowCursor);
}

void DesignerView::setSnapEnabled(bool enabled) { m_snapEnabled = enabled; }

void DesignerView::setGridEnabled(bool enabled)
{
    // Also changes the arrow keys: without Ctrl they move by the grid spacing while the grid
    // shows, and by 1 mm otherwise.
    m_shared.gridVisible = enabled;
    m_page->update();
}

// ---- Input

void DesignerView::mousePressEvent(QMouseEvent* event)
{
    setFocus(Qt::MouseFocusReason);
    if (m_table->press(event))
        return;
    // Gestures see only the left button; other presses go straight to the base class.
    if (event->button() != Qt::LeftButton || !m_gestures->press(event))
        QGraphicsView::mousePressEvent(event);
}

void DesignerView::mouseMoveEvent(QMouseEvent* event)
{
    if (m_table->move(event))
        return;
    // No button is checked here: mouse tracking is on, so moves also arrive while nothing is
    // pressed.
    if (!m_gestures->move(event))
        QGraphicsView::mouseMoveEvent(event);
}

void DesignerView::mouseReleaseEvent(QMouseEvent* event)
{
    if (m_table->release(event))
        return;
    if (event->button() != Qt::LeftButton || !m_gestures->release(event))
        QGraphicsView::mouseReleaseEvent(event);
}

void DesignerView::mouseDoubleClickEvent(QMouseEvent* event)
{
    // A double click is a click here; editing texts in place is left to the property grid.
    mousePressEvent(event);
}

void DesignerView::keyPressEvent(QKeyEvent* event)
{
    const bool ctrl = event->modifiers() & Qt::ControlModifier;
    const bool shift = event->modifiers() & Qt::ShiftModifier;
    const double step = ctrl ? 0.1 : (m_shared.gridVisible ? m_shared.gridMm : 1.0);
    // Handed to nudge as its merge argument, which sets the repeats of a held arrow key apart from
    // separate presses.
    const bool repeat = event->isAutoRepeat();
    // Asked before the switch, so that the table tool can claim Delete and arrow keys that would
    // otherwise act on the selection.
    if (m_table->enabled() && tableKey(event, step))
        return;
    switch (event->key()) {
    case Qt::Key_Left:
        nudge(-step, 0, shift, repeat);
        return;
    case Qt::Key_Right:
        nudge(step, 0, shift, repeat);
        return;
    case Qt::Key_Up:
        nudge(0, -step, shift, repeat);
        return;
    case Qt::Key_Down:
        nudge(0, step, shift, repeat);
        return;
    case Qt::Key_Delete:
    case Qt::Key_Backspace:
        deleteSelection();
        return;
    case Qt::Key_Escape:
        // The table tool is always cancelled. Beyond that, one press undoes one thing: a running
        // gesture, else the insert tool, else the selection.
        m_table->cancel();
        if (m_gestures->active())
            m_gestures->cancel();
        else if (m_insertTool) {
            setInsertTool(std::nullopt);
            emit insertToolChanged();
        } else
            setSelection({});
        return;
    default:
        break;
    }
    // Zoom keys as people press them: Ctrl with + (with or without Shift), = or - (also on the keypad).
    if (ctrl && (event->key() == Qt::Key_Plus || event->key() == Qt::Key_Equal))
        zoomIn();
    else if (ctrl && (event->key() == Qt::Key_Minus || event->key() == Qt::Key_Underscore))
        zoomOut();
    else if (event->matches(QKeySequence::SelectAll))
        selectAll();
    else if (event->matches(QKeySequence::Copy))
        copy();
    else if (event->matches(QKeySequence::Cut))
        cut();
    else if (event->matches(QKeySequence::Paste))
        paste();
    else if (ctrl && event->key() == Qt::Key_D)
        duplicate();
    else
        QGraphicsView::keyPressEvent(event);
}

// The common edits at hand on the right button; a click on an unselected object selects it first.
void DesignerView::contextMenuEvent(QContextMenuEvent* event)
{
    const QPointF p = mapToScene(event->pos());
    if (ObjectItem* item = objectAt(p)) {
        // An object that is already selected leaves the selection alone, so the menu can act on
        // several objects at once.
        if (std::find(m_selection.begin(), m_selection.end(), item->id()) == m_selection.end())
            setSelection({ item->id() });
    }
    const bool objects = !selectedObjects().empty();
    QMenu menu(this);
    const auto add = [&](const QString& text, const QKeySequence& keys, void (DesignerView::*slot)(), bool enabled) {
        QAction* action = menu.addAction(text);
        action->setShortcut(keys);
        action->setEnabled(enabled);
        connect(action, &QAction::triggered, this, slot);
    };
    add(QStringLiteral("剪切"), QKeySequence::Cut, &DesignerView::cut, objects);
    add(QStringLiteral("复制"), QKeySequence::Copy, &DesignerView::copy, objects);
    add(QStringLiteral("粘贴"), QKeySequence::Paste, &DesignerView::paste, true);
    add(QStringLiteral("复制对象"), QKeySequence(Qt::CTRL | Qt::Key_D), &DesignerView::duplicate, objects);
    // Enabled for any selection, bands included, while cutting, copying and reordering need at
    // least one object.
    add(QStringLiteral("删除"), QKeySequence::Delete, &DesignerView::deleteSelection, !m_selection.empty());
    menu.addSeparator();
    add(QStringLiteral("置于顶层"), {}, &DesignerView::bringToFront, objects);
    add(QStringLiteral("置于底层"), {}, &DesignerView::sendToBack, objects);
    menu.addSeparator();
    add(QStringLiteral("全选"), QKeySequence::SelectAll, &DesignerView::selectAll, true);
    // Blocks until the menu closes, so the menu on the stack outlives its actions.
    menu.exec(event->globalPos());
}

// ---- Drops

void DesignerView::dragEnterEvent(QDragEnterEvent* event)
{
    const QMimeData* mime = event->mimeData();
    if (mime->hasFormat(QString::fromLatin1(FieldMimeType)) || mime->hasFormat(QString::fromLatin1(ObjectKindMimeType)))
        event->acceptProposedAction();
    else
        event->ignore();
}

void DesignerView::dragMoveEvent(QDragMoveEvent* event)
{
    const QPointF p = mapToScene(event->position().toPoint());
    // Refuses the drop above or below the bands, and the cursor shows this during the drag.
    if (bandIdAt(p.y()) != 0)
        event->acceptProposedAction();
    else
        event->ignore();
}

void DesignerView::dropEvent(QDropEvent* event)
{
    // The object kind is tried only if dropField returned false, so one drop is not handled twice.
    if (dropField(event) || dropObjectKind(event))
        event->acceptProposedAction();
    else
        event->ignore();
}

} // namespace tarnvel::designer
