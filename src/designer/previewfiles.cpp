// The preview's files of prepared pages (save and open) and its outline of pages.
#include "designer/filefailure.h"
#include "designer/pageview.h"
#include "designer/preparedpreview.h"
#include "designer/previewwindow.h"
#include "engine/common/engineerror.h"
#include "engine/common/errorwords.h"
#include "engine/output/preparedfile.h"

#include <QAction>
#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QListWidget>
#include <QMessageBox>
#include <QScrollArea>
#include <QSpinBox>
#include <QToolBar>
#include <QTreeWidget>

namespace tarnvel::designer {

namespace {

constexpr int OutlineWidth = 180;
constexpr int CaptionChars = 16;

// What a page is called in the outline: its number and the first text printed on it.
QString pageCaption(const PreviewDocument& document, int page)
{
    // Page indexes start at 0, the caption at 1. Without prepared pages the number is all there
    // is.
    QString caption = QStringLiteral("第 %1 页").arg(page + 1);
    const engine::PreparedReport* pages = document.prepared();
    if (!pages)
        return caption;
    for (const engine::Primitive& item : pages->pages[static_cast<std::size_t>(page)].items) {
        if (item.kind != engine::Primitive::Kind::Text || item.ref >= pages->strings.size())
            continue;
        // simplified() turns line breaks and runs of blanks into single spaces, so the caption
        // stays on one row; a text of blanks alone is passed over for the next.
        const QString text = QString::fromStdString(pages->strings[item.ref]).simplified();
        if (text.isEmpty())
            continue;
        // A text of 16 characters is shown whole; one of 17 is cut to 16 and gets the ellipsis.
        caption += QStringLiteral("  ") + (text.size() > CaptionChars ? text.left(CaptionChars) + QStringLiteral("…") : text);
        break;
    }
    return caption;
}

} // namespace

QString PreviewWindow::pagesFileFilter() { return QStringLiteral("预览页面 (*.tvpages);;所有文件 (*)"); }

// Creates the outline empty and hidden, in step with its unchecked toggle. It has to run before
// fillOutline(), which uses m_outline.
void PreviewWindow::buildOutline(QToolBar* toolbar)
{
    m_outline = new QTreeWidget(this);
    m_outline->setObjectName(QStringLiteral("previewOutline"));
    m_outline->setHeaderHidden(true);
    m_outline->setRootIsDecorated(false);
    m_outline->setFixedWidth(OutlineWidth);
    m_outline->hide();
    QAction* toggle = toolbar->addAction(QStringLiteral("大纲"));
    toggle->setObjectName(QStringLiteral("previewOutlineToggle"));
    toggle->setCheckable(true);
    connect(toggle, &QAction::toggled, m_outline, &QWidget::setVisible);
    // The row is the page index, because fillOutline() adds one top-level item per page in page
    // order. The item is null when there is no current row, as after clearing.
    connect(m_outline, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) {
        if (item)
            setPage(m_outline->indexOfTopLevelItem(item));
    });
}

void PreviewWindow::fillOutline()
{
    // Clearing and filling can change the current item; without the blocker that would call
    // setPage() in the middle of the refill.
    const QSignalBlocker quiet(m_outline);
    m_outline->clear();
    for (int i = 0; i < m_document->pageCount(); ++i)
        m_outline->addTopLevelItem(new QTreeWidgetItem(QStringList { pageCaption(*m_document, i) }));
}

// Fails with an error, writing nothing, when the document has no prepared pages behind it.
Result<void> PreviewWindow::savePages(const QString& path)
{
    const engine::PreparedReport* pages = m_document->prepared();
    if (!pages)
        return makeError(engine::EngineError::PreparedPages, "these pages cannot be saved", path.toStdString());
    return engine::savePreparedPages(*pages, path.toStdString());
}

// A file that does not load returns its error before anything is touched, so the preview keeps
// showing what it had.
Result<void> PreviewWindow::openPages(const QString& path)
{
    Result<engine::PreparedReport> loaded = engine::loadPreparedPages(path.toStdString());
    if (!loaded)
        return loaded.error();
    // The new pages first, then the document over them; the old ones go once nothing shows them.
    auto pages = std::make_unique<engine::PreparedReport>(std::move(*loaded));
    // The document refers to *pages. Moving the unique_ptr into the member later does not move the
    // report itself, so the reference stays valid.
    auto document = std::make_unique<PreparedPreview>(*pages, QFileInfo(path).completeBaseName());
    showDocument(document.get());
    // This assignment destroys the document opened before, which refers to the pages in
    // m_openedPages; those are therefore replaced after it.
    m_opened = std::move(document);
    m_openedPages = std::move(pages);
    setWindowTitle(QStringLiteral("预览 - ") + QFileInfo(path).fileName());
    return {};
}

// Does not take ownership: the document has to live as long as it is shown. m_document is switched
// first, since the view, the thumbnails and the outline are all built from it.
void PreviewWindow::showDocument(const PreviewDocument* document)
{
    m_document = document;
    m_view = new PageView(*m_document, this);
    m_scroll->setWidget(m_view); // the old page view goes with the pages it showed
    m_thumbnails->clear();
    buildThumbnails();
    fillOutline();
    // At least 1 as the upper limit keeps the range valid for a document without pages.
    m_pageBox->setRange(1, std::max(1, m_document->pageCount()));
    // What was remembered of the last search belongs to the old pages, so the search starts over.
    m_findPage = -1;
    m_findText.clear();
    // findChild() returns null if the window has no such action, hence the test.
    if (QAction* save = findChild<QAction*>(QStringLiteral("previewSave")))
        save->setEnabled(m_document->prepared() != nullptr);
    setPage(0);
}

void PreviewWindow::openWithDialog()
{
    const QString path = QFileDialog::getOpenFileName(this, QStringLiteral("打开预览页面"), QString(), pagesFileFilter());
    if (path.isEmpty())
        return;
    // An empty path means the dialog was cancelled. On failure the message gives the cause, and
    // the preview stays as it was.
    if (const Result<void> done = openPages(path); !done)
        QMessageBox::warning(this, windowTitle(),
            QStringLiteral("打开失败：这不是完好的预览页面文件（%1）").arg(QString::fromStdString(engine::errorWords(done.error()))));
}

void PreviewWindow::saveWithDialog()
{
    QString path = QFileDialog::getSaveFileName(this, QStringLiteral("保存预览页面"), QString(), pagesFileFilter());
    if (path.isEmpty())
        return;
    // "week" becomes "week.tvpages", while "week.1" already has a suffix and is left as typed.
    if (QFileInfo(path).suffix().isEmpty())
        path += QStringLiteral(".tvpages");
    if (const Result<void> done = savePages(path); !done)
        QMessageBox::warning(this, windowTitle(), QStringLiteral("保存失败：") + fileFailureCause(done.error()));
}

} // namespace tarnvel::designer
