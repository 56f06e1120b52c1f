#pragma once

#include "designer/arrange.h"
#include "designer/pagelayout.h"
#include "designer/sceneitems.h"
#include "designer/snapping.h"
#include "engine/model/model.h"
#include "engine/model/templatedocument.h"

#include <QGraphicsView>

#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

namespace tarnvel::designer {

class CanvasGestures;
class Ruler;
class TableTool;

// The canvas: a view of a TemplateDocument. The page in millimetres with rulers, the bands
// stacked with their kind and name, one scene item per band and per object holding only the
// element's id. Every edit goes to the document as one undo command (a drag is one step, sent on
// release); the view follows the document's signals, and undo/redo select again what they changed.
//
// Mouse: click selects (Shift or Ctrl adds and removes), a drag on the empty page draws a rubber
// band, a drag moves the selection (snapping to the grid and to other objects' edges and centres
// with guide lines; Alt held snaps to nothing), the handles of the selection resize it (several
// objects together, each keeping its share of the box around them), a band's lower edge sets
// its height, Ctrl+wheel zooms. With an insert tool, a click puts a new object of its default
// size, a drag draws it.
// Keys: arrows move the selection by the grid step (Ctrl: 0.1 mm), Shift+arrows resize it;
// Delete, Ctrl+A, Ctrl+X/C/V, Ctrl+D, Escape.
// Drops: a field (FieldMimeType) becomes a text bound to it; held Shift on a data band also puts
// its caption into the column header above. An object kind (ObjectKindMimeType) becomes a new
// object of that kind.
class DesignerView : public QGraphicsView {
    Q_OBJECT
public:
    // A tool bar button dragged onto the canvas: payload is the object kind's file name ("text",
    // "line", "rect", "barcode", "image").
    static constexpr char ObjectKindMimeType[] = "application/x-tarnvel-object-kind";

    explicit DesignerView(engine::TemplateDocument* document, QWidget* parent = nullptr);
    ~DesignerView() override;

    engine::TemplateDocument* document() const { return m_document; }
    // Editing a table by column (off until switched on).
    TableTool* tableTool() const { return m_table; }

    // Selected bands and objects, in the order they were selected. An empty selection stands for
    // the page.
    std::vector<engine::ElementId> selection() const { return m_selection; }
    void setSelection(const std::vector<engine::ElementId>& ids);

    double zoom() const { return m_zoom; }
    std::optional<engine::ObjectKind> insertTool() const { return m_insertTool; }
    bool snapEnabled() const { return m_snapEnabled; }
    bool gridEnabled() const { return m_shared.gridVisible; }

    // Where things are on the canvas, in page millimetres (for tools and tests).
    const PageLayout& pageLayout() const { return m_layout; }
    std::optional<Rect> objectPageRect(engine::ElementId id) const;
    QPoint viewPointOf(double xMm, double yMm) const;
    // Whether the canvas marks this object's text as cut off by its box.
    bool textOverflows(engine::ElementId id) const;

    static constexpr double MinZoom = 0.25;
    static constexpr double MaxZoom = 4.0;

signals:
    void selectionChanged();
    void zoomChanged(double zoom);
    // The insert tool went back to none after an object was put down.
    void insertToolChanged();
    // An object was put down with the insert tool or dropped from the object tool bar.
    void objectInserted(engine::ElementId id, engine::ObjectKind kind);

public slots:
    void setZoom(double zoom); // 1.0 is 100 %: a millimetre on screen is a millimetre
    void zoomIn();
    void zoomOut();
    void fitPage();
    void fitWidth();
    // How a template opens: a small page (a label, a piece of a roll) whole in the window,
    // others to the width of the window.
    void fitOnOpen();
    void setInsertTool(std::optional<engine::ObjectKind> kind);
    void setSnapEnabled(bool enabled);
    void setGridEnabled(bool enabled);

    void alignSelection(Alignment alignment);
    void distributeSelection(Axis axis);
    void sameSizeSelection(Axis axis);
    void bringToFront();
    void sendToBack();
    void raiseSelection();
    void lowerSelection();

    void cut();
    void copy();
    void paste();
    void duplicate();
    void deleteSelection();
    void selectAll();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    friend class CanvasGestures;
    friend class TableTool;
    // The table tool's keys: Delete, Alt+arrows to move and Shift+arrows to resize a column.
    bool tableKey(QKeyEvent* event, double step);

    void rebuild();
    void onChanged(const std::vector<engine::ElementId>& ids);
    void relayout();
    void updateOverlay();
    void applyTransform();
    double pixelsPerMm() const;
    QRectF canvasRect() const;

    // Elements under a page point.
    ObjectItem* objectAt(const QPointF& pageMm) const;
    engine::ElementId bandIdAt(double yMm) const;
    std::optional<Rect> bandPageRect(engine::ElementId band) const;
    std::vector<engine::ElementId> selectedObjects() const;

    // Writes page rectangles of objects back as band-relative geometry, one undo step.
    void commitPageRects(const std::vector<std::pair<engine::ElementId, Rect>>& rects, bool merge = false);
    void nudge(double dx, double dy, bool resize, bool merge);
    void reorder(engine::ZOrder order);
    bool dropField(QDropEvent* event);
    bool dropObjectKind(QDropEvent* event);
    engine::ElementId insertObject(engine::ObjectKind kind, const Rect& pageRect, bool sized);

    engine::TemplateDocument* m_document;
    CanvasShared m_shared;
    QGraphicsScene* m_scene;
    PageItem* m_page = nullptr;
    OverlayItem* m_overlay = nullptr;
    std::unordered_map<engine::ElementId, BandItem*> m_bands;
    std::unordered_map<engine::ElementId, ObjectItem*> m_objects;
    PageLayout m_layout;
    std::vector<engine::ElementId> m_selection;
    double m_zoom = 1;
    std::optional<engine::ObjectKind> m_insertTool;
    bool m_snapEnabled = true;
    std::unique_ptr<CanvasGestures> m_gestures;
    TableTool* m_table = nullptr;
    Ruler* m_hRuler = nullptr;
    Ruler* m_vRuler = nullptr;
};

} // namespace tarnvel::designer
