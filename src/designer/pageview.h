#pragma once

#include <QList>
#include <QRectF>
#include <QWidget>

namespace tarnvel::designer {

class PreviewDocument;

// One page of a preview at a zoom factor, with the matches of a search marked.
class PageView : public QWidget {
    Q_OBJECT

public:
    explicit PageView(const PreviewDocument& document, QWidget* parent = nullptr);

    void setPage(int page);
    int page() const { return m_page; }
    // 1.0 shows the page at its real size on the screen.
    void setZoom(double zoom);
    double zoom() const { return m_zoom; }
    void setHighlights(QList<QRectF> rectsMm);

    QSize sizeHint() const override;
    // Pixels per millimetre at zoom 1.
    double pixelsPerMm() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    const PreviewDocument& m_document;
    int m_page = 0;
    double m_zoom = 1.0;
    QList<QRectF> m_highlights;
};

} // namespace tarnvel::designer
