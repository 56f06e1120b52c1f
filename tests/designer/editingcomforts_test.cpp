/*
 * Drives the designer window on a sample report with simulated keys, clicks and drags, then checks
 * what reached the document, the canvas and the undo stack. Canvas points are given in page
 * millimetres and turned into view pixels by the view, so the tests hold at whatever zoom the
 * window opens with. Tests that need focus or a laid-out canvas start from a shown, active window;
 * the others work on the plain fixture. Where an action opens a modal dialog, its handler is
 * registered before the action. Two helpers, for ordering font families and scaling rectangles
 * together, are also called directly with fixed input.
 */
#include "designer/arrange.h"
#include "designer/designerview.h"
#include "designer/expressioneditor.h"
#include "designer/fontfamilybox.h"
#include "designer/inplaceedit.h"
#include "designer/propertymodel.h"
#include "designerfixture.h"
#include "engine/model/templatedocument.h"

#include <QAction>
#include <QApplication>
#include <QFileDialog>
#include <QImage>
#include <QLabel>
#include <QPlainTextEdit>
#include <QStatusBar>
#include <QStyledItemDelegate>
#include <QTemporaryDir>
#include <QTreeView>
#include <QTest>
#include <QUndoStack>

#include <gtest/gtest.h>

namespace tarnvel::designer {
namespace {

using engine::ElementId;
using testing::objectId;

// Adds to the fixture a window that is exposed, active and focused, which key events and mouse
// positions on the canvas depend on. The constructor's order matters: focus is set last, after the
// pending show and layout events have run.
struct ShownDesigner : testing::DesignerFixture {
    ShownDesigner()
    {
        window->show();
        QApplication::setActiveWindow(window.get());
        (void)QTest::qWaitForWindowExposed(window.get());
        QApplication::processEvents();
        view()->setFocus();
    }
    // Runs before the base fixture is torn down, so the document still exists here. Marking the
    // current undo position clean leaves no unsaved change behind when the window goes.
    ~ShownDesigner() { document.undoStack()->setClean(); }
    DesignerView* view() const { return window->view(); }
    // Searches the viewport's children at each call and counts only a visible editor, so null
    // means that no edit is open even if a hidden editor is still a child. Call it again after an
    // edit ends instead of keeping the old pointer.
    InPlaceTextEdit* inPlace() const
    {
        for (InPlaceTextEdit* edit : view()->viewport()->findChildren<InPlaceTextEdit*>())
            if (edit->isVisible())
                return edit;
        return nullptr;
    }
    // The rectangle is dereferenced unchecked, so the name must belong to an object on the page.
    // The result is in viewport pixels and goes stale once the view zooms or scrolls.
    QPoint centreOf(const char* name) const
    {
        const Rect r = *view()->objectPageRect(objectId(document, name));
        return view()->viewPointOf(r.centerX(), r.centerY());
    }
    std::string textOf(const char* name) const { return document.object(objectId(document, name))->text; }
};

TEST(InPlaceEditing, F2EditsTheTextOnTheCanvasEnterKeepsItEscapeDropsIt)
{
    ShownDesigner d;
    d.window->setSelection({ objectId(d.document, "货号") });
    QTest::keyClick(d.view(), Qt::Key_F2);
    InPlaceTextEdit* edit = d.inPlace();
    ASSERT_TRUE(edit);
    EXPECT_EQ(edit->toPlainText(), QStringLiteral("[B.\"货号\"]"));
    // It stands over the object.
    EXPECT_TRUE(edit->geometry().contains(d.centreOf("货号")));
    const int steps = d.document.undoStack()->count();
    QTest::keyClicks(edit, QStringLiteral("No. 1")); // replaces the selected text
    QTest::keyClick(edit, Qt::Key_Return);
    // Lets work queued by the commit run before the document and the editor are looked at.
    QApplication::processEvents();
    EXPECT_EQ(d.textOf("货号"), "No. 1");
    EXPECT_EQ(d.document.undoStack()->count(), steps + 1);
    EXPECT_FALSE(d.inPlace());

    // No selection is set again: F2 has to work straight after the first edit, so the commit must
    // leave the object selected.
    QTest::keyClick(d.view(), Qt::Key_F2);
    ASSERT_TRUE(d.inPlace());
    QTest::keyClicks(d.inPlace(), QStringLiteral("gone"));
    QTest::keyClick(d.inPlace(), Qt::Key_Escape);
    QApplication::processEvents();
    EXPECT_EQ(d.textOf("货号"), "No. 1");
    // Still one step more than at the start: the dropped edit added none. That is why the single
    // undo below brings back the field text and not "No. 1".
    EXPECT_EQ(d.document.undoStack()->count(), steps + 1);

    d.document.undoStack()->undo();
    EXPECT_EQ(d.textOf("货号"), "[B.\"货号\"]");
}

// Catches Ctrl+E handing over the object's stored text instead of what is typed but not yet kept,
// and a result of the expression editor that never reaches the object.
TEST(InPlaceEditing, ADoubleClickOpensItAndCtrlEHandsTheTextToTheExpressionEditor)
{
    ShownDesigner d;
    QTest::mouseDClick(d.view()->viewport(), Qt::LeftButton, {}, d.centreOf("标题"));
    QApplication::processEvents();
    InPlaceTextEdit* edit = d.inPlace();
    ASSERT_TRUE(edit);
    edit->setPlainText(QStringLiteral("单号 [A.\"单据号\"]"));
    QString seen;
    // Must be registered before the key press, since the dialog may run its own event loop and the
    // test could not reach it afterwards. The added "!" tells the dialog's result apart from the
    // text that was handed in.
    testing::onNextModal([&](QWidget* modal) {
        auto* editor = qobject_cast<ExpressionEditor*>(modal);
        ASSERT_TRUE(editor);
        seen = editor->text();
        editor->setText(seen + QStringLiteral("!"));
        editor->accept();
    });
    QTest::keyClick(edit, Qt::Key_E, Qt::ControlModifier);
    // Waits at most 50 × 20 ms, one second, and stops as soon as the handler has read the text. If
    // no dialog comes, the comparison below fails instead of the test hanging.
    for (int i = 0; i < 50 && seen.isEmpty(); ++i)
        QTest::qWait(20);
    EXPECT_EQ(seen, QStringLiteral("单号 [A.\"单据号\"]"));
    EXPECT_EQ(d.textOf("标题"), "单号 [A.\"单据号\"]!");
}

TEST(CanvasComforts, ZoomKeysWorkAndTheStatusBarShowsTheZoom)
{
    ShownDesigner d;
    auto* label = d.window->findChild<QLabel*>(QStringLiteral("zoomLabel"));
    ASSERT_TRUE(label);
    struct Case {
        Qt::Key key;
        Qt::KeyboardModifiers mods;
        bool in;
    };
    // The cases share one window, so the zoom carries over from one to the next and each is
    // compared with the value just before its key. Ctrl+= counts as zooming in because plus is the
    // shifted equals key on many keyboards.
    for (const Case& c : { Case { Qt::Key_Plus, Qt::ControlModifier, true }, Case { Qt::Key_Equal, Qt::ControlModifier, true },
             Case { Qt::Key_Plus, Qt::ControlModifier | Qt::ShiftModifier, true }, Case { Qt::Key_Minus, Qt::ControlModifier, false } }) {
        SCOPED_TRACE(c.key);
        const double before = d.view()->zoom();
        QTest::keyClick(d.view(), c.key, c.mods);
        EXPECT_EQ(d.view()->zoom() > before, c.in);
        EXPECT_EQ(label->text(), QStringLiteral("显示比例 %1%").arg(std::lround(d.view()->zoom() * 100)));
    }
}

TEST(CanvasComforts, ASmallLabelOpensWholeInTheWindow)
{
    testing::DesignerFixture f;
    engine::Report label = testing::sampleReport();
    label.page.paper = "Custom";
    label.page.widthMm = 40;
    label.page.heightMm = 60;
    label.page.margins = { 2, 2, 2, 2 };
    // Keeps the first two bands and replaces their objects. The sample's columns run to at least
    // 50 mm, past the 36 mm that a 40 mm label leaves between its 2 mm margins.
    label.bands.resize(2);
    label.bands[0].objects = { testing::text("品名", 0, 30, "品名") };
    label.bands[1].objects.clear();
    // Set before the window is shown, so the first fit to the window already sees the small page.
    f.document.setReport(label);
    f.window->show();
    (void)QTest::qWaitForWindowExposed(f.window.get());
    // The fit to the window comes once the view has its size.
    (void)QTest::qWaitFor([&] {
        const QRect shown = f.window->view()->viewport()->rect();
        return shown.contains(f.window->view()->viewPointOf(0, 0)) && shown.contains(f.window->view()->viewPointOf(40, 60));
    }, 5000);
    // The result of the wait is dropped, so a fit that never comes fails here, where the same two
    // page corners are checked again.
    const QRect viewport = f.window->view()->viewport()->rect();
    EXPECT_TRUE(viewport.contains(f.window->view()->viewPointOf(0, 0)));
    EXPECT_TRUE(viewport.contains(f.window->view()->viewPointOf(40, 60)));
    EXPECT_LE(f.window->view()->zoom(), DesignerView::MaxZoom);
}

TEST(CanvasComforts, TextCutByItsBoxIsMarked)
{
    testing::DesignerFixture f;
    engine::Report r = testing::sampleReport();
    // A full-width character at 10 pt is about 3.5 mm wide, so the four characters need about 14
    // mm: too much for the 6 mm box, little enough for the 40 mm one.
    r.bands[0].objects = { testing::text("窄", 0, 6, "单据编号"), testing::text("宽", 20, 40, "单据编号"),
        testing::text("字段", 70, 4, "[A.\"单据号\"]"), testing::text("两行", 100, 12, "第一行很长很长的文字") };
    r.bands[0].objects[3].wordWrap = true;
    r.bands[0].objects[3].height = 5;
    f.document.setReport(r);
    DesignerView* view = f.window->view();
    EXPECT_TRUE(view->textOverflows(objectId(f.document, "窄")));
    EXPECT_FALSE(view->textOverflows(objectId(f.document, "宽")));
    EXPECT_FALSE(view->textOverflows(objectId(f.document, "字段"))); // values, not the template, print
    EXPECT_TRUE(view->textOverflows(objectId(f.document, "两行")));  // its second line is cut
    // Widened, the mark goes.
    (void)f.document.setGeometry({ { objectId(f.document, "窄"), { 0, 0, 30, 5 } } });
    EXPECT_FALSE(view->textOverflows(objectId(f.document, "窄")));
    // The mark has to follow the geometry as it stands now, so undoing the widening must bring it
    // back.
    f.document.undoStack()->undo();
    EXPECT_TRUE(view->textOverflows(objectId(f.document, "窄")));
}

TEST(CanvasComforts, NewObjectsAreNamedAfterTheirKind)
{
    ShownDesigner d;
    d.view()->setInsertTool(engine::ObjectKind::Text);
    // Into the page header (page y 10..22), the data band (22..28) and the footer (28..34).
    QTest::mouseClick(d.view()->viewport(), Qt::LeftButton, {}, d.view()->viewPointOf(150, 15));
    d.view()->setInsertTool(engine::ObjectKind::Text);
    QTest::mouseClick(d.view()->viewport(), Qt::LeftButton, {}, d.view()->viewPointOf(150, 24));
    d.view()->setInsertTool(engine::ObjectKind::Barcode);
    QTest::mouseClick(d.view()->viewport(), Qt::LeftButton, {}, d.view()->viewPointOf(150, 30));
    // The second text gets its number although it lies in another band: names are told apart
    // across the report. The barcode starts without a number because its kind has its own base
    // name.
    EXPECT_NE(objectId(d.document, "文本"), 0u);
    EXPECT_NE(objectId(d.document, "文本2"), 0u);
    EXPECT_NE(objectId(d.document, "条码"), 0u);
}

// Catches a picture put down without being asked for its file, a double click that does not ask
// again, a large photo stored at its full size (the template grows by megabytes), and a cancel
// that changes anything.
TEST(CanvasComforts, APicturePutDownAsksForItsFileAndIsStoredNoLargerThanItPrints)
{
    ShownDesigner d;
    QTemporaryDir folder;
    const QString photo = folder.filePath(QStringLiteral("门店照片.png"));
    QImage big(3000, 2000, QImage::Format_RGB32);
    // Varies the colour from pixel to pixel, so that the picture is not one flat area that PNG
    // would shrink to almost nothing.
    for (int y = 0; y < big.height(); ++y)
        for (int x = 0; x < big.width(); ++x)
            big.setPixel(x, y, qRgb(x % 256, y % 256, (x * y) % 256));
    ASSERT_TRUE(big.save(photo, "PNG"));

    bool asked = false;
    testing::onNextModal([&](QWidget* modal) {
        auto* dialog = qobject_cast<QFileDialog*>(modal);
        ASSERT_NE(dialog, nullptr);
        asked = true;
        testing::chooseFile(dialog, photo);
    });
    d.view()->setInsertTool(engine::ObjectKind::Image);
    QTest::mouseClick(d.view()->viewport(), Qt::LeftButton, {}, d.view()->viewPointOf(150, 15));
    QTRY_VERIFY(asked);
    const ElementId picture = objectId(d.document, "图片");
    ASSERT_NE(picture, 0u);
    // The object exists before its picture does, so the test waits until the chosen file has been
    // read and stored.
    QTRY_VERIFY(!d.document.object(picture)->image.empty());
    ASSERT_EQ(d.document.report().images.size(), 1u);
    // A 20 × 20 mm box at 300 dpi needs 237 pixels: the 3000 × 2000 photo is stored at 355 × 237.
    QImage stored;
    const auto& bytes = d.document.report().images[0].data;
    ASSERT_TRUE(stored.loadFromData(bytes.data(), static_cast<int>(bytes.size())));
    // 20 mm / 25.4 × 300 is 236.2, rounded up to 237 for the short side. The long side keeps the
    // 3:2 shape: 237 × 1.5 = 355.5, stored as 355.
    EXPECT_EQ(stored.size(), QSize(355, 237));
    // Takes the first label found in the status bar, without a name. A label added ahead of it
    // would make this read the wrong text.
    const QString status = d.window->statusBar()->findChild<QLabel*>()->text();
    EXPECT_TRUE(status.contains(QStringLiteral("3000×2000 → 355×237"))) << status.toStdString();

    // A double click asks again; cancelled, nothing changes.
    const int steps = d.document.undoStack()->index();
    bool again = false;
    // Rejects whatever dialog appears, so an unexpected one cannot block the test, but only a file
    // dialog counts as having asked.
    testing::onNextModal([&](QWidget* modal) {
        again = qobject_cast<QFileDialog*>(modal) != nullptr;
        static_cast<QDialog*>(modal)->reject();
    });
    d.window->setSelection({ picture });
    // This point, 10 mm right of and 5 mm below the place of the first click, has to lie inside
    // the 20 × 20 mm picture.
    QTest::mouseDClick(d.view()->viewport(), Qt::LeftButton, {}, d.view()->viewPointOf(160, 20));
    QTRY_VERIFY(again);
    QApplication::processEvents();
    EXPECT_EQ(d.document.undoStack()->index(), steps);
}

} // namespace
} // namespace tarnvel::designer

namespace tarnvel::designer {
namespace {

TEST(FontFamilies, ThoseThatWriteChineseComeFirstEachInOrderWithoutRepeats)
{
    const QStringList installed { QStringLiteral("Liberation Serif"), QStringLiteral("文泉驿微米黑"), QStringLiteral("DejaVu Sans"),
        QStringLiteral("AR PL UMing"), QStringLiteral("DejaVu Sans"), QString() };
    // Stands in for asking the font system, so the result does not depend on the fonts of the
    // machine running the test.
    const auto chinese = [](const QString& f) { return f == QStringLiteral("文泉驿微米黑") || f == QStringLiteral("AR PL UMing"); };
    const QStringList ordered = orderedFontFamilies(installed, chinese);
    // Six names go in; the second DejaVu Sans and the empty name drop out, which leaves four.
    ASSERT_EQ(ordered.size(), 4);
    EXPECT_TRUE(chinese(ordered[0]) && chinese(ordered[1]));
    EXPECT_EQ(ordered[2], QStringLiteral("DejaVu Sans"));
    EXPECT_EQ(ordered[3], QStringLiteral("Liberation Serif"));
}

TEST(FontFamilies, TheGridPicksTheFamilyFromTheInstalledFontsAndKeepsOneNotInstalled)
{
    testing::DesignerFixture f;
    f.window->setSelection({ objectId(f.document, "货号") });
    PropertyModel* model = f.window->propertyModel();
    const QModelIndex family = model->indexOfKey("font.family");
    ASSERT_TRUE(family.isValid());
    auto* delegate = f.window->propertyGrid()->itemDelegateForColumn(1);
    // The editor has a parent and is also held by the unique_ptr. This works because the pointer
    // is declared after the fixture and so deletes the editor first, which takes it off its
    // parent's list.
    std::unique_ptr<QWidget> editor(delegate->createEditor(f.window->propertyGrid()->viewport(), {}, family));
    auto* box = qobject_cast<FontFamilyBox*>(editor.get());
    ASSERT_TRUE(box);
    delegate->setEditorData(box, family);
    // 宋体, the template's family, is offered even where it is not installed.
    EXPECT_EQ(box->family(), QStringLiteral("宋体"));
    ASSERT_GT(box->count(), 1);
    // Each family is shown in its own face.
    const int last = box->count() - 1;
    EXPECT_EQ(box->itemData(last, Qt::FontRole).value<QFont>().family(), box->itemData(last).toString());

    box->setCurrentIndex(last);
    const QString chosen = box->itemData(last).toString();
    const int steps = f.document.undoStack()->count();
    // Called directly in place of the view's own commit, so choosing an entry in the box and
    // writing it to the document are separate steps here.
    delegate->setModelData(box, model, family);
    EXPECT_EQ(f.document.object(objectId(f.document, "货号"))->font.family, chosen.toStdString());
    EXPECT_EQ(f.document.undoStack()->count(), steps + 1);
    f.document.undoStack()->undo();
    EXPECT_EQ(f.document.object(objectId(f.document, "货号"))->font.family, "宋体");
}

} // namespace
} // namespace tarnvel::designer

namespace tarnvel::designer {
namespace {

TEST(CanvasComforts, SeveralSelectedObjectsResizeTogetherByAHandleOfTheBoxAroundThem)
{
    // The box around both is 50 × 5 and becomes 100 × 10, so positions and sizes double on both
    // axes: the second rectangle goes from x 30, width 20 to x 60, width 40.
    EXPECT_EQ(resizeTogether({ { 0, 0, 30, 5 }, { 30, 0, 20, 5 } }, { 0, 0, 100, 10 }),
        (std::vector<Rect> { { 0, 0, 60, 10 }, { 60, 0, 40, 10 } }));

    ShownDesigner d;
    // With snapping on, the dragged edge could be pulled away from the exact 50 mm the expected
    // sizes are worked out from.
    d.view()->setSnapEnabled(false);
    const ElementId code = objectId(d.document, "货号"); // band x 0..30, page 10..40, y 22..27
    const ElementId qty = objectId(d.document, "数量");  // band x 30..50
    d.window->setSelection({ code, qty });
    const int steps = d.document.undoStack()->count();
    // The right handle of the box (page x 60, y 24.5) dragged 50 mm to the right.
    QWidget* vp = d.view()->viewport();
    // Dragging the right edge from page x 60 to 110 widens the box from 50 to 100 mm, a factor of
    // 2. The five moves in between must still end up as one undo step.
    QTest::mousePress(vp, Qt::LeftButton, {}, d.view()->viewPointOf(60, 24.5));
    for (int i = 1; i <= 5; ++i)
        QTest::mouseMove(vp, d.view()->viewPointOf(60 + 10 * i, 24.5));
    QTest::mouseRelease(vp, Qt::LeftButton, {}, d.view()->viewPointOf(110, 24.5));
    const engine::ReportObject& a = *d.document.object(code);
    const engine::ReportObject& b = *d.document.object(qty);
    // Mouse positions are whole pixels, so the drag meets its millimetres only roughly. The height
    // is compared exactly, because a side handle must not touch it.
    EXPECT_NEAR(a.x, 0, 0.3);
    EXPECT_NEAR(a.width, 60, 0.5);
    EXPECT_NEAR(b.x, 60, 0.5);
    EXPECT_NEAR(b.width, 40, 0.5);
    EXPECT_EQ(a.height, 5);
    EXPECT_EQ(d.document.undoStack()->count(), steps + 1);
    d.document.undoStack()->undo();
    EXPECT_EQ(d.document.object(code)->width, 30);
    EXPECT_EQ(d.document.object(qty)->x, 30);
}

} // namespace
} // namespace tarnvel::designer
