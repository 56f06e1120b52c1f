/*
 * Works the table tool the way a user does, with mouse, keyboard, menu and field drops, and checks
 * the report that results. Mouse positions are given in page millimetres and turned into view
 * pixels, while object positions are relative to their band, so the two differ by the 10 mm
 * margin. The edits go through the document's undo stack, and the tests hold the tool to one step
 * per edit, with undo restoring the earlier layout. Small tests use a three-column report built
 * here; one longer test edits a shipped delivery note and checks its rows after each step.
 */
#include "designer/designerview.h"
#include "designer/fielddrag.h"
#include "designer/tabletool.h"
#include "designerfixture.h"
#include "engine/model/templatedocument.h"

#include <QAction>
#include <QApplication>
#include <QMimeData>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <QTest>
#include <QUndoStack>

#include <functional>

#include <gtest/gtest.h>

namespace tarnvel::designer {
namespace {

using engine::ElementId;
using testing::band;
using testing::text;

// A table of three abutting columns under a page header. Margins 10 mm: the bands start at page
// x 10; the column header spans page y 20..26, the data band 26..32.
engine::Report tableReport()
{
    // The columns span 0..30, 30..50 and 50..75 within their bands. The footer holds a single
    // total placed exactly under the third column, so it should move with that column although it
    // is in neither the header nor the data band.
    engine::Report r;
    r.name = "表格";
    r.bands.push_back(band("页眉", engine::BandKind::PageHeader, 10, { text("标题", 0, 190, "出库单") }));
    r.bands.push_back(band("表头", engine::BandKind::ColumnHeader, 6,
        { text("货号标题", 0, 30, "货号"), text("数量标题", 30, 20, "数量"), text("金额标题", 50, 25, "金额") }));
    r.bands.push_back(band("明细", engine::BandKind::MasterData, 6,
        { text("货号", 0, 30, "[B.\"货号\"]"), text("数量", 30, 20, "[B.\"数量\"]"), text("金额", 50, 25, "[B.\"金额\"]") }));
    r.bands.push_back(band("合计", engine::BandKind::Footer, 6, { text("合计金额", 50, 25, "[SUM(B.\"金额\")]") }));
    return r;
}

// Holds a document and a shown view with the table tool switched on, plus helpers that send input
// and look objects up by name.
class TableCanvas {
public:
    TableCanvas()
        : view(&document)
    {
        document.setReport(tableReport());
        view.resize(1100, 700);
        // The view has to be shown, zoomed and scrolled before a test asks for a pixel position,
        // since the mapping from millimetres depends on all three.
        view.show();
        view.setZoom(1.5);
        view.centerOn(60, 30);
        view.tableTool()->setEnabled(true);
        QApplication::processEvents();
    }

    // The lookup result is dereferenced unchecked, so the name must exist. To test whether an
    // object is gone, use id(), which gives 0 for it.
    const engine::ReportObject& obj(const char* name) const { return *document.object(testing::objectId(document, name)); }
    ElementId id(const char* name) const { return testing::objectId(document, name); }
    double x(const char* name) const { return obj(name).x; }
    // QUndoStack counts undone commands too, so undo() does not lower this number; only compare it
    // across new edits.
    int steps() const { return document.undoStack()->count(); }

    void mouse(QEvent::Type type, double xMm, double yMm, Qt::MouseButtons buttons)
    {
        const QPoint pos = view.viewPointOf(xMm, yMm);
        // A move event names no button of its own and reports the held one only in the buttons
        // state, as Qt does for a real mouse. The event goes straight to the viewport and is
        // handled before sendEvent returns.
        QMouseEvent e(type, QPointF(pos), QPointF(view.viewport()->mapToGlobal(pos)),
            type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, buttons, Qt::NoModifier);
        QApplication::sendEvent(view.viewport(), &e);
    }
    void click(double xMm, double yMm)
    {
        mouse(QEvent::MouseButtonPress, xMm, yMm, Qt::LeftButton);
        mouse(QEvent::MouseButtonRelease, xMm, yMm, Qt::NoButton);
    }
    void drag(double x1, double y, double x2)
    {
        mouse(QEvent::MouseButtonPress, x1, y, Qt::LeftButton);
        // The way is covered in quarters, so a drag from 40 to 46 passes 41.5, 43 and 44.5 before
        // it arrives. The tool thus sees a running drag and not one jump.
        for (int i = 1; i <= 4; ++i)
            mouse(QEvent::MouseMove, x1 + (x2 - x1) * i / 4, y, Qt::LeftButton);
        mouse(QEvent::MouseButtonRelease, x2, y, Qt::NoButton);
    }
    void key(Qt::Key k, Qt::KeyboardModifiers mods = Qt::NoModifier) { QTest::keyClick(&view, k, mods); }

    // The report as a file holds it after saving and opening again.
    engine::Report savedAndReopened()
    {
        // The folder is deleted on return, so the report is handed back as a copy.
        QTemporaryDir dir;
        const std::string path = dir.filePath(QStringLiteral("prt_1302.fr5")).toStdString();
        EXPECT_TRUE(document.save(path).ok());
        engine::TemplateDocument reopened;
        EXPECT_TRUE(reopened.load(path).ok());
        return reopened.report();
    }

    // Declared before the view because the view is built on its address; members are destroyed in
    // reverse, so the view goes first.
    engine::TemplateDocument document;
    DesignerView view;
};

std::vector<double> xs(const TableCanvas& c, std::initializer_list<const char*> names)
{
    // Positions come back in the order of the names, so one comparison covers several rows of the
    // table.
    std::vector<double> out;
    for (const char* n : names)
        out.push_back(c.x(n));
    return out;
}

TEST(TableTool, AClickOnAHeadingSelectsTheColumnAndAltArrowsSwapItWithItsNeighbour)
{
    TableCanvas c;
    // Page x 50 is x 40 within the band, the middle of the column at 30..50, and y 23 lies in the
    // header band.
    c.click(50, 23); // 数量's heading
    std::vector<ElementId> selected = c.view.selection();
    // Both lists are sorted so that the order of selection does not matter.
    std::sort(selected.begin(), selected.end());
    std::vector<ElementId> column { c.id("数量标题"), c.id("数量") };
    std::sort(column.begin(), column.end());
    EXPECT_EQ(selected, column);

    const int steps = c.steps();
    c.key(Qt::Key_Left, Qt::AltModifier);
    // The 20 mm column goes to 0 and the 30 mm one to 20. Together they still end at 50, so the
    // third column stays.
    EXPECT_EQ(xs(c, { "数量标题", "数量", "货号标题", "货号", "金额" }), (std::vector<double> { 0, 0, 20, 20, 50 }));
    EXPECT_EQ(c.steps(), steps + 1);
    EXPECT_EQ(c.view.selection().size(), 2u); // still the moved column
    c.key(Qt::Key_Left, Qt::AltModifier);      // already first: nothing
    EXPECT_EQ(c.steps(), steps + 1);

    // With an object of another column selected too, no column is selected.
    c.view.setSelection({ c.id("数量"), c.id("金额") });
    ASSERT_TRUE(c.view.tableTool()->current());
    // Column -1 still comes with a current table: the selection lies in it but names no single
    // column, and moveColumn then refuses by returning false.
    EXPECT_EQ(c.view.tableTool()->current()->column, -1);
    EXPECT_FALSE(c.view.tableTool()->moveColumn(1));
    c.view.setSelection(column);
    EXPECT_EQ(c.view.tableTool()->current()->column, 0);

    const engine::Report saved = c.savedAndReopened();
    // Moving a column changes x only and leaves the order of objects in the band alone, so the
    // heading is still at index 1 although it now stands first.
    EXPECT_EQ(saved.bands[1].objects[1].x, 0);  // 数量标题 in the file
    EXPECT_EQ(saved.bands[2].objects[0].x, 20); // 货号

    c.document.undoStack()->undo();
    EXPECT_EQ(xs(c, { "货号标题", "货号", "数量标题", "数量" }), (std::vector<double> { 0, 0, 30, 30 }));
    c.document.undoStack()->redo();
    EXPECT_EQ(c.x("货号"), 20);
}

TEST(TableTool, DraggingAColumnEdgeResizesItAndTheColumnsRightOfItFollow)
{
    TableCanvas c;
    const int steps = c.steps();
    c.drag(40, 29, 46); // the edge between 货号 and 数量 (page x 40), 6 mm to the right
    // Mouse positions fall on whole pixels, so the dragged width is only near 30 + 6 and needs a
    // tolerance.
    EXPECT_NEAR(c.obj("货号").width, 36, 0.2);
    EXPECT_NEAR(c.obj("货号标题").width, 36, 0.2);
    EXPECT_NEAR(c.x("数量"), 36, 0.2);
    EXPECT_NEAR(c.x("金额标题"), 56, 0.2);
    EXPECT_NEAR(c.x("合计金额"), 56, 0.2); // the totals row follows its column
    // The drag sends four moves but may leave only one undo step.
    EXPECT_EQ(c.steps(), steps + 1);

    // Shift+Right widens the selected column by a step.
    c.key(Qt::Key_Right, Qt::ShiftModifier);
    // No selection is made in between: the drag has to leave the resized column selected for the
    // key to act on it.
    EXPECT_EQ(c.steps(), steps + 2);
    EXPECT_GT(c.obj("货号").width, 36.5);

    c.document.undoStack()->undo();
    c.document.undoStack()->undo();
    // The expected report passes through setReport as well, so whatever that call does to a report
    // is the same on both sides.
    EXPECT_EQ(c.document.report(), [] { engine::TemplateDocument d; d.setReport(tableReport()); return d.report(); }());
}

TEST(TableTool, DeletingAColumnClosesTheGapAndUndoBringsItBack)
{
    TableCanvas c;
    c.click(20, 29); // a cell selects its column as well
    // Copied after the click and before the key, so the comparison at the end covers the deletion
    // and its undo alone.
    const engine::Report before = c.document.report();
    const int steps = c.steps();
    c.key(Qt::Key_Delete);
    EXPECT_EQ(c.id("货号"), 0u);
    EXPECT_EQ(c.id("货号标题"), 0u);
    // Deleting the 30 mm column pulls the others left by 30: from 30 to 0 and from 50 to 20.
    EXPECT_EQ(xs(c, { "数量标题", "数量", "金额标题", "金额" }), (std::vector<double> { 0, 0, 20, 20 }));
    EXPECT_EQ(c.steps(), steps + 1);
    EXPECT_EQ(c.savedAndReopened().bands[2].objects.size(), 2u);
    c.document.undoStack()->undo();
    EXPECT_EQ(c.document.report(), before);
}

// Every row of the shipped delivery note's table, after column edits made with the tool: each
// column's objects in every row share their left and right edge, no row reaches past the
// table, and an object over several columns (the totals caption) ends on a column's edge.
void expectTableWhole(const engine::TemplateDocument& document)
{
    const engine::Report& r = document.report();
    const ElementId data = testing::bandId(document, "明细");
    // The table is worked out afresh from the document after each edit, so the check does not lean
    // on anything the tool remembers.
    const std::optional<TableBands> bands = tableBandsOf(r, data);
    ASSERT_TRUE(bands);
    const TableColumns columns(tableCells(r, *bands));
    ASSERT_GT(columns.count(), 0);
    const double right = columns.columns().back().right();
    std::vector<double> edges;
    for (const TableColumn& column : columns.columns()) {
        // Both edges are collected because neighbouring columns need not touch.
        edges.push_back(column.x);
        edges.push_back(column.right());
        for (const ElementId id : column.members()) {
            SCOPED_TRACE(document.object(id)->name);
            EXPECT_NEAR(document.object(id)->x, column.x, 1e-6);
            EXPECT_NEAR(document.object(id)->x + document.object(id)->width, column.right(), 1e-6);
        }
    }
    const auto onEdge = [&](double x) {
        return std::any_of(edges.begin(), edges.end(), [x](double e) { return std::abs(e - x) < 1e-6; });
    };
    // The rows leave out the header and data bands, so these are added to cover the whole table.
    std::vector<ElementId> rows = bands->rows;
    rows.push_back(bands->header);
    rows.push_back(bands->data);
    for (const ElementId id : rows)
        for (const engine::ReportObject& o : document.band(id)->objects) {
            SCOPED_TRACE(o.name);
            EXPECT_LE(o.x + o.width, right + 1e-6);
            // An object may span several columns, but neither end may fall inside one.
            EXPECT_TRUE(onEdge(o.x) && onEdge(o.x + o.width));
        }
}

TEST(TableTool, EveryRowOfTheDeliveryNoteFollowsColumnEditsInOneStepEach)
{
    engine::TemplateDocument document;
    ASSERT_TRUE(document.load(TARNVEL_TEMPLATES_DIR "/prt_1302.fr5").ok());
    DesignerView view(&document);
    view.resize(1100, 700);
    view.show();
    view.tableTool()->setEnabled(true);
    QApplication::processEvents();
    const auto id = [&](const char* name) { return testing::objectId(document, name); };
    // Returns a copy of the object, so values read from it are not tied to later edits of the
    // document.
    const auto obj = [&](const char* name) { return *document.object(id(name)); };
    const engine::Report shipped = document.report();
    // Read before the edits, because the last step deletes this column.
    const double tableRight = obj("明细备注").x + obj("明细备注").width;

    struct Step {
        const char* what;
        const char* select; // a cell of the column
        std::function<bool(TableTool&)> edit;
    };
    // The steps run in order on one document, each on the layout the one before left behind. They
    // name a cell from the heading, data or totals row in turn, since any of these must be enough
    // to pick the column.
    const std::vector<Step> steps {
        // Under the totals caption: the caption shrinks; right of it: the totals move along.
        { "delete 颜色", "明细颜色", [](TableTool& t) { return t.deleteColumn(); } },
        { "delete 原价", "合计原价", [](TableTool& t) { return t.deleteColumn(); } },
        { "widen 商品名称", "列头商品名称", [](TableTool& t) { return t.resizeColumn(60); } },
        { "move 数量 right", "明细数量", [](TableTool& t) { return t.moveColumn(1); } },
        { "insert before 金额", "明细金额", [](TableTool& t) { return t.insertColumn(); } },
        { "delete 备注", "明细备注", [](TableTool& t) { return t.deleteColumn(); } },
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        view.setSelection({ id(step.select) });
        const int before = document.undoStack()->count();
        ASSERT_TRUE(step.edit(*view.tableTool()));
        EXPECT_EQ(document.undoStack()->count(), before + 1);
        expectTableWhole(document);
    }
    // A missing name gives id 0, so the sum is 0 when the three cells are gone.
    EXPECT_EQ(id("合计颜色") + id("合计原价") + id("合计备注"), 0u); // gone with their columns
    EXPECT_NEAR(obj("合计金额").x, obj("明细金额").x, 1e-6);
    // The caption must still end exactly where the last column beneath it ends.
    EXPECT_NEAR(obj("合计标题").x + obj("合计标题").width, obj("明细单位").x + obj("明细单位").width, 1e-6);
    // The full-width page footer line follows the table's right edge.
    EXPECT_NEAR(obj("本页小计").width, obj("明细金额").x + obj("明细金额").width, 1e-6);
    EXPECT_LT(obj("本页小计").width, tableRight);
    // The inserted column has its empty totals cell, framed like its neighbours.
    int totals = 0;
    for (const engine::ReportObject& o : document.band(testing::bandId(document, "合计"))->objects)
        totals += o.frame.left ? 1 : 0;
    EXPECT_EQ(totals, 6); // caption, 数量, 折扣, 单价, the new column, 金额

    // Undoing everything must give back the loaded report exactly, including the deleted objects.
    while (document.undoStack()->canUndo())
        document.undoStack()->undo();
    EXPECT_EQ(document.report(), shipped);
}

TEST(TableTool, AFieldDroppedOnTheTableBecomesAColumnWhereItFalls)
{
    TableCanvas c;
    const FieldDrag field { QStringLiteral("B"), QStringLiteral("单价"), QStringLiteral("number"), 0, QStringLiteral("单价") };
    QMimeData mime;
    mime.setData(QString::fromLatin1(FieldMimeType), encodeFieldDrag(field));
    // Page x 63 is x 53 within the band. The column spans 50..75 with its middle at 62.5, so the
    // drop inserts before it.
    const QPoint pos = c.view.viewPointOf(63, 29); // left half of 金额 (page x 60..85)
    QDragEnterEvent enter(pos, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(c.view.viewport(), &enter);
    QDragMoveEvent move(pos, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(c.view.viewport(), &move);
    // Counted after the enter and move events, so the single step expected below belongs to the
    // drop.
    const int steps = c.steps();
    QDropEvent drop(QPointF(pos), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(c.view.viewport(), &drop);

    // Must stop the test when the cell is missing, since obj() below would dereference nothing.
    ASSERT_NE(c.id("单价"), 0u);
    const engine::ReportObject& cell = c.obj("单价");
    const engine::ReportObject& heading = c.obj("单价标题");
    EXPECT_EQ(cell.text, "[B.\"单价\"]");
    EXPECT_EQ(heading.text, "单价");
    EXPECT_EQ(cell.x, 50);
    EXPECT_EQ(heading.x, 50);
    EXPECT_EQ(heading.width, cell.width);
    EXPECT_EQ(c.document.bandOf(heading.id), testing::bandId(c.document, "表头"));
    // The new column takes over x 50 and pushes the old one right by exactly its own width, as
    // this table has no gaps.
    EXPECT_NEAR(c.x("金额"), 50 + cell.width, 1e-9);
    EXPECT_EQ(c.x("金额标题"), c.x("金额"));
    EXPECT_EQ(c.x("数量"), 30);
    EXPECT_EQ(c.steps(), steps + 1);
    EXPECT_EQ(c.view.selection().size(), 2u);

    c.document.undoStack()->undo();
    EXPECT_EQ(c.id("单价"), 0u);
    EXPECT_EQ(c.x("金额"), 50);
}

TEST(TableTool, TheTableMenuSwitchesTheToolAndInsertsAndMovesColumns)
{
    testing::DesignerFixture f;
    f.document.setReport(tableReport());
    f.window->show();
    QApplication::processEvents();
    auto* tool = f.window->findChild<QAction*>(QStringLiteral("tableTool"));
    ASSERT_TRUE(tool);
    // The same action switches the tool on here and off again at the end.
    tool->trigger();
    EXPECT_TRUE(f.window->view()->tableTool()->enabled());

    f.window->setSelection({ testing::objectId(f.document, "数量") });
    const int steps = f.document.undoStack()->count();
    f.window->findChild<QAction*>(QStringLiteral("tableInsertColumn"))->trigger();
    const ElementId added = testing::objectId(f.document, "新列");
    ASSERT_NE(added, 0u);
    // The new column takes the selected one's place at 30 with a width of 20, which sends that one
    // to 50.
    EXPECT_EQ(f.document.object(added)->x, 30);
    EXPECT_EQ(f.document.object(added)->width, 20);
    EXPECT_EQ(f.document.object(testing::objectId(f.document, "数量"))->x, 50);
    EXPECT_EQ(f.document.undoStack()->count(), steps + 1);

    // The new column is selected: move it right, past 数量.
    f.window->findChild<QAction*>(QStringLiteral("tableMoveRight"))->trigger();
    // Moving right swaps the two: the other column returns to 30 and the new one starts at 30 + 20
    // = 50.
    EXPECT_EQ(f.document.object(added)->x, 50);
    EXPECT_EQ(f.document.object(testing::objectId(f.document, "数量"))->x, 30);
    EXPECT_EQ(f.document.undoStack()->count(), steps + 2);

    tool->trigger();
    EXPECT_FALSE(f.window->view()->tableTool()->enabled());
    // Marks the changes as saved, so the document does not count as modified when the fixture is
    // taken down.
    f.document.undoStack()->setClean();
}

} // namespace
} // namespace tarnvel::designer
