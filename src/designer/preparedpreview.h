/*
 * Presents a prepared report through the PreviewDocument interface, so a preview can show, search,
 * print and export it. The report is only referred to and must outlive this object.
 */
#pragma once

#include "designer/previewdocument.h"
#include "engine/layout/pages.h"

#include <memory>

namespace tarnvel::engine {
class PageRenderer;
}

namespace tarnvel::designer {

// The report engine's prepared pages as a preview shows them.
class PreparedPreview final : public PreviewDocument {
public:
    explicit PreparedPreview(const engine::PreparedReport& report, QString title = {});
    ~PreparedPreview() override;

    int pageCount() const override;
    QSizeF pageSizeMm(int page) const override;
    void paintPage(int page, QPainter& painter, const QRectF& targetPx) const override;
    QList<QRectF> find(int page, const QString& text) const override;
    Result<void> print(QPrinter& printer, PaperFit fit = PaperFit::PageSize) const override;
    Result<void> exportPdf(const QString& path) const override;
    const engine::PreparedReport* prepared() const override { return &m_report; }

private:
    // Not owned: PreviewWindow::openPages() keeps the pages it loads beside the document for this
    // reason.
    const engine::PreparedReport& m_report;
    QString m_title;
    // Held by pointer, which also lets the const paintPage() and print() call a renderer that
    // changes its cache.
    std::unique_ptr<engine::PageRenderer> m_renderer;
};

} // namespace tarnvel::designer
