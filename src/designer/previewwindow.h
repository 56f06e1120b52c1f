#pragma once

#include "core/common/result.h"

#include <QDialog>
#include <QPrinter>

#include <memory>

class QLabel;
class QLineEdit;
class QListWidget;
class QScrollArea;
class QSpinBox;
class QToolBar;
class QTreeWidget;

namespace tarnvel::engine {
struct PreparedReport;
}

namespace tarnvel::designer {

class PageView;
class PreviewDocument;

// The modal preview of a prepared report: print (with the print dialog), export to PDF, zoom and
// fit, page navigation with thumbnails, find text and page setup. Whatever the operator does,
// closing it ends the preview.
class PreviewWindow : public QDialog {
    Q_OBJECT

public:
    enum class Fit { None, Width, Page };

    explicit PreviewWindow(const PreviewDocument& document, QWidget* parent = nullptr);
    ~PreviewWindow() override;

    const PreviewDocument& document() const { return *m_document; }
    int pageCount() const;
    int page() const;
    void setPage(int page);
    double zoom() const;
    void setZoom(double zoom);
    void fit(Fit how);

    // Finds `text` from the page after the last match on; wraps around once. False when there is
    // no match anywhere.
    bool findNext(const QString& text);
    Result<void> exportPdf(const QString& path);
    // Prints on the printer as the print dialog left it: each page on paper of its own size, or,
    // once the operator chose a paper in the page setup, on that paper.
    Result<void> printTo(QPrinter& printer);
    void setPrinterPaper(bool chosen) { m_printerPaper = chosen; }
    // The printer the report's template names, where it names one (a system queue by name or a
    // receipt or label printer's address); empty for the system's default.
    QString templatePrinter() const;
    // Prints the pages on that printer as the service prints a job (raw printers in their own
    // command set), without a dialog.
    Result<void> printOnTemplatePrinter();
    bool printed() const { return m_printed; }

    // The pages shown, in a file of prepared pages, to be opened again later.
    Result<void> savePages(const QString& path);
    // Shows the pages of such a file instead of those shown now.
    Result<void> openPages(const QString& path);
    // The page list beside the pages: one entry per page, a click shows it.
    QTreeWidget* outline() const { return m_outline; }

    // What files of prepared pages are called in file dialogs.
    static QString pagesFileFilter();

public slots:
    void printWithDialog();
    void openWithDialog();
    void saveWithDialog();
    void exportWithDialog();
    void pageSetup();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void buildThumbnails();
    void buildOutline(QToolBar* toolbar);
    void fillOutline();
    void updatePageControls();
    void showDocument(const PreviewDocument* document);

    const PreviewDocument* m_document;
    // The pages of a file opened in the preview, once one was.
    std::unique_ptr<engine::PreparedReport> m_openedPages;
    std::unique_ptr<PreviewDocument> m_opened;
    QTreeWidget* m_outline = nullptr;
    PageView* m_view = nullptr;
    QScrollArea* m_scroll = nullptr;
    QListWidget* m_thumbnails = nullptr;
    QSpinBox* m_pageBox = nullptr;
    QLabel* m_pageCount = nullptr;
    QLineEdit* m_findBox = nullptr;
    QPrinter m_printer;
    Fit m_fit = Fit::None; // opens at 100 %; a fit the operator picks holds through resizes
    bool m_shown = false;
    int m_findPage = -1;
    QString m_findText;
    bool m_printed = false;
    bool m_printerPaper = false; // the page setup chose the paper
};

} // namespace tarnvel::designer
