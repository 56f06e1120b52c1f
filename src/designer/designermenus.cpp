// The designer window's menus and tool bars, and the band commands behind the band menu.
#include "designer/bandediting.h"
#include "designer/designerview.h"
#include "designer/designerwindow.h"
#include "designer/textformatbar.h"
#include "designer/undobuttons.h"
#include "engine/model/properties.h"
#include "engine/model/templatedocument.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QDockWidget>
#include <QDrag>
#include <QFileDialog>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QMouseEvent>
#include <QToolBar>
#include <QToolButton>
#include <QUndoStack>

namespace tarnvel::designer {

using engine::ElementId;

namespace {

// Creates an action owned by owner. The object name lets it be found with findChild; without keys
// no shortcut is set.
QAction* makeAction(QObject* owner, const QString& name, const QString& text, const QKeySequence& keys = {})
{
    auto* action = new QAction(text, owner);
    action->setObjectName(name);
    if (!keys.isEmpty())
        action->setShortcut(keys);
    return action;
}

// A tool bar button for an object kind: a click picks the insert tool, a drag carries the kind
// onto the canvas, which puts the object where it is dropped.
class ObjectToolButton : public QToolButton {
public:
    ObjectToolButton(QAction* action, engine::ObjectKind kind, QWidget* parent)
        : QToolButton(parent)
        , m_kind(kind)
    {
        // The button takes text and checked state from the action, and a click triggers it, so
        // button and menu entry stay in step.
        setDefaultAction(action);
    }

protected:
    void mousePressEvent(QMouseEvent* event) override
    {
        // Remembered so that mouseMoveEvent can measure how far the pointer has gone since the
        // press.
        m_pressAt = event->position().toPoint();
        QToolButton::mousePressEvent(event);
    }
    void mouseMoveEvent(QMouseEvent* event) override
    {
        // Until the left button is held and the pointer has travelled the platform's drag
        // distance, this is still a click, and a small tremble of the hand does not start a drag.
        if (!(event->buttons() & Qt::LeftButton)
            || (event->position().toPoint() - m_pressAt).manhattanLength() < QApplication::startDragDistance())
            return QToolButton::mouseMoveEvent(event);
        // The drag takes over the mouse, and the button does not see the release. Without this it
        // would stay drawn as pressed.
        setDown(false);
        auto* data = new QMimeData;
        // The name is what DesignerView::dropObjectKind turns back into a kind, so both sides must
        // use the same MIME type and spelling.
        data->setData(QString::fromLatin1(DesignerView::ObjectKindMimeType),
            QByteArray::fromStdString(engine::objectKindName(m_kind)));
        auto* drag = new QDrag(this);
        // The drag owns the data from here on.
        drag->setMimeData(data);
        drag->exec(Qt::CopyAction);
    }

private:
    engine::ObjectKind m_kind;
    // In the button's own coordinates, like the positions of the move events.
    QPoint m_pressAt;
};

// Ctrl++ needs Shift on most keyboards, so Ctrl+= and Ctrl+Shift+= zoom in as well.
void addZoomKeys(QAction* zoomIn, QAction* zoomOut)
{
    // setShortcuts replaces the shortcut an action already has, so the standard key is listed
    // again here and this must run after the actions are made.
    zoomIn->setShortcuts({ QKeySequence::ZoomIn, QKeySequence(Qt::CTRL | Qt::Key_Equal),
        QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Equal), QKeySequence(Qt::CTRL | Qt::Key_Plus) });
    zoomOut->setShortcuts({ QKeySequence::ZoomOut, QKeySequence(Qt::CTRL | Qt::Key_Minus) });
}

} // namespace

// Fills the edit menu, adds the insert, arrange and view menus with their tool bars, and extends
// the standard tool bar. It expects that tool bar and the docks to exist already, so buildActions
// calls it after creating the tool bar.
void DesignerWindow::buildCanvasActions(QMenu* edit)
{
    DesignerView* view = m_view;
    // Makes an action, connects it to a member function of the view and puts it into the menu. The
    // action is returned because some of them also go onto a tool bar further down.
    const auto add = [&](QMenu* menu, const char* name, const QString& text, auto slot, const QKeySequence& keys = {}) {
        QAction* action = makeAction(this, QString::fromLatin1(name), text, keys);
        // The view handles its own keys while it has the focus; the menu's shortcuts work elsewhere.
        action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        connect(action, &QAction::triggered, view, slot);
        menu->addAction(action);
        return action;
    };
    edit->addSeparator();
    QAction* cut = add(edit, "editCut", QStringLiteral("剪切(&T)"), &DesignerView::cut, QKeySequence::Cut);
    QAction* copy = add(edit, "editCopy", QStringLiteral("复制(&C)"), &DesignerView::copy, QKeySequence::Copy);
    QAction* paste = add(edit, "editPaste", QStringLiteral("粘贴(&P)"), &DesignerView::paste, QKeySequence::Paste);
    add(edit, "editDuplicate", QStringLiteral("复制对象(&U)"), &DesignerView::duplicate, QKeySequence(Qt::CTRL | Qt::Key_D));
    QAction* remove = add(edit, "editDelete", QStringLiteral("删除(&D)"), &DesignerView::deleteSelection, QKeySequence::Delete);
    add(edit, "editSelectAll", QStringLiteral("全选(&A)"), &DesignerView::selectAll, QKeySequence::SelectAll);

    // Insert: the pointer or one object kind at a time.
    // Tool bars: file, edit and view on the first row, objects and arrangement on the second.
    QToolBar* zoomBar = addToolBar(QStringLiteral("视图"));
    // Created here but filled at the end of the method, when its actions exist. Tool bars line up
    // in the order they are added, so this one must precede the break to stay on the first row.
    zoomBar->setObjectName(QStringLiteral("viewToolBar"));
    QMenu* insert = menuBar()->addMenu(QStringLiteral("插入(&I)"));
    addToolBarBreak();
    QToolBar* objects = addToolBar(QStringLiteral("对象"));
    objects->setObjectName(QStringLiteral("objectToolBar"));
    // An action group is exclusive by default, so checking one tool unchecks the one before.
    auto* tools = new QActionGroup(this);
    QAction* pointer = makeAction(this, QStringLiteral("toolPointer"), QStringLiteral("选择"));
    pointer->setCheckable(true);
    pointer->setChecked(true);
    tools->addAction(pointer);
    // Connected to triggered, which setChecked does not emit. Checking the pointer from code, as
    // the insertToolChanged handler does, therefore does not set the tool a second time.
    connect(pointer, &QAction::triggered, view, [view] { view->setInsertTool(std::nullopt); });
    insert->addAction(pointer);
    objects->addAction(pointer);
    for (const engine::EnumChoice& choice : engine::objectKindChoices()) {
        // A choice whose name does not map back to a kind gets no tool.
        const auto kind = engine::objectKindFromName(choice.name);
        if (!kind)
            continue;
        QAction* action = makeAction(this, QStringLiteral("tool_%1").arg(QString::fromStdString(choice.name)), choice.caption);
        action->setCheckable(true);
        tools->addAction(action);
        connect(action, &QAction::triggered, view, [view, k = *kind] { view->setInsertTool(k); });
        insert->addAction(action);
        // The menu takes the plain action, but the tool bar needs this button, since one made by
        // addAction could not be dragged onto the canvas.
        objects->addWidget(new ObjectToolButton(action, *kind, objects));
    }
    // When the view itself gives up the insert tool, the pointer is checked again, and the group
    // unchecks the object kind.
    connect(view, &DesignerView::insertToolChanged, pointer, [view, pointer] {
        if (!view->insertTool())
            pointer->setChecked(true);
    });

    QMenu* arrange = menuBar()->addMenu(QStringLiteral("排列(&A)"));
    QToolBar* arrangeBar = addToolBar(QStringLiteral("排列"));
    arrangeBar->setObjectName(QStringLiteral("arrangeToolBar"));
    // Puts one action into both the arrange menu and its tool bar. call may be a lambda, for
    // commands that take an argument, or a member function of the view.
    const auto arrangeAction = [&](const char* name, const QString& text, auto call) {
        QAction* action = makeAction(this, QString::fromLatin1(name), text);
        connect(action, &QAction::triggered, view, call);
        arrange->addAction(action);
        arrangeBar->addAction(action);
    };
    arrangeAction("alignLeft", QStringLiteral("左对齐"), [view] { view->alignSelection(Alignment::Left); });
    arrangeAction("alignHCentre", QStringLiteral("水平居中"), [view] { view->alignSelection(Alignment::HorizontalCentre); });
    arrangeAction("alignRight", QStringLiteral("右对齐"), [view] { view->alignSelection(Alignment::Right); });
    arrangeAction("alignTop", QStringLiteral("顶端对齐"), [view] { view->alignSelection(Alignment::Top); });
    arrangeAction("alignVCentre", QStringLiteral("垂直居中"), [view] { view->alignSelection(Alignment::VerticalCentre); });
    arrangeAction("alignBottom", QStringLiteral("底端对齐"), [view] { view->alignSelection(Alignment::Bottom); });
    arrange->addSeparator();
    arrangeBar->addSeparator();
    // The axis is the direction in which the objects are spread; for the two size commands below,
    // Horizontal stands for width and Vertical for height.
    arrangeAction("distributeH", QStringLiteral("水平等距"), [view] { view->distributeSelection(Axis::Horizontal); });
    arrangeAction("distributeV", QStringLiteral("垂直等距"), [view] { view->distributeSelection(Axis::Vertical); });
    arrangeAction("sameWidth", QStringLiteral("同宽"), [view] { view->sameSizeSelection(Axis::Horizontal); });
    arrangeAction("sameHeight", QStringLiteral("同高"), [view] { view->sameSizeSelection(Axis::Vertical); });
    arrange->addSeparator();
    arrangeBar->addSeparator();
    arrangeAction("bringToFront", QStringLiteral("置于顶层"), &DesignerView::bringToFront);
    arrangeAction("sendToBack", QStringLiteral("置于底层"), &DesignerView::sendToBack);
    arrangeAction("raise", QStringLiteral("上移一层"), &DesignerView::raiseSelection);
    arrangeAction("lower", QStringLiteral("下移一层"), &DesignerView::lowerSelection);

    // Formatting of the selected texts, at once.
    m_format = new TextFormatBar(
        m_document, [view] { return view->selection(); }, [this](const std::vector<ElementId>& ids) { setSelection(ids); },
        this);
    addToolBar(m_format);

    QMenu* viewMenu = menuBar()->addMenu(QStringLiteral("视图(&V)"));
    QAction* zoomIn = add(viewMenu, "zoomIn", QStringLiteral("放大"), &DesignerView::zoomIn, QKeySequence::ZoomIn);
    QAction* zoomOut = add(viewMenu, "zoomOut", QStringLiteral("缩小"), &DesignerView::zoomOut, QKeySequence::ZoomOut);
    // Replaces the single shortcuts given just above with the full sets.
    addZoomKeys(zoomIn, zoomOut);
    QAction* zoom100 = makeAction(this, QStringLiteral("zoom100"), QStringLiteral("100%"));
    connect(zoom100, &QAction::triggered, view, [view] { view->setZoom(1.0); });
    viewMenu->addAction(zoom100);
    QAction* fitPage = add(viewMenu, "fitPage", QStringLiteral("整页"), &DesignerView::fitPage);
    QAction* fitWidth = add(viewMenu, "fitWidth", QStringLiteral("页宽"), &DesignerView::fitWidth);
    viewMenu->addSeparator();
    QAction* grid = makeAction(this, QStringLiteral("viewGrid"), QStringLiteral("显示网格"));
    grid->setCheckable(true);
    // Taken from the view before the signal is connected, so setting the starting state does not
    // call back into the view. The snap action does the same.
    grid->setChecked(view->gridEnabled());
    connect(grid, &QAction::toggled, view, &DesignerView::setGridEnabled);
    QAction* snap = makeAction(this, QStringLiteral("viewSnap"), QStringLiteral("对齐到网格和对象"));
    snap->setCheckable(true);
    snap->setChecked(view->snapEnabled());
    connect(snap, &QAction::toggled, view, &DesignerView::setSnapEnabled);
    viewMenu->addActions({ grid, snap });
    viewMenu->addSeparator();
    // A dock gets an entry only if it exists by now, so the docks must be built before the menus.
    // The action comes from the dock itself, which keeps its check mark in line with its
    // visibility.
    for (const char* dock : { "dataDock", "propertyDock", "checkDock" })
        if (auto* widget = findChild<QDockWidget*>(QString::fromLatin1(dock)))
            viewMenu->addAction(widget->toggleViewAction());

    // Found by the object name that buildActions gives it; the name has to be the same in both
    // places, as the result is used without a test.
    QToolBar* standard = findChild<QToolBar*>(QStringLiteral("standardToolBar"));
    standard->addSeparator();
    standard->addActions({ cut, copy, paste, remove });
    zoomBar->addActions({ zoomIn, zoomOut, zoom100, fitWidth, fitPage });
    zoomBar->addSeparator();
    zoomBar->addActions({ grid, snap });
}

// Builds the whole menu bar and the tool bars. Menus appear in the order they are added, so the
// calls at the end fix the sequence: file, edit, insert, arrange, view, then the band menu.
void DesignerWindow::buildActions()
{
    QMenu* file = menuBar()->addMenu(QStringLiteral("文件(&F)"));
    QAction* open = makeAction(this, QStringLiteral("fileOpen"), QStringLiteral("打开(&O)..."), QKeySequence::Open);
    QAction* saveAction = makeAction(this, QStringLiteral("fileSave"), QStringLiteral("保存(&S)"), QKeySequence(Qt::CTRL | Qt::Key_S));
    QAction* saveAs = makeAction(this, QStringLiteral("fileSaveAs"), QStringLiteral("另存为(&A)..."),
        QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S));
    QAction* page = makeAction(this, QStringLiteral("filePageSetup"), QStringLiteral("页面设置(&U)..."));
    QAction* previewAction = makeAction(this, QStringLiteral("filePreview"), QStringLiteral("预览(&V)"), QKeySequence(Qt::CTRL | Qt::Key_P));
    QAction* previewLast = makeAction(this, QStringLiteral("filePreviewLast"), QStringLiteral("用上次打印的单据预览(&L)"));
    // Decided once, while the menu is built: with a last printed document its name is appended to
    // the text, otherwise a tooltip gives the reason and the entry is disabled.
    if (m_data.lastPrinted)
        previewLast->setText(previewLast->text() + QStringLiteral(" - ") + QString::fromStdString(m_data.lastPrinted->name));
    else
        previewLast->setToolTip(QStringLiteral("本次运行还没有打印过这种单据"));
    previewLast->setEnabled(m_data.lastPrinted != nullptr);
    QAction* close = makeAction(this, QStringLiteral("fileClose"), QStringLiteral("关闭(&C)"));
    connect(open, &QAction::triggered, this, [this] {
        // Without a configured folder the dialog starts beside the program.
        const QString folder = m_data.openFolder.isEmpty() ? QCoreApplication::applicationDirPath() : m_data.openFolder;
        const QString path = QFileDialog::getOpenFileName(this, QStringLiteral("打开报表"), folder,
            QStringLiteral("报表模板 (*.fr5);;所有文件 (*)"));
        // The path is empty when the dialog was cancelled.
        if (!path.isEmpty())
            openFile(path);
    });
    // The lambda keeps the checked flag that triggered sends away from save, whose own bool tells
    // 保存 (false) from 另存为 (true).
    connect(saveAction, &QAction::triggered, this, [this] { save(false); });
    connect(saveAs, &QAction::triggered, this, [this] { save(true); });
    connect(page, &QAction::triggered, this, &DesignerWindow::pageSetup);
    connect(previewAction, &QAction::triggered, this, [this] { preview(PreviewData::Sample); });
    connect(previewLast, &QAction::triggered, this, [this] { preview(PreviewData::LastPrinted); });
    // Goes through QWidget::close, so the window's close event runs just as it does for the title
    // bar's button.
    connect(close, &QAction::triggered, this, &QWidget::close);
    file->addActions({ open, saveAction, saveAs });
    file->addSeparator();
    file->addActions({ page, makeFitWidthAction(), previewAction, previewLast });
    file->addSeparator();
    file->addAction(close);

    QMenu* edit = menuBar()->addMenu(QStringLiteral("编辑(&E)"));
    // The undo stack enables this action and extends its text with the description of the step, so
    // nothing here has to update it. The redo action works the same way.
    QAction* undo = m_document->undoStack()->createUndoAction(this, QStringLiteral("撤销"));
    undo->setObjectName(QStringLiteral("editUndo"));
    undo->setShortcut(QKeySequence::Undo);
    QAction* redo = m_document->undoStack()->createRedoAction(this, QStringLiteral("重做"));
    redo->setObjectName(QStringLiteral("editRedo"));
    // Both usual redo keys are set by hand, so they work alike whichever one the platform takes as
    // standard.
    redo->setShortcuts({ QKeySequence(Qt::CTRL | Qt::Key_Y), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z) });
    QAction* editText = makeAction(this, QStringLiteral("editText"), QStringLiteral("编辑文本(&T)"), QKeySequence(Qt::Key_F2));
    connect(editText, &QAction::triggered, this, &DesignerWindow::editTextInPlace);
    QAction* editExpression = makeAction(this, QStringLiteral("editExpression"), QStringLiteral("表达式编辑器(&X)..."),
        QKeySequence(Qt::CTRL | Qt::Key_E));
    connect(editExpression, &QAction::triggered, this, &DesignerWindow::editSelectedText);
    edit->addActions({ undo, redo });
    edit->addSeparator();
    edit->addActions({ editText, editExpression });

    QToolBar* standard = addToolBar(QStringLiteral("标准"));
    standard->setObjectName(QStringLiteral("standardToolBar"));
    standard->addActions({ open, saveAction, previewAction, page });
    standard->addSeparator();
    standard->addActions({ undoButtonAction(m_document->undoStack(), false, this),
        undoButtonAction(m_document->undoStack(), true, this) });

    // Has to follow the creation of the standard tool bar, which it looks up by name and extends.
    buildCanvasActions(edit);
    QMenu* bands = menuBar()->addMenu(QStringLiteral("报表带(&B)"));
    buildBandMenu(bands);
    buildTableMenu();
}

void DesignerWindow::buildBandMenu(QMenu* menu)
{
    QMenu* add = menu->addMenu(QStringLiteral("添加报表带(&A)"));
    for (const BandKindInfo& info : bandKinds()) {
        QAction* action = add->addAction(info.caption);
        // The name is built from the enumerator's number, so reordering BandKind changes the
        // object names of these actions.
        action->setObjectName(QStringLiteral("bandAdd%1").arg(static_cast<int>(info.kind)));
        // The kind is copied into the lambda, because the loop variable is gone by the time the
        // action is triggered.
        connect(action, &QAction::triggered, this, [this, kind = info.kind] { addBand(kind); });
    }
    QAction* remove = menu->addAction(QStringLiteral("删除报表带(&D)"));
    remove->setObjectName(QStringLiteral("bandRemove"));
    QAction* up = menu->addAction(QStringLiteral("上移(&U)"));
    up->setObjectName(QStringLiteral("bandUp"));
    QAction* down = menu->addAction(QStringLiteral("下移(&N)"));
    down->setObjectName(QStringLiteral("bandDown"));
    QAction* properties = menu->addAction(QStringLiteral("报表带属性(&P)"));
    properties->setObjectName(QStringLiteral("bandProperties"));
    connect(remove, &QAction::triggered, this, &DesignerWindow::removeSelectedBand);
    connect(up, &QAction::triggered, this, [this] { moveSelectedBand(-1); });
    connect(down, &QAction::triggered, this, [this] { moveSelectedBand(1); });
    // The band's properties (dataset, rows per page, group condition, keep together, can grow
    // and shrink, first page) are edited in the grid: select the band there.
    connect(properties, &QAction::triggered, this, [this] {
        // currentBand gives 0 when there is none; then neither the selection nor the focus
        // changes.
        if (const ElementId band = currentBand()) {
            setSelection({ band });
            m_grid->setFocus();
        }
    });
    // Nothing follows the selection while the menu is closed; the entries are enabled afresh each
    // time it opens. With three bands and the last one current, the index is 2: up is enabled, and
    // down is not, since 2 + 1 is not below 3.
    connect(menu, &QMenu::aboutToShow, this, [this, remove, up, down, properties] {
        const ElementId band = currentBand();
        const int index = band ? m_document->bandIndex(band) : -1;
        const int count = static_cast<int>(m_document->report().bands.size());
        remove->setEnabled(band != 0);
        properties->setEnabled(band != 0);
        up->setEnabled(index > 0);
        down->setEnabled(index >= 0 && index + 1 < count);
    });
}

ElementId DesignerWindow::addBand(engine::BandKind kind)
{
    const engine::Report& report = m_document->report();
    const ElementId current = currentBand();
    // The position of the current band, or -1 without one; insertIndexFor decides from it and the
    // kind where the new band goes.
    const int after = current ? m_document->bandIndex(current) : -1;
    const ElementId id = m_document->addBand(newBand(report, kind, m_datasets), insertIndexFor(report, kind, after));
    // An id of 0 means nothing was added, and the selection stays as it was.
    if (id)
        setSelection({ id });
    return id;
}

void DesignerWindow::removeSelectedBand()
{
    if (const ElementId band = currentBand()) {
        // On failure the message is shown and the selection kept. On success it is cleared, so
        // that it does not go on naming the removed band.
        if (const Result<void> done = m_document->removeBand(band); !done)
            showError(QStringLiteral("删除报表带失败"), done.error());
        else
            setSelection({});
    }
}

// Moves the current band by delta places; the menu passes -1 for up and 1 for down.
void DesignerWindow::moveSelectedBand(int delta)
{
    const ElementId band = currentBand();
    if (!band)
        return;
    const int index = m_document->bandIndex(band) + delta;
    // The range is checked here as well as in the menu: the first band with delta -1 gives index
    // -1, and the method returns without an edit or a message.
    if (index < 0 || index >= static_cast<int>(m_document->report().bands.size()))
        return;
    if (const Result<void> done = m_document->moveBand(band, index); !done)
        showError(QStringLiteral("移动报表带失败"), done.error());
}

} // namespace tarnvel::designer
