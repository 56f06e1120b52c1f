/*
 * Shows the pages of a PreviewDocument in a dialog where the operator can turn, zoom, search,
 * print and export them. Page changes from the toolbar, the thumbnails, the page box and a search
 * meet in setPage, which brings the number into range, moves the PageView and has
 * updatePageControls copy the view's page back into the controls. The view holds the current page
 * and zoom; the window adds the fit mode and applies it again when the page, the window size or
 * the visibility changes. The print dialog and the page setup work on the same QPrinter, so a
 * choice made in one is there for the other.
 */
#include "designer/previewwindow.h"

#include "designer/filefailure.h"
#include "designer/pageview.h"
#include "designer/previewdocument.h"
#include "designer/screenfit.h"
#include "engine/common/errorwords.h"
#include "engine/common/engineerror.h"
#include "engine/layout/pages.h"
#include "engine/output/rawprint/rawprinter.h"

#include <QAction>
#include <QApplication>
#include <QPushButton>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPageSetupDialog>
#include <QPainter>
#include <QPrintDialog>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace tarnvel::designer {

namespace {

// setZoom and fit both clamp to these two limits, so repeated zoom steps end at 10 % and 800 %.
constexpr double MinZoom = 0.1;
constexpr double MaxZoom = 8.0;
constexpr int ThumbnailWidth = 96;

} // namespace

// The document is kept by pointer and not copied, so it must stay alive as long as the window
// shows it.
PreviewWindow::PreviewWindow(const PreviewDocument& document, QWidget* parent)
    : QDialog(parent)
    , m_document(&document)
    , m_printer(QPrinter::HighResolution)
{
    setObjectName(QStringLiteral("previewWindow"));
    setWindowTitle(QStringLiteral("预览"));
    setModal(true);
    setWindowFlag(Qt::WindowMaximizeButtonHint);
    resizeWithinScreen(*this, QSize(1000, 720));

    auto* toolbar = new QToolBar(this);
    toolbar->setObjectName(QStringLiteral("previewToolbar"));
    // Returning the action lets the caller go on with it: save is disabled through it and the
    // search box triggers find through it. An empty key sequence leaves the action without a
    // shortcut.
    const auto addAction = [&](const QString& name, const QString& text, const QKeySequence& keys, auto slot) {
        QAction* action = toolbar->addAction(text);
        action->setObjectName(name);
        action->setShortcut(keys);
        connect(action, &QAction::triggered, this, slot);
        return action;
    };
    addAction(QStringLiteral("previewPrint"), QStringLiteral("打印"), QKeySequence::Print, [this] { printWithDialog(); });
    addAction(QStringLiteral("previewOpen"), QStringLiteral("打开"), QKeySequence::Open, [this] { openWithDialog(); });
    // Saving needs prepared pages, so the action starts disabled for a document that has none.
    addAction(QStringLiteral("previewSave"), QStringLiteral("保存"), {}, [this] { saveWithDialog(); })
        ->setEnabled(m_document->prepared() != nullptr);
    addAction(QStringLiteral("previewExport"), QStringLiteral("导出PDF"), QKeySequence::Save, [this] { exportWithDialog(); });
    addAction(QStringLiteral("previewPageSetup"), QStringLiteral("页面设置"), {}, [this] { pageSetup(); });
    toolbar->addSeparator();
    // Zooming in and out use the same factor, so one step undoes the other (1.0, 1.25, 1.0) except
    // where a limit cuts a step short: 7.0 goes to 8.0 and back to 6.4.
    addAction(QStringLiteral("previewZoomIn"), QStringLiteral("放大"), QKeySequence::ZoomIn, [this] { setZoom(zoom() * 1.25); });
    addAction(QStringLiteral("previewZoomOut"), QStringLiteral("缩小"), QKeySequence::ZoomOut, [this] { setZoom(zoom() / 1.25); });
    addAction(QStringLiteral("previewZoom100"), QStringLiteral("100%"), {}, [this] { setZoom(1.0); });
    addAction(QStringLiteral("previewFitWidth"), QStringLiteral("页宽"), {}, [this] { fit(Fit::Width); });
    addAction(QStringLiteral("previewFitPage"), QStringLiteral("整页"), {}, [this] { fit(Fit::Page); });
    toolbar->addSeparator();
    addAction(QStringLiteral("previewFirst"), QStringLiteral("首页"), QKeySequence(Qt::Key_Home), [this] { setPage(0); });
    // No check for the first page is needed, because setPage turns -1 into 0; the next page action
    // relies on the same clamping at the end.
    addAction(QStringLiteral("previewPrior"), QStringLiteral("上页"), QKeySequence(Qt::Key_PageUp), [this] { setPage(page() - 1); });
    m_pageBox = new QSpinBox(this);
    m_pageBox->setObjectName(QStringLiteral("previewPageBox"));
    // The box counts from 1 while pages are numbered from 0. The lower bound of 1 on the maximum
    // keeps the range valid for a document without pages.
    m_pageBox->setRange(1, std::max(1, m_document->pageCount()));
    toolbar->addWidget(m_pageBox);
    m_pageCount = new QLabel(this);
    toolbar->addWidget(m_pageCount);
    addAction(QStringLiteral("previewNext"), QStringLiteral("下页"), QKeySequence(Qt::Key_PageDown), [this] { setPage(page() + 1); });
    addAction(QStringLiteral("previewLast"), QStringLiteral("末页"), QKeySequence(Qt::Key_End), [this] { setPage(m_document->pageCount() - 1); });
    toolbar->addSeparator();
    m_findBox = new QLineEdit(this);
    m_findBox->setObjectName(QStringLiteral("previewFindBox"));
    m_findBox->setPlaceholderText(QStringLiteral("查找"));
    m_findBox->setMaximumWidth(160);
    toolbar->addWidget(m_findBox);
    // findNext also returns false for an empty text, so that case is sorted out first and brings
    // no "not found" message.
    QAction* findAction = addAction(QStringLiteral("previewFind"), QStringLiteral("查找下一个"), QKeySequence::FindNext, [this] {
        if (!m_findBox->text().isEmpty() && !findNext(m_findBox->text()))
            QMessageBox::information(this, windowTitle(), QStringLiteral("未找到 \"%1\"").arg(m_findBox->text()));
    });
    connect(m_findBox, &QLineEdit::returnPressed, findAction, &QAction::trigger);
    toolbar->addSeparator();
    // Escape ends the dialog as accepted, where QDialog by itself would reject it.
    addAction(QStringLiteral("previewClose"), QStringLiteral("关闭"), QKeySequence(Qt::Key_Escape), [this] { accept(); });

    m_thumbnails = new QListWidget(this);
    m_thumbnails->setObjectName(QStringLiteral("previewThumbnails"));
    m_thumbnails->setViewMode(QListView::IconMode);
    m_thumbnails->setFlow(QListView::TopToBottom);
    m_thumbnails->setMovement(QListView::Static);
    m_thumbnails->setIconSize(QSize(ThumbnailWidth, ThumbnailWidth * 3 / 2));
    m_thumbnails->setFixedWidth(ThumbnailWidth + 40);

    m_view = new PageView(*m_document, this);
    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("previewScroll"));
    m_scroll->setBackgroundRole(QPalette::Dark);
    m_scroll->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    // The scroll area takes ownership of the view. As widgetResizable is left off, the view keeps
    // its own size and a page larger than the viewport can be scrolled.
    m_scroll->setWidget(m_view);

    buildOutline(toolbar);
    auto* body = new QHBoxLayout;
    body->addWidget(m_outline);
    body->addWidget(m_thumbnails);
    body->addWidget(m_scroll, 1);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(toolbar);
    layout->addLayout(body, 1);

    buildThumbnails();
    fillOutline();
    // Connected after the list is filled, so that no signal raised while filling turns a page. Row
    // -1 means that no entry is current and is ignored.
    connect(m_thumbnails, &QListWidget::currentRowChanged, this, [this](int row) {
        if (row >= 0)
            setPage(row);
    });
    connect(m_pageBox, &QSpinBox::valueChanged, this, [this](int value) { setPage(value - 1); });

    // Brings the page box, the page count and the thumbnail list in line with the view before the
    // window is first shown.
    setPage(0);
}

PreviewWindow::~PreviewWindow() = default;

// Appends the entries in page order, so a row number is also the page index that setPage takes.
// The list is not cleared here, so filling it again needs an empty list first.
void PreviewWindow::buildThumbnails()
{
    for (int i = 0; i < m_document->pageCount(); ++i) {
        const QSizeF mm = m_document->pageSizeMm(i);
        // Pixels per millimetre: a page of 210 x 297 mm gives 96 / 210 = 0.457 and a picture of 96
        // x 135 pixels. The lower bounds of 1 avoid a division by zero and a pixmap without
        // height, which could not be painted on.
        const double scale = ThumbnailWidth / std::max(1.0, mm.width());
        QPixmap pixmap(ThumbnailWidth, std::max(1, static_cast<int>(mm.height() * scale)));
        // A new pixmap has undefined content, so the paper has to be filled in before the page is
        // painted.
        pixmap.fill(Qt::white);
        {
            // The inner block ends the painter before the pixmap is handed to the icon.
            QPainter painter(&pixmap);
            painter.setRenderHint(QPainter::Antialiasing);
            m_document->paintPage(i, painter, QRectF(QPointF(0, 0), QSizeF(pixmap.size())));
        }
        auto* item = new QListWidgetItem(QIcon(pixmap), QString::number(i + 1), m_thumbnails);
        item->setTextAlignment(Qt::AlignHCenter);
    }
}

int PreviewWindow::pageCount() const
{
    return m_document->pageCount();
}

int PreviewWindow::page() const
{
    return m_view->page();
}

// Accepts any number: with 5 pages, -1 becomes 0 and 9 becomes 4. Without pages the upper bound
// would be -1, below the lower one, which std::clamp does not allow, so that case leaves early.
// The controls are refreshed even if the page stays the same, since the page box or the list may
// show something else.
void PreviewWindow::setPage(int page)
{
    const int count = m_document->pageCount();
    if (count == 0)
        return updatePageControls();
    page = std::clamp(page, 0, count - 1);
    if (page != m_view->page())
        m_view->setPage(page);
    updatePageControls();
}

void PreviewWindow::updatePageControls()
{
    const int count = m_document->pageCount();
    // Setting the controls would otherwise emit their change signals and call setPage again from
    // within this update.
    const QSignalBlocker quietBox(m_pageBox);
    const QSignalBlocker quietList(m_thumbnails);
    m_pageBox->setValue(m_view->page() + 1);
    m_thumbnails->setCurrentRow(count ? m_view->page() : -1);
    m_pageCount->setText(QStringLiteral(" / %1 ").arg(count));
    // Pages can differ in size, so a fit has to be worked out again for the page now shown.
    if (m_fit != Fit::None)
        fit(m_fit);
}

double PreviewWindow::zoom() const
{
    return m_view->zoom();
}

// A zoom picked by hand ends the fit mode; otherwise the next resize or page change would
// overwrite it. fit goes to the view directly for this reason, as calling setZoom would drop the
// mode.
void PreviewWindow::setZoom(double zoom)
{
    m_fit = Fit::None;
    m_view->setZoom(std::clamp(zoom, MinZoom, MaxZoom));
}

// Fit::None changes nothing, and without pages the wanted mode is not remembered either.
void PreviewWindow::fit(Fit how)
{
    if (how == Fit::None || m_document->pageCount() == 0)
        return;
    const QSizeF mm = m_document->pageSizeMm(page());
    // Leaves 32 pixels of the viewport free in both directions.
    const QSize room = m_scroll->viewport()->size() - QSize(32, 32);
    const double perMm = m_view->pixelsPerMm();
    // With a viewport of 832 x 632, the room is 800 x 600. For a page of 210 x 297 mm at 4 pixels
    // per mm the width gives 800 / 840 = 0.95 and the height 600 / 1188 = 0.51; fitting the whole
    // page takes the smaller one.
    double zoom = room.width() / (mm.width() * perMm);
    if (how == Fit::Page)
        zoom = std::min(zoom, room.height() / (mm.height() * perMm));
    m_view->setZoom(std::clamp(zoom, MinZoom, MaxZoom));
    m_fit = how;
}

void PreviewWindow::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    // A resize can arrive while no fit is set, and then the zoom stays as the operator left it.
    if (m_fit != Fit::None)
        fit(m_fit);
}

void PreviewWindow::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Placed on the first show only, so a window the operator has moved is not pulled back when it
    // is shown again.
    if (!m_shown && parentWidget() && parentWidget()->isVisible()) {
        // Centred on the main window, but never beyond the screen's top or left edge.
        QPoint at = parentWidget()->geometry().center() - rect().center();
        if (const QScreen* screen = parentWidget()->screen()) {
            const QRect room = screen->availableGeometry();
            // The right edge is applied first and the left edge last, so the left one wins when
            // the window is too wide. On a screen from 0 to 1919, a window 1000 wide wanted at
            // 1200 goes to 919; one 2000 wide would get -81 and goes to 0. The vertical position
            // works the same way.
            at.setX(std::max(room.left(), std::min(at.x(), room.right() - width())));
            at.setY(std::max(room.top(), std::min(at.y(), room.bottom() - height())));
        }
        move(at);
    }
    m_shown = true;
    // The viewport may have got its real size only now, so a fit set before the show is worked out
    // again.
    fit(m_fit);
}

bool PreviewWindow::findNext(const QString& text)
{
    const int count = m_document->pageCount();
    if (text.isEmpty() || count == 0)
        return false;
    // A new search starts on the page shown; a repeated one on the page after the last match.
    const int start = (text == m_findText && m_findPage >= 0) ? m_findPage + 1 : page();
    m_findText = text;
    // Visits every page once, the last match's own page at the end: with 5 pages and a last match
    // on index 4, the start is 5 and the order 0, 1, 2, 3, 4. A text found on a single page is
    // therefore found there again. A repeated search continues after the last match even if the
    // operator has turned the page since.
    for (int step = 0; step < count; ++step) {
        const int candidate = (start + step) % count;
        QList<QRectF> matches = m_document->find(candidate, text);
        if (matches.isEmpty())
            continue;
        m_findPage = candidate;
        setPage(candidate);
        // Set after the page change, so that the marks belong to the page now shown. All matches
        // of the page are marked together, and the next search moves on to another page instead of
        // the next match here.
        m_view->setHighlights(matches);
        // Matches are in millimetres and the scroll area wants pixels: a centre at 50 mm, with 4
        // pixels per mm and a zoom of 1.5, lies at 300.
        const double scale = m_view->pixelsPerMm() * zoom();
        m_scroll->ensureVisible(static_cast<int>(matches.first().center().x() * scale),
            static_cast<int>(matches.first().center().y() * scale));
        return true;
    }
    // After a miss, the same text searched again starts from the page shown.
    m_findPage = -1;
    m_view->setHighlights({});
    return false;
}

Result<void> PreviewWindow::exportPdf(const QString& path)
{
    return m_document->exportPdf(path);
}

Result<void> PreviewWindow::printTo(QPrinter& printer)
{
    Result<void> done = m_document->print(printer,
        m_printerPaper ? PreviewDocument::PaperFit::PrinterPaper : PreviewDocument::PaperFit::PageSize);
    // A failed print leaves the flag as it was, so it tells whether some print from this window
    // has succeeded.
    if (done)
        m_printed = true;
    return done;
}

QString PreviewWindow::templatePrinter() const
{
    const engine::PreparedReport* pages = m_document->prepared();
    // The name "Default" in any letter case counts as no printer named, just like an empty name or
    // a document without prepared pages.
    if (!pages || pages->printer.empty() || QString::fromStdString(pages->printer).compare(QStringLiteral("Default"), Qt::CaseInsensitive) == 0)
        return {};
    return QString::fromStdString(pages->printer);
}

Result<void> PreviewWindow::printOnTemplatePrinter()
{
    const engine::PreparedReport* pages = m_document->prepared();
    if (!pages)
        return makeError(engine::EngineError::Print, "the preview has no pages of a template");
    // The prepared pages go straight to the engine and not through m_printer, so paper and page
    // range chosen in the dialogs have no effect here.
    const Result<engine::PrintReceipt> done = engine::printPreparedPages(*pages, {}, windowTitle().toStdString());
    if (!done)
        return done.error();
    m_printed = true;
    return {};
}

// The template's own printer first (the print dialog lists only the system's queues, not the
// receipt and label printers spoken to directly); another printer through the dialog.
void PreviewWindow::printWithDialog()
{
    // The question is asked only if the template names a printer; otherwise the print dialog opens
    // at once.
    if (const QString own = templatePrinter(); !own.isEmpty()) {
        QMessageBox ask(QMessageBox::Question, windowTitle(), QStringLiteral("打印到报表格式的打印机 %1？").arg(own),
            QMessageBox::NoButton, this);
        ask.setObjectName(QStringLiteral("previewPrintTarget"));
        QPushButton* onOwn = ask.addButton(QStringLiteral("打印"), QMessageBox::AcceptRole);
        onOwn->setObjectName(QStringLiteral("printOnTemplatePrinter"));
        QPushButton* other = ask.addButton(QStringLiteral("其他打印机..."), QMessageBox::ActionRole);
        other->setObjectName(QStringLiteral("printOnOtherPrinter"));
        ask.addButton(QStringLiteral("取消"), QMessageBox::RejectRole);
        ask.setDefaultButton(onOwn);
        ask.exec();
        if (ask.clickedButton() == onOwn) {
            QApplication::setOverrideCursor(Qt::WaitCursor);
            const Result<void> done = printOnTemplatePrinter();
            // Restored before a warning can open, so that the message box does not appear under
            // the wait cursor.
            QApplication::restoreOverrideCursor();
            if (!done)
                QMessageBox::warning(this, windowTitle(), QStringLiteral("打印失败：") + QString::fromStdString(engine::errorWords(done.error())));
            return;
        }
        // Cancelling or closing the question prints nothing; only the button for another printer
        // leads on to the print dialog.
        if (ask.clickedButton() != other)
            return;
    }
    // The dialog edits m_printer itself, so its settings are still there at the next print.
    QPrintDialog dialog(&m_printer, this);
    dialog.setOption(QAbstractPrintDialog::PrintPageRange, true);
    dialog.setMinMax(1, std::max(1, m_document->pageCount()));
    if (dialog.exec() != QDialog::Accepted)
        return;
    const Result<void> done = printTo(m_printer);
    if (!done)
        QMessageBox::warning(this, windowTitle(), QStringLiteral("打印失败：") + QString::fromStdString(engine::errorWords(done.error())));
}

void PreviewWindow::exportWithDialog()
{
    const QString path = QFileDialog::getSaveFileName(this, QStringLiteral("导出PDF"), QString(),
        QStringLiteral("PDF (*.pdf)"));
    // An empty path means that the file dialog was cancelled.
    if (path.isEmpty())
        return;
    const Result<void> done = exportPdf(path);
    if (!done)
        QMessageBox::warning(this, windowTitle(), QStringLiteral("导出失败：") + fileFailureCause(done.error()));
}

void PreviewWindow::pageSetup()
{
    QPageSetupDialog dialog(&m_printer, this);
    // Cancelling leaves an earlier choice of paper in force. The flag matters to printTo alone,
    // which then prints on the printer's paper instead of paper of each page's size.
    if (dialog.exec() == QDialog::Accepted)
        m_printerPaper = true;
}

} // namespace tarnvel::designer
