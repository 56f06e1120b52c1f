/*
 * Drives a DesignerView with real Qt mouse, key and drag events and checks what it does to the
 * TemplateDocument beneath it: geometry, band membership, selection and undo steps. Tests build a
 * Canvas, which loads a small report into a document and shows a view on it, then act in page
 * millimetres and read results back from the document in band millimetres. Ids are looked up by
 * name after loading. Undo checks compare against a count or index taken just before the action,
 * so they do not depend on what loading leaves on the stack.
 */
#include "designer/canvasclipboard.h"
#include "designer/designerview.h"
#include "designer/fielddrag.h"
#include "engine/model/templatedocument.h"
#include "tests/designer/designerfixture.h"
#include "tests/support/imagebytes.h"

#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <QMouseEvent>
#include <QTest>
#include <QUndoStack>

#include <gtest/gtest.h>

namespace tarnvel::designer {
namespace {

using testing::band;

using engine::ElementId;

// The name doubles as the text, so an object can still be recognised by its text after a paste.
// Position is relative to the band, not the page. No id is set here; tests ask the Canvas for it
// by name.
engine::ReportObject text(const char* name, double x, double y, double w, double h)
{
    engine::ReportObject o;
    o.name = name;
    o.text = name;
    o.x = x;
    o.y = y;
    o.width = w;
    o.height = h;
    return o;
}

// A small delivery-note-like page: margins 10 mm, so band "明细" starts at page y 38.
engine::Report sampleReport()
{
    // Stacked from the top margin, the bands cover page y 10..30, 30..38, 38..44 and 44..54. With
    // the left margin of 10 added, 货号 covers page x 20..40 and 数量 50..70. The mouse positions in
    // the tests are worked out from these figures and some tests address 明细 as bands[2], so a
    // changed size or order here moves their targets.
    engine::Report r;
    r.name = "样例";
    r.bands.push_back(band("页眉", engine::BandKind::PageHeader, 20, { text("标题", 60, 5, 70, 8) }));
    r.bands.push_back(band("表头", engine::BandKind::ColumnHeader, 8));
    r.bands.push_back(band("明细", engine::BandKind::MasterData, 6,
        { text("货号", 10, 0, 20, 6), text("数量", 40, 0, 20, 6) }));
    r.bands.push_back(band("页脚", engine::BandKind::PageFooter, 10));
    return r;
}

// One document with a visible view on it. Helpers that act take page millimetres, while the
// objects they change are stored relative to their band.
class Canvas {
public:
    explicit Canvas(engine::Report report = sampleReport())
        : view(&document)
    {
        // The report is set after the view has been attached, so the view has to pick it up from
        // the document's change. Size, zoom and centre are fixed, and pending events are processed
        // last, so that the mapping from page to pixels has settled before a test computes its
        // first mouse position.
        document.setReport(std::move(report));
        view.resize(1100, 900);
        view.show();
        view.setZoom(1.5);
        view.centerOn(100, 60);
        QApplication::processEvents();
    }

    // Throws when the name is missing, which fails the test at once instead of handing out a bad
    // reference. The reference points into the document's live report, so look the band up again
    // after an edit or undo rather than keeping an old one.
    const engine::Band& bandNamed(const char* name) const
    {
        for (const engine::Band& b : document.report().bands)
            if (b.name == name)
                return b;
        throw std::runtime_error("no band");
    }
    // The first match in band order wins, and 0 stands for no such object. Ids stay valid across
    // delete and undo, so a test may keep one where it should not keep a reference.
    ElementId objectNamed(const char* name) const
    {
        for (const engine::Band& b : document.report().bands)
            for (const engine::ReportObject& o : b.objects)
                if (o.name == name)
                    return o.id;
        return 0;
    }
    // Only for names known to be in the report: the lookup result is dereferenced without a check.
    const engine::ReportObject& obj(const char* name) const { return *document.object(objectNamed(name)); }

    // Gives whole viewport pixels, so a position can be off by a fraction of a millimetre. Exact
    // results after a drag therefore rely on the grid or on snapping; without both, a test needs a
    // wider tolerance.
    QPoint at(double x, double y) const { return view.viewPointOf(x, y); }

    // Buttons is the state after the event: left for a press or a drag move, none for a release. A
    // move is caused by no button, hence the separate choice for the event's own button. The event
    // goes to the viewport, whose pixels at() returns, and is handled before this call returns.
    void mouse(QEvent::Type type, QPoint pos, Qt::MouseButtons buttons, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        QMouseEvent e(type, QPointF(pos), QPointF(view.viewport()->mapToGlobal(pos)),
            type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, buttons, mods);
        QApplication::sendEvent(view.viewport(), &e);
    }
    // A press, moves in steps, a release: one drag as a hand makes it.
    void drag(double x1, double y1, double x2, double y2, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        mouse(QEvent::MouseButtonPress, at(x1, y1), Qt::LeftButton, mods);
        // The fifth move already lies on the end point, so the release adds no distance of its
        // own.
        for (int i = 1; i <= 5; ++i)
            mouse(QEvent::MouseMove, at(x1 + (x2 - x1) * i / 5, y1 + (y2 - y1) * i / 5), Qt::LeftButton, mods);
        mouse(QEvent::MouseButtonRelease, at(x2, y2), Qt::NoButton, mods);
    }
    void click(double x, double y, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        mouse(QEvent::MouseButtonPress, at(x, y), Qt::LeftButton, mods);
        mouse(QEvent::MouseButtonRelease, at(x, y), Qt::NoButton, mods);
    }
    void key(int key, Qt::KeyboardModifiers mods = Qt::NoModifier) { QTest::keyClick(&view, static_cast<Qt::Key>(key), mods); }

    // Must stay declared before the view: the view is constructed with its address and, as members
    // are destroyed in reverse order, is gone before the document is.
    engine::TemplateDocument document;
    DesignerView view;
};

// Expects band coordinates: an object at page (20, 38) in 明细 is at (10, 0). The tolerance only
// absorbs floating point error, as from adding 0.1 mm steps, not pixel rounding.
void expectGeometry(const engine::ReportObject& o, double x, double y, double w, double h)
{
    EXPECT_NEAR(o.x, x, 1e-6);
    EXPECT_NEAR(o.y, y, 1e-6);
    EXPECT_NEAR(o.width, w, 1e-6);
    EXPECT_NEAR(o.height, h, 1e-6);
}

// Plays the enter, move and drop that Qt sends during a drag, without starting a real one, which
// would run its own event loop. The modifiers go with all three events, so Shift is already held
// while hovering. The mime data is only borrowed by the events and lives until the last one is
// handled.
void dropField(Canvas& c, const FieldDrag& field, double x, double y, Qt::KeyboardModifiers mods)
{
    QMimeData mime;
    mime.setData(QString::fromLatin1(FieldMimeType), encodeFieldDrag(field));
    const QPointF pos = c.at(x, y);
    QDragEnterEvent enter(pos.toPoint(), Qt::CopyAction, &mime, Qt::LeftButton, mods);
    QApplication::sendEvent(c.view.viewport(), &enter);
    QDragMoveEvent move(pos.toPoint(), Qt::CopyAction, &mime, Qt::LeftButton, mods);
    QApplication::sendEvent(c.view.viewport(), &move);
    QDropEvent drop(pos, Qt::CopyAction, &mime, Qt::LeftButton, mods);
    QApplication::sendEvent(c.view.viewport(), &drop);
}

TEST(DesignerView, ShowsOneItemPerElementAndFollowsStructureChanges)
{
    Canvas c;
    const PageLayout& layout = c.view.pageLayout();
    ASSERT_EQ(layout.bands.size(), 4u);
    EXPECT_NEAR(layout.bands[2].y, 38, 1e-9);
    EXPECT_EQ(c.view.objectPageRect(c.objectNamed("货号")), (Rect { 20, 38, 20, 6 }));
    (void)c.document.removeElements({ c.objectNamed("数量") });
    EXPECT_FALSE(c.view.objectPageRect(c.objectNamed("数量")));
    c.document.undoStack()->undo();
    EXPECT_TRUE(c.view.objectPageRect(c.objectNamed("数量")));
    // The test selects nothing itself, so this selection comes from the undo, which selects what
    // it brings back.
    EXPECT_EQ(c.view.selection(), std::vector<ElementId> { c.objectNamed("数量") });
}

TEST(DesignerView, FieldDropBindsATextAndWithShiftPutsItsCaptionInTheHeader)
{
    Canvas c;
    // Dataset and field name make up the expression [B."单价"], and the kind "number" is why right
    // alignment is expected below.
    const FieldDrag field { QStringLiteral("B"), QStringLiteral("单价"), QStringLiteral("number"), 0, QStringLiteral("单价") };
    const int steps = c.document.undoStack()->count();
    dropField(c, field, 100, 40, Qt::NoModifier);
    const engine::Band& data = c.bandNamed("明细");
    ASSERT_EQ(data.objects.size(), 3u);
    const engine::ReportObject& dropped = data.objects.back();
    EXPECT_EQ(dropped.text, "[B.\"单价\"]");
    EXPECT_EQ(dropped.hAlign, engine::HAlign::Right);
    EXPECT_NEAR(dropped.x, 90, 1e-6); // page x 100 in the band starting at 10
    EXPECT_GT(dropped.width, 15);
    EXPECT_TRUE(c.bandNamed("表头").objects.empty());
    EXPECT_EQ(c.document.undoStack()->count(), steps + 1);

    dropField(c, field, 150, 40, Qt::ShiftModifier);
    ASSERT_EQ(c.bandNamed("表头").objects.size(), 1u);
    const engine::ReportObject& caption = c.bandNamed("表头").objects.front();
    EXPECT_EQ(caption.text, "单价");
    EXPECT_NEAR(caption.x, c.bandNamed("明细").objects.back().x, 1e-6);
    EXPECT_EQ(c.document.undoStack()->count(), steps + 2); // field and caption: one step
    EXPECT_EQ(c.view.selection().size(), 2u);

    c.document.undoStack()->undo();
    EXPECT_TRUE(c.bandNamed("表头").objects.empty());
    EXPECT_EQ(c.bandNamed("明细").objects.size(), 3u);
    c.document.undoStack()->redo();
    EXPECT_EQ(c.bandNamed("表头").objects.size(), 1u);
    EXPECT_EQ(c.view.selection().size(), 2u);

    // Outside every band nothing is dropped.
    dropField(c, field, 100, 250, Qt::NoModifier);
    EXPECT_EQ(c.document.undoStack()->count(), steps + 2);
}

TEST(DesignerView, MouseDragMovesTheSelectionInOneStepSnappingToOtherObjects)
{
    Canvas c;
    // Without the grid, a whole-millimetre result can only come from snapping to the neighbour.
    c.view.setGridEnabled(false);
    const ElementId a = c.objectNamed("货号");
    const int steps = c.document.undoStack()->count();
    // Grab 货号 at its centre (30, 41) and drop its left edge 0.7 mm short of 数量's right edge
    // (page x 70): it snaps there.
    c.drag(30, 41, 30 + 49.3, 41.4);
    // The left edge starts at page x 20 and is dragged to 69.3; 数量 ends at 70, so it snaps there,
    // which is 60 in the band. The 0.4 mm of downward drift is snapped away too, back to y 0.
    expectGeometry(c.obj("货号"), 60, 0, 20, 6);
    EXPECT_EQ(c.document.undoStack()->count(), steps + 1);
    EXPECT_EQ(c.view.selection(), std::vector<ElementId> { a });

    c.document.undoStack()->undo();
    expectGeometry(c.obj("货号"), 10, 0, 20, 6);
    EXPECT_EQ(c.view.selection(), std::vector<ElementId> { a });
    c.document.undoStack()->redo();
    expectGeometry(c.obj("货号"), 60, 0, 20, 6);

    // With snapping off (and no grid) it lands where the mouse put it.
    c.view.setSnapEnabled(false);
    c.drag(80, 41, 83.4, 41);
    EXPECT_NEAR(c.obj("货号").x, 63.4, 0.2);

    // A press and release without moving changes nothing.
    const int before = c.document.undoStack()->index();
    c.click(80, 41);
    EXPECT_EQ(c.document.undoStack()->index(), before);
}

TEST(DesignerView, DraggingIntoAnotherBandMovesTheObjectThere)
{
    Canvas c;
    const ElementId a = c.objectNamed("数量");
    // Up 18 mm into the page header (page y 10..30), its centre snapping to the title's.
    c.drag(50, 41, 50, 23);
    EXPECT_EQ(c.document.bandOf(a), c.bandNamed("页眉").id);
    // The top edge goes from page y 38 to 20, which is 10 in a band starting at page y 10. The id
    // is unchanged by the move to another band.
    expectGeometry(c.obj("数量"), 40, 10, 20, 6);
    c.document.undoStack()->undo();
    EXPECT_EQ(c.document.bandOf(a), c.bandNamed("明细").id);
    expectGeometry(c.obj("数量"), 40, 0, 20, 6);
}

TEST(DesignerView, HandleResizeAndKeyboardNudgesAreUndoableSteps)
{
    Canvas c;
    const ElementId a = c.objectNamed("货号");
    // The handle belongs to a selected object, so the click has to come first. Page y 44 is also
    // the lower edge of 明细, where a drag would otherwise resize the band and leave the object at
    // 20 by 6.
    c.click(30, 41);
    ASSERT_EQ(c.view.selection(), std::vector<ElementId> { a });
    // Bottom-right handle at page (40, 44) dragged 5 mm right and 2 mm down (grid 1 mm).
    c.drag(40, 44, 45, 46);
    expectGeometry(c.obj("货号"), 10, 0, 25, 8);
    c.document.undoStack()->undo();
    expectGeometry(c.obj("货号"), 10, 0, 20, 6);
    EXPECT_EQ(c.view.selection(), std::vector<ElementId> { a });

    struct Step {
        int key;
        Qt::KeyboardModifiers mods;
        double x, y, w, h;
    };
    // Each row builds on the one before. Arrows move by 1 mm, Ctrl makes the step 0.1 mm, and
    // Shift changes the size instead of the position.
    const Step steps[] = {
        { Qt::Key_Right, Qt::NoModifier, 11, 0, 20, 6 },
        { Qt::Key_Down, Qt::ControlModifier, 11, 0.1, 20, 6 },
        { Qt::Key_Left, Qt::ShiftModifier, 11, 0.1, 19, 6 },
        { Qt::Key_Up, Qt::ControlModifier | Qt::ShiftModifier, 11, 0.1, 19, 5.9 },
    };
    // Index, not count: the undone resize is still on the stack and the first key press discards
    // it. Count would rise by only 3 here, while the index rises by 4.
    const int before = c.document.undoStack()->index();
    for (const Step& s : steps) {
        SCOPED_TRACE(s.key);
        c.key(s.key, s.mods);
        expectGeometry(c.obj("货号"), s.x, s.y, s.w, s.h);
    }
    EXPECT_EQ(c.document.undoStack()->index(), before + 4);
    for (int i = 0; i < 4; ++i)
        c.document.undoStack()->undo();
    expectGeometry(c.obj("货号"), 10, 0, 20, 6);
}

TEST(DesignerView, ClickRubberBandAndSelectAll)
{
    Canvas c;
    const ElementId a = c.objectNamed("货号");
    const ElementId b = c.objectNamed("数量");
    const ElementId title = c.objectNamed("标题");
    c.click(30, 41);
    c.click(50, 41, Qt::ShiftModifier);
    EXPECT_EQ(c.view.selection(), (std::vector<ElementId> { a, b }));
    c.click(30, 41, Qt::ControlModifier);
    EXPECT_EQ(c.view.selection(), std::vector<ElementId> { b });

    // A rubber band from empty space in the column header over both data objects.
    c.drag(15, 33, 45, 42);
    // Touching is enough: the rubber band ends at page y 42 while 货号 reaches down to 44. Ending at
    // x 45 it misses 数量, which starts at 50; ending at 55 it catches it.
    EXPECT_EQ(c.view.selection(), std::vector<ElementId> { a });
    c.drag(15, 33, 55, 42);
    EXPECT_EQ(c.view.selection(), (std::vector<ElementId> { a, b }));

    // A click on a band's empty area selects the band, on the margin nothing.
    c.click(150, 41);
    EXPECT_EQ(c.view.selection(), std::vector<ElementId> { c.bandNamed("明细").id });
    c.click(150, 280);
    EXPECT_TRUE(c.view.selection().empty());

    c.key(Qt::Key_A, Qt::ControlModifier);
    // Three objects: select all leaves out the four bands.
    EXPECT_EQ(c.view.selection().size(), 3u);
    EXPECT_NE(std::find(c.view.selection().begin(), c.view.selection().end(), title), c.view.selection().end());
}

TEST(DesignerView, AlignDistributeAndSameSizeAreOneStepEach)
{
    engine::Report r = sampleReport();
    // Makes room for 数量, which now ends at 7 + 6 = 13, and gives the two objects different tops
    // and widths so that each command has something to change.
    r.bands[2].height = 20;
    r.bands[2].objects[1].y = 7;
    r.bands[2].objects[1].width = 30;
    Canvas c(r);
    const ElementId a = c.objectNamed("货号");
    const ElementId b = c.objectNamed("数量");
    c.view.setSelection({ a, b });
    const int steps = c.document.undoStack()->count();
    c.view.alignSelection(Alignment::Top);
    expectGeometry(c.obj("数量"), 40, 0, 30, 6);
    c.view.alignSelection(Alignment::Right);
    // The right edge furthest out is that of 数量, 40 + 30 = 70, so 货号 with its width of 20 moves to
    // 50.
    expectGeometry(c.obj("货号"), 50, 0, 20, 6);
    c.view.sameSizeSelection(Axis::Horizontal);
    expectGeometry(c.obj("数量"), 40, 0, 20, 6);
    EXPECT_EQ(c.document.undoStack()->count(), steps + 3);
    c.document.undoStack()->undo();
    c.document.undoStack()->undo();
    expectGeometry(c.obj("货号"), 10, 0, 20, 6);
    EXPECT_EQ(c.view.selection().size(), 2u);
    c.document.undoStack()->undo();
    expectGeometry(c.obj("数量"), 40, 7, 30, 6);
}

TEST(DesignerView, CopyAndPasteBetweenTwoDocumentsThroughTheClipboard)
{
    Canvas first;
    engine::Report other;
    other.bands.push_back(band("数据", engine::BandKind::MasterData, 10));
    Canvas second(other);
    first.view.setSelection({ first.objectNamed("货号"), first.objectNamed("数量") });
    first.view.copy();
    // The designer's own format has to be there, since plain text could not carry positions and
    // kinds to the other document.
    ASSERT_TRUE(QApplication::clipboard()->mimeData()->hasFormat(QString::fromLatin1(ObjectsMimeType)));

    second.view.paste();
    const engine::Band& target = second.document.report().bands.front();
    ASSERT_EQ(target.objects.size(), 2u);
    EXPECT_EQ(target.objects[0].text, "货号");
    expectGeometry(target.objects[1], 40, 0, 20, 6);
    EXPECT_EQ(second.view.selection().size(), 2u);
    // Pasting again in the same place puts the copies beside the first ones.
    second.view.paste();
    ASSERT_EQ(second.document.report().bands.front().objects.size(), 4u);
    // The third object is the second copy of 货号, shifted by 2 mm both ways from (10, 0).
    expectGeometry(second.document.report().bands.front().objects[2], 12, 2, 20, 6);

    second.document.undoStack()->undo();
    second.document.undoStack()->undo();
    EXPECT_TRUE(second.document.report().bands.front().objects.empty());
    second.document.undoStack()->redo();
    EXPECT_EQ(second.document.report().bands.front().objects.size(), 2u);

    // Cut removes from the first in one step; the objects still paste.
    const int steps = first.document.undoStack()->count();
    first.view.cut();
    EXPECT_EQ(first.bandNamed("明细").objects.size(), 0u);
    EXPECT_EQ(first.document.undoStack()->count(), steps + 1);
    first.view.paste();
    EXPECT_EQ(first.bandNamed("明细").objects.size(), 2u);
}

// An image object pasted into another template brings its picture: under its own id, under the
// id of the same picture already there, or a free variant where its id names another picture
// there; object and picture go in one step.
TEST(DesignerView, PastedImageObjectsBringTheirPictures)
{
    const auto png = [](QColor colour) { return tarnvel::testing::solidPng(colour, 4, 4); };
    const auto imageObject = [](const char* name, const char* id) {
        engine::ReportObject o = text(name, 10, 0, 20, 6);
        o.kind = engine::ObjectKind::Image;
        o.image = id;
        return o;
    };
    engine::Report source = sampleReport();
    // The red logo meets a blue one under the same id and needs a new id, while green logo2 has
    // the same bytes as 绿 and takes over that id. So one picture is added and the template ends up
    // with three, not four.
    source.images = { { "logo", png(Qt::red) }, { "logo2", png(Qt::green) } };
    source.bands[2].objects = { imageObject("红标", "logo"), imageObject("绿标", "logo2") };
    Canvas first(source);
    engine::Report other;
    other.images = { { "logo", png(Qt::blue) }, { "绿", png(Qt::green) } };
    other.bands.push_back(band("数据", engine::BandKind::MasterData, 10));
    Canvas second(other);

    first.view.setSelection({ first.objectNamed("红标"), first.objectNamed("绿标") });
    first.view.copy();
    const int steps = second.document.undoStack()->count();
    second.view.paste();
    EXPECT_EQ(second.document.undoStack()->count(), steps + 1);
    // Goes through the object's current image id, since pasting may have changed it. An id without
    // a picture gives empty data, which matches no PNG and fails the comparison.
    const auto pictureOf = [&](const char* name) {
        for (const engine::EmbeddedImage& image : second.document.report().images)
            if (image.id == second.obj(name).image)
                return image.data;
        return std::vector<std::uint8_t> {};
    };
    EXPECT_EQ(pictureOf("红标"), png(Qt::red));
    EXPECT_EQ(second.obj("绿标").image, "绿") << "the same picture is not embedded twice";
    ASSERT_EQ(second.document.report().images.size(), 3u);
    EXPECT_EQ(second.document.report().images[0].data, png(Qt::blue)) << "the template's own logo stays";

    second.document.undoStack()->undo();
    EXPECT_EQ(second.document.report().images.size(), 2u);
    EXPECT_TRUE(second.document.report().bands.front().objects.empty());
}

TEST(DesignerView, DuplicateDeleteAndZOrder)
{
    Canvas c;
    const ElementId a = c.objectNamed("货号");
    c.view.setSelection({ a });
    c.view.duplicate();
    const engine::Band& data = c.bandNamed("明细");
    ASSERT_EQ(data.objects.size(), 3u);
    expectGeometry(data.objects.back(), 12, 2, 20, 6);
    EXPECT_EQ(c.view.selection(), std::vector<ElementId> { data.objects.back().id });

    // Duplicating moved the selection to the copy, so the original has to be selected again before
    // its order is changed. The last object in a band is the front one.
    c.view.setSelection({ a });
    c.view.bringToFront();
    EXPECT_EQ(c.bandNamed("明细").objects.back().id, a);
    c.view.sendToBack();
    EXPECT_EQ(c.bandNamed("明细").objects.front().id, a);

    c.key(Qt::Key_Delete);
    EXPECT_FALSE(c.document.object(a));
    c.document.undoStack()->undo();
    EXPECT_TRUE(c.document.object(a));
}

TEST(DesignerView, BandLowerEdgeDragSetsItsHeightAndARollPageGrows)
{
    engine::Report r = sampleReport();
    r.page.continuous = true;
    Canvas c(r);
    const double paper = c.view.pageLayout().paper.height;
    // 明细 spans page y 38..44; drag its lower edge 6 mm down.
    c.drag(150, 44, 150, 50);
    // Page x 150 is clear of both objects, so the press takes the band's edge. The height goes
    // from 6 to 12, and the footer below and the end of the roll both move down by the same 6 mm.
    EXPECT_NEAR(c.bandNamed("明细").height, 12, 1e-6);
    EXPECT_NEAR(c.view.pageLayout().paper.height, paper + 6, 1e-6);
    EXPECT_NEAR(c.view.pageLayout().bands[3].y, 50, 1e-6);
    c.document.undoStack()->undo();
    EXPECT_NEAR(c.bandNamed("明细").height, 6, 1e-6);
    EXPECT_NEAR(c.view.pageLayout().paper.height, paper, 1e-6);
}

TEST(DesignerView, InsertToolPutsAnObjectByClickOrDrawsItByDrag)
{
    Canvas c;
    int resets = 0;
    QObject::connect(&c.view, &DesignerView::insertToolChanged, [&] { ++resets; });
    c.view.setInsertTool(engine::ObjectKind::Rect);
    c.click(120, 15);
    const engine::Band& header = c.bandNamed("页眉");
    ASSERT_EQ(header.objects.size(), 2u);
    EXPECT_EQ(header.objects.back().kind, engine::ObjectKind::Rect);
    expectGeometry(header.objects.back(), 110, 5, 30, 15);
    // Setting the tool and using it give one signal in total. The tool is dropped after one
    // object, so the barcode needs it set again.
    EXPECT_EQ(resets, 1);
    EXPECT_FALSE(c.view.insertTool());

    c.view.setInsertTool(engine::ObjectKind::Barcode);
    c.drag(100, 50, 140, 54);
    const engine::Band& footer = c.bandNamed("页脚");
    ASSERT_EQ(footer.objects.size(), 1u);
    EXPECT_EQ(footer.objects.back().kind, engine::ObjectKind::Barcode);
    // Page x 100 is 90 in the band, and page y 50 is 6 in a footer starting at 44; the drag's 40
    // by 4 mm becomes the size.
    expectGeometry(footer.objects.back(), 90, 6, 40, 4);
}

TEST(DesignerView, ZoomStaysInRangeAndFitsThePage)
{
    Canvas c;
    c.view.setZoom(10);
    EXPECT_EQ(c.view.zoom(), DesignerView::MaxZoom);
    c.view.setZoom(0.01);
    EXPECT_EQ(c.view.zoom(), DesignerView::MinZoom);
    c.view.fitWidth();
    const QPoint left = c.at(0, 0);
    const QPoint right = c.at(210, 0);
    // The lower bound rejects a page left small by the minimum zoom set just before; the next
    // check rejects one wider than the viewport. The points used, 210 and 297 mm, are the far
    // edges of an A4 page.
    EXPECT_GT(right.x() - left.x(), c.view.viewport()->width() * 0.6);
    EXPECT_LE(right.x(), c.view.viewport()->width());
    c.view.fitPage();
    EXPECT_LE(c.at(0, 297).y(), c.view.viewport()->height());
}

} // namespace
} // namespace tarnvel::designer
