#pragma once

#include "core/common/result.h"

#include <QList>
#include <QRectF>
#include <QSizeF>
#include <QString>

class QPainter;
class QPrinter;

namespace tarnvel::engine {
struct PreparedReport;
}

namespace tarnvel::designer {

// The prepared pages a preview shows. Page geometry is in millimetres from the page's top-left
// corner; painting scales it to whatever the painter's device is.
class PreviewDocument {
public:
    virtual ~PreviewDocument() = default;

    virtual int pageCount() const = 0;
    virtual QSizeF pageSizeMm(int page) const = 0;
    // Paints page `page` into `targetPx` (the page's full area on the painter's device).
    virtual void paintPage(int page, QPainter& painter, const QRectF& targetPx) const = 0;
    // Where `text` occurs on the page, in millimetres; case-insensitive.
    virtual QList<QRectF> find(int page, const QString& text) const = 0;
    // How pages meet the paper when printed from the preview.
    enum class PaperFit {
        PageSize,  // each page on paper of its own size, as the template says
        PrinterPaper, // the paper chosen in the page setup; each page scaled down to fit it
    };

    // Prints the pages the operator chose in the dialog (all when no range was given).
    virtual Result<void> print(QPrinter& printer, PaperFit fit = PaperFit::PageSize) const = 0;
    // Every page at its own size, in a PDF file.
    virtual Result<void> exportPdf(const QString& path) const = 0;
    // The engine's prepared pages behind the preview, for saving them; none when there are none.
    virtual const engine::PreparedReport* prepared() const { return nullptr; }
};

} // namespace tarnvel::designer
