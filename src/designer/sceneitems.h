#pragma once

#include "designer/geometry.h"
#include "designer/objectpicture.h"
#include "engine/model/model.h"

#include <QGraphicsItem>

#include <optional>
#include <vector>

namespace tarnvel::engine {
class TemplateDocument;
}

namespace tarnvel::designer {

// The canvas's scene items. Scene units are millimetres with (0, 0) at the paper's top-left
// corner. Items hold an element id and read the element from the document when they draw;
// what they keep besides is their Qt geometry, refreshed when the document reports a change.

// What every item of one canvas shares.
struct CanvasShared {
    const engine::TemplateDocument* document = nullptr;
    PictureContext pictures;
    bool gridVisible = true;
    double gridMm = 1;
};

// The paper with its shadow, the printable area inside the margins, and the grid.
class PageItem : public QGraphicsItem {
public:
    explicit PageItem(CanvasShared& shared);
    void setGeometry(const Rect& paper, const Rect& printable);
    QRectF boundingRect() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

private:
    CanvasShared& m_shared;
    Rect m_paper;
    Rect m_printable;
};

// One band: its area, its lower edge (dragged to change the height) and a tag left of the
// paper with its kind and name. Its objects are child items, so they follow the band.
class BandItem : public QGraphicsItem {
public:
    BandItem(CanvasShared& shared, engine::ElementId id, double tagLeft);
    engine::ElementId id() const { return m_id; }
    // `rect` in page millimetres.
    void setGeometry(const Rect& rect);
    Rect rect() const { return m_rect; }
    // A height shown while its lower edge is dragged; nullopt returns to the model's.
    void setPreviewHeight(std::optional<double> height);
    void setSelected(bool selected);

    QRectF boundingRect() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

private:
    CanvasShared& m_shared;
    engine::ElementId m_id;
    Rect m_rect;
    double m_tagLeft; // page x of the tag's left side (relative to the band: tagLeft - rect.x)
    std::optional<double> m_previewHeight;
    bool m_selected = false;
};

// One object, drawn as the engine prints it. Positioned relative to its band item.
class ObjectItem : public QGraphicsItem {
public:
    ObjectItem(CanvasShared& shared, engine::ElementId id, QGraphicsItem* band);
    engine::ElementId id() const { return m_id; }
    // Reads position and size from the document and drops the picture, which is built again
    // when next drawn.
    void refresh();
    // Band-relative geometry shown while a drag is under way (the document is changed once, on
    // release); nullopt returns to the model's geometry.
    void setPreview(const std::optional<Rect>& rect);
    // Band-relative rectangle as shown now.
    Rect rect() const;
    // Whether its text is cut at the size shown now (marked on the canvas).
    bool overflows();

    QRectF boundingRect() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

private:
    void applyGeometry(const Rect& r);

    CanvasShared& m_shared;
    engine::ElementId m_id;
    QSizeF m_size;
    QSizeF m_pictureSize; // the size the picture was built for
    std::unique_ptr<ObjectPicture> m_picture;
    std::optional<bool> m_overflows; // measured when next asked, after a change of text or size
    bool m_previewing = false;
};

// Selection handles, snap guides and the rubber band, above everything. Only what changed is
// repainted.
class OverlayItem : public QGraphicsItem {
public:
    static constexpr double HandlePx = 7;

    explicit OverlayItem(const QRectF& area);
    void setArea(const QRectF& area);
    // The view's current scale, for the size of handles.
    void setScale(double pxPerMm) { m_pxPerMm = pxPerMm; }
    // Selected objects in page mm; a single one gets resize handles.
    void setSelection(const std::vector<Rect>& rects);
    void setGuides(std::optional<double> x, std::optional<double> y);
    void setRubberBand(const std::optional<Rect>& rect);

    // Page-mm rectangles of the eight handles of `r` for a view showing `pxPerMm`, in the order
    // of the edges they move (see handleEdges).
    static std::vector<Rect> handles(const Rect& r, double pxPerMm);
    static int handleEdges(int index);

    QRectF boundingRect() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

private:
    QRectF dirtyOf(const std::vector<Rect>& rects) const;

    QRectF m_area;
    double m_pxPerMm = 96 / 25.4;
    std::vector<Rect> m_selection;
    std::optional<double> m_guideX;
    std::optional<double> m_guideY;
    std::optional<Rect> m_rubberBand;
};

} // namespace tarnvel::designer
