/*
 * Runs the main window in which a report template is edited, checked, previewed and saved.
 * Selection changes from the canvas and from code meet in m_selection and selectionChanged(),
 * which passes them on to the property model and the format bar. Saving is left to the handler
 * given to the constructor; the undo stack's clean mark records its success, and closing or
 * opening another file first goes through maybeSave(). exec() blocks in a local event loop that an
 * accepted closeEvent() ends. The document, registry and tables are held by pointer or reference
 * and must outlive the window.
 */
#include "designer/designerwindow.h"

#include "designer/checkpanel.h"
#include "designer/designerview.h"
#include "designer/expressioneditor.h"
#include "designer/pagesetupdialog.h"
#include "designer/preparedpreview.h"
#include "designer/previewwindow.h"
#include "designer/propertydelegate.h"
#include "designer/propertymodel.h"
#include "designer/screenfit.h"
#include "designer/textformatbar.h"
#include "engine/common/errorwords.h"
#include "engine/model/templatedocument.h"
#include "engine/reportengine.h"

#include <QCloseEvent>
#include <QDockWidget>
#include <QEventLoop>
#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QStatusBar>
#include <QTimer>
#include <QTreeView>
#include <QUndoStack>

#include <algorithm>

namespace tarnvel::designer {

using engine::ElementId;

DesignerWindow::DesignerWindow(engine::TemplateDocument* document, DesignerData data,
    const engine::FunctionRegistry& functions, SaveHandler save, QWidget* parent)
    : QMainWindow(parent)
    , m_document(document)
    , m_data(std::move(data))
    , m_functions(functions)
    , m_saveHandler(std::move(save))
{
    Q_ASSERT(m_document);
    setObjectName(QStringLiteral("designerWindow"));
    resizeWithinScreen(*this, QSize(1280, 800));
    // Without tables the dataset list stays empty. It has to be filled before buildDocks(), which
    // hands it to the data tree and the property delegate.
    if (m_data.tables)
        m_datasets = availableDatasets(*m_data.tables, m_data.available);

    m_view = new DesignerView(m_document, this);
    m_view->setObjectName(QStringLiteral("designerView"));
    setCentralWidget(m_view);
    connect(m_view, &DesignerView::selectionChanged, this, [this] {
        m_selection = m_view->selection();
        selectionChanged();
    });
    // A double click on a text edits it in place, after the view selected it.
    m_view->viewport()->installEventFilter(this);

    buildDocks();
    buildCheckDock();
    buildActions();
    m_status = new QLabel(this);
    statusBar()->addWidget(m_status, 1);
    buildZoomStatus();

    connect(m_document, &engine::TemplateDocument::modifiedChanged, this, [this] { updateCaption(); });
    connect(m_document, &engine::TemplateDocument::structureChanged, this, [this] { updateCaption(); });
    connect(m_document, &engine::TemplateDocument::selectionRequested, this,
        [this](const std::vector<ElementId>& ids) { setSelection(ids); });
    connect(m_properties, &PropertyModel::editRefused, this,
        [this](const QString& reason) { m_status->setText(QStringLiteral("未修改：") + reason); });
    connect(m_properties, &PropertyModel::editNoted, this, [this](const QString& note) { m_status->setText(note); });
    // A picture put down asks for its file at once.
    connect(m_view, &DesignerView::objectInserted, this, [this](ElementId id, engine::ObjectKind kind) {
        if (kind == engine::ObjectKind::Image)
            QTimer::singleShot(0, this, [this, id] {
                // By the time the timer fires the object may be gone. It is selected first because
                // choosePicture() embeds through the property model, which works on the selection.
                if (m_document->object(id)) {
                    setSelection({ id });
                    choosePicture();
                }
            });
    });
    clearSavedWordOnEdit();
    updateCaption();
}

DesignerWindow::~DesignerWindow()
{
    // A text still being edited in place is dropped, not saved into a window going away.
    closeInPlaceEditor();
}

void DesignerWindow::clearSavedWordOnEdit()
{
    // "已保存" tells about the file as it is; the next step (an edit, undo or redo) makes it old.
    connect(m_document->undoStack(), &QUndoStack::indexChanged, this, [this] {
        if (m_status->text() == QStringLiteral("已保存"))
            m_status->clear();
    });
}

void DesignerWindow::setAvailableDatasets(std::vector<std::string> available)
{
    // The datasets are worked out again before anything is fed with them: checkFields() may read
    // m_datasets, so calling it earlier would check against the old fields.
    m_data.available = std::move(available);
    m_datasets = m_data.tables ? availableDatasets(*m_data.tables, m_data.available) : std::vector<DesignerDataset> {};
    m_dataTree->setDatasets(m_datasets);
    m_delegate->setDatasets(m_datasets);
    m_check->setFields(checkFields());
}

void DesignerWindow::setPrintFields(std::optional<engine::CheckFields> fields)
{
    m_data.printFields = std::move(fields);
    m_check->setFields(checkFields());
}

std::optional<engine::CheckFields> DesignerWindow::checkFields() const
{
    // Print fields win whenever they are set, even if they hold no dataset; only an absent value
    // falls back to the fields of m_datasets.
    return m_data.printFields ? m_data.printFields : checkFieldsOf(m_datasets);
}

void DesignerWindow::buildDocks()
{
    m_dataTree = new DataTree(this);
    m_dataTree->setDatasets(m_datasets);
    auto* dataDock = new QDockWidget(QStringLiteral("数据"), this);
    dataDock->setObjectName(QStringLiteral("dataDock"));
    dataDock->setWidget(m_dataTree);
    addDockWidget(Qt::RightDockWidgetArea, dataDock);

    m_properties = new PropertyModel(m_document, this);
    m_delegate = new PropertyDelegate(m_datasets, m_functions, this);
    m_grid = new QTreeView(this);
    m_grid->setObjectName(QStringLiteral("propertyGrid"));
    m_grid->setModel(m_properties);
    m_grid->setItemDelegateForColumn(1, m_delegate);
    m_grid->setAlternatingRowColors(true);
    m_grid->setEditTriggers(QAbstractItemView::AllEditTriggers);
    m_grid->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    m_grid->setUniformRowHeights(true);
    auto* gridDock = new QDockWidget(QStringLiteral("属性"), this);
    gridDock->setObjectName(QStringLiteral("propertyDock"));
    gridDock->setWidget(m_grid);
    addDockWidget(Qt::RightDockWidgetArea, gridDock);
    // A model reset makes the tree forget which rows were open, so the expansion is applied again
    // after each one.
    connect(m_properties, &QAbstractItemModel::modelReset, m_grid, [this] { m_grid->expandToDepth(-1); });
}

void DesignerWindow::updateCaption()
{
    QString name = m_document->fileName();
    if (name.isEmpty())
        name = QStringLiteral("未命名");
    // Qt replaces [*] with its unsaved mark when the window is flagged as modified, so the title
    // needs the placeholder for the next call to show.
    setWindowTitle(name + QStringLiteral("[*] - 报表设计"));
    setWindowModified(m_document->isModified());
}

std::vector<ElementId> DesignerWindow::selection() const
{
    return m_selection;
}

void DesignerWindow::setSelection(const std::vector<ElementId>& ids)
{
    {
        // Blocking the view's signals keeps the constructor's handler from running as well, so
        // that selectionChanged() is called once, below, with m_selection up to date.
        const QSignalBlocker quiet(m_view);
        m_view->setSelection(ids);
    }
    // The view keeps only elements that exist.
    m_selection = m_view->selection();
    selectionChanged();
}

bool DesignerWindow::eventFilter(QObject* watched, QEvent* event)
{
    // The work waits for the event loop, because this filter sees the double click before the view
    // has handled it and set the selection. An empty selection, or one mixing pictures with other
    // elements, takes the text path.
    if (watched == m_view->viewport() && event->type() == QEvent::MouseButtonDblClick)
        QTimer::singleShot(0, this, [this] {
            // A double click on a picture asks for its file; on a text it edits the text.
            const bool picture = !m_selection.empty() && std::all_of(m_selection.begin(), m_selection.end(), [this](ElementId id) {
                const engine::ReportObject* o = m_document->object(id);
                return o && o->kind == engine::ObjectKind::Image;
            });
            if (picture)
                choosePicture();
            else
                editTextInPlace();
        });
    return QMainWindow::eventFilter(watched, event);
}

void DesignerWindow::selectionChanged()
{
    // The grid edits elements of one sort at a time: the objects when any are selected.
    std::vector<ElementId> objects;
    // With a band and two texts selected, the grid gets just the two texts; with only bands
    // selected, objects stays empty and it gets the whole selection.
    for (const ElementId id : m_selection)
        if (m_document->object(id))
            objects.push_back(id);
    m_properties->setSelection(objects.empty() ? m_selection : objects);
    if (m_format)
        m_format->refresh();
}

bool DesignerWindow::choosePicture()
{
    QFileDialog dialog(this, QStringLiteral("选择图片"), m_pictureFolder, QStringLiteral("图片 (*.png *.jpg *.jpeg)"));
    dialog.setObjectName(QStringLiteral("pictureFileDialog"));
    dialog.setFileMode(QFileDialog::ExistingFile);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return false;
    const QString path = dialog.selectedFiles().front();
    m_pictureFolder = QFileInfo(path).absolutePath();
    return m_properties->embedImageFile(path);
}

ElementId DesignerWindow::currentBand() const
{
    // The selection's order decides: for an object in band 4 followed by band 7 the result is 4.
    // An element is passed over when bandOf() gives 0 for it.
    for (const ElementId id : m_selection) {
        if (m_document->band(id))
            return id;
        if (const ElementId band = m_document->bandOf(id))
            return band;
    }
    return 0;
}

bool DesignerWindow::save(bool saveAs)
{
    if (!confirmSaveDespiteErrors()) {
        m_status->setText(QStringLiteral("未保存"));
        return false;
    }
    // A missing handler counts as a failed save, like one that returns false; neither touches the
    // clean mark, so the changes still count as unsaved.
    if (!m_saveHandler || !m_saveHandler(*m_document, saveAs)) {
        m_status->setText(QStringLiteral("未保存"));
        return false;
    }
    m_document->undoStack()->setClean();
    m_savedOnce = true;
    m_status->setText(QStringLiteral("已保存"));
    updateCaption();
    return true;
}

bool DesignerWindow::maybeSave()
{
    if (!m_document->isModified())
        return true;
    QMessageBox box(QMessageBox::Question, QStringLiteral("报表设计"),
        QStringLiteral("保存对“%1”的修改吗？").arg(m_document->fileName()), QMessageBox::NoButton, this);
    box.addButton(QMessageBox::Save)->setText(QStringLiteral("保存"));
    box.addButton(QMessageBox::Discard)->setText(QStringLiteral("不保存"));
    box.addButton(QMessageBox::Cancel)->setText(QStringLiteral("取消"));
    box.setDefaultButton(QMessageBox::Save);
    box.setEscapeButton(QMessageBox::Cancel);
    box.exec();
    const auto* clicked = box.clickedButton();
    // The result of the save is passed on: if it fails or is called off, the caller must not go on
    // and lose the changes. Cancel and Escape also give false.
    if (clicked == box.button(QMessageBox::Save))
        return save(false);
    return clicked == box.button(QMessageBox::Discard);
}

bool DesignerWindow::openFile(const QString& path)
{
    if (path.isEmpty() || !maybeSave())
        return false;
    // The caption is the owner's name for what is designed; a file opened here keeps it, since
    // saving still writes where the owner says, unless the owner follows the file (fileOpened).
    const QString caption = m_document->fileName();
    if (const Result<void> loaded = m_document->load(path.toStdString()); !loaded) {
        showError(QStringLiteral("打开失败"), loaded.error());
        return false;
    }
    m_document->setFileName(caption);
    // The selected ids belong to the template just replaced and could match unrelated elements of
    // the new one.
    setSelection({});
    // The signal goes out before the caption is set, so a name the owner gives the document while
    // handling it shows up at once.
    emit fileOpened(path);
    updateCaption();
    return true;
}

void DesignerWindow::showError(const QString& what, const Error& error)
{
    QMessageBox::warning(this, windowTitle(), what + QStringLiteral("：") + QString::fromStdString(engine::errorWords(error)));
}

void DesignerWindow::applyPageSettings(const engine::PageSettings& page)
{
    // Every page property that differs, in description order (the paper before its sides), as
    // one step; each is compared with the page as the previous ones left it.
    m_document->beginMacro(QStringLiteral("页面设置"));
    for (const engine::PageProperty& d : engine::pageProperties()) {
        const engine::PropertyValue wanted = d.get(page);
        if (d.get(m_document->report().page) == wanted)
            continue;
        // A refused property does not stop the others; the status bar ends up with the last
        // refusal. The loop has no early exit, so endMacro() is reached and closes the step.
        if (const Result<void> done = m_document->setPageProperty(d.key, wanted); !done)
            m_status->setText(QStringLiteral("未修改：") + QString::fromStdString(engine::errorWords(done.error().message)));
    }
    m_document->endMacro();
}

void DesignerWindow::pageSetup()
{
    PageSetupDialog dialog(m_document->report().page, PageSetupDialog::systemPrinters(), this);
    if (dialog.exec() == QDialog::Accepted)
        changePage(dialog.settings());
}

Result<engine::PreparedReport> DesignerWindow::preparePreview(PreviewData data) const
{
    static const ReportTables noTables;
    const ReportTables* tables = m_data.tables;
    // Asking for the last printed document when there is none lays the report out over no records,
    // not over the sample tables.
    if (data == PreviewData::LastPrinted)
        tables = m_data.lastPrinted ? &m_data.lastPrinted->tables : nullptr;
    return engine::prepareReport(m_document->report(), tables ? *tables : noTables, m_functions);
}

void DesignerWindow::preview(PreviewData data)
{
    const Result<engine::PreparedReport> pages = preparePreview(data);
    if (!pages) {
        showError(QStringLiteral("预览失败"), pages.error());
        return;
    }
    QString title = m_document->fileName();
    if (data == PreviewData::LastPrinted && m_data.lastPrinted)
        title += QStringLiteral(" (上次打印的单据 ") + QString::fromStdString(m_data.lastPrinted->name) + QLatin1Char(')');
    // The window shows a local document, so both live on the stack until exec() returns; the
    // window is declared last and destroyed first.
    PreparedPreview document(*pages, title);
    PreviewWindow window(document, this);
    window.setWindowTitle(QStringLiteral("预览 - ") + title);
    // Listeners are told before exec(), which blocks until the preview closes. The pointer is
    // valid only until this method returns.
    emit previewOpened(&window);
    window.exec();
}

void DesignerWindow::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    if (!m_shown) {
        m_shown = true;
        // The page in view once the window has its size.
        QTimer::singleShot(0, m_view, &DesignerView::fitOnOpen);
    }
}

int DesignerWindow::exec()
{
    setWindowModality(Qt::ApplicationModal);
    show();
    QEventLoop loop;
    // closeEvent() ends the loop through this pointer. It is null again afterwards, as the loop is
    // local and a close outside exec() has nothing to quit.
    m_loop = &loop;
    loop.exec(QEventLoop::DialogExec);
    m_loop = nullptr;
    return m_savedOnce ? 1 : 0;
}

void DesignerWindow::closeEvent(QCloseEvent* event)
{
    // An ignored event keeps the window open and leaves exec() running.
    if (!maybeSave()) {
        event->ignore();
        return;
    }
    event->accept();
    if (m_loop)
        m_loop->quit();
}

} // namespace tarnvel::designer
