#include "designer/designerview.h"
#include "designer/expressioneditor.h"
#include "designer/inplaceedit.h"
#include "designerfixture.h"
#include "engine/templatedocument.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTest>
#include <QUndoStack>

#include <gtest/gtest.h>

namespace tarnvel::designer {
namespace {

using engine::ElementId;
using testing::objectId;

struct ShownDesigner : testing::DesignerFixture {
    ShownDesigner()
    {
        window->show();
        QApplication::setActiveWindow(window.get());
        (void)QTest::qWaitForWindowExposed(window.get());
        QApplication::processEvents();
        view()->setFocus();
    }
    ~ShownDesigner() { document.undoStack()->setClean(); }
    DesignerView* view() const { return window->view(); }
    InPlaceTextEdit* inPlace() const
    {
        for (InPlaceTextEdit* edit : view()->viewport()->findChildren<InPlaceTextEdit*>())
            if (edit->isVisible())
                return edit;
        return nullptr;
    }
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
    QApplication::processEvents();
    EXPECT_EQ(d.textOf("货号"), "No. 1");
    EXPECT_EQ(d.document.undoStack()->count(), steps + 1);
    EXPECT_FALSE(d.inPlace());

    QTest::keyClick(d.view(), Qt::Key_F2);
    ASSERT_TRUE(d.inPlace());
    QTest::keyClicks(d.inPlace(), QStringLiteral("gone"));
    QTest::keyClick(d.inPlace(), Qt::Key_Escape);
    QApplication::processEvents();
    EXPECT_EQ(d.textOf("货号"), "No. 1");
    EXPECT_EQ(d.document.undoStack()->count(), steps + 1);

    d.document.undoStack()->undo();
    EXPECT_EQ(d.textOf("货号"), "[B.\"货号\"]");
}

TEST(InPlaceEditing, ADoubleClickOpensItAndCtrlEHandsTheTextToTheExpressionEditor)
{
    ShownDesigner d;
    QTest::mouseDClick(d.view()->viewport(), Qt::LeftButton, {}, d.centreOf("标题"));
    QApplication::processEvents();
    InPlaceTextEdit* edit = d.inPlace();
    ASSERT_TRUE(edit);
    edit->setPlainText(QStringLiteral("单号 [A.\"单据号\"]"));
    QString seen;
    testing::onNextModal([&](QWidget* modal) {
        auto* editor = qobject_cast<ExpressionEditor*>(modal);
        ASSERT_TRUE(editor);
        seen = editor->text();
        editor->setText(seen + QStringLiteral("!"));
        editor->accept();
    });
    QTest::keyClick(edit, Qt::Key_E, Qt::ControlModifier);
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
    label.bands.resize(2);
    label.bands[0].objects = { testing::text("品名", 0, 30, "品名") };
    label.bands[1].objects.clear();
    f.document.setReport(label);
    f.window->show();
    (void)QTest::qWaitForWindowExposed(f.window.get());
    QTest::qWait(50);
    const QRect viewport = f.window->view()->viewport()->rect();
    EXPECT_TRUE(viewport.contains(f.window->view()->viewPointOf(0, 0)));
    EXPECT_TRUE(viewport.contains(f.window->view()->viewPointOf(40, 60)));
    EXPECT_LE(f.window->view()->zoom(), DesignerView::MaxZoom);
}

TEST(CanvasComforts, TextCutByItsBoxIsMarked)
{
    testing::DesignerFixture f;
    engine::Report r = testing::sampleReport();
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
    EXPECT_NE(objectId(d.document, "文本"), 0u);
    EXPECT_NE(objectId(d.document, "文本2"), 0u);
    EXPECT_NE(objectId(d.document, "条码"), 0u);
}

} // namespace
} // namespace tarnvel::designer
