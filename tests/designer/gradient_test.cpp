/*
 * Drives the whole designer window through the life of one gradient object, the way a user would,
 * and checks the document after each action. Every edit must add one undo step to a starting
 * count, so the test can later walk back through exactly three undos. Page millimetres are turned
 * into viewport pixels by the view, both for the mouse drag and for reading colours off a
 * screenshot. The save callback writes to a temporary folder, and the file is then read twice: as
 * raw text for its keys and through the loader for equality.
 */
#include "designer/designerview.h"
#include "designer/propertymodel.h"
#include "designerfixture.h"
#include "engine/model/reportfile.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QMouseEvent>
#include <QStyledItemDelegate>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>
#include <QUndoStack>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace tarnvel::designer {
namespace {

using engine::ElementId;

// A move reports no button of its own and carries the held ones in buttons, as Qt does for real
// input; a release therefore passes Qt::NoButton there. sendEvent delivers at once, so the view
// has handled the event when this returns.
void mouse(QWidget* viewport, QEvent::Type type, QPoint pos, Qt::MouseButtons buttons)
{
    QMouseEvent e(type, QPointF(pos), QPointF(viewport->mapToGlobal(pos)),
        type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, buttons, Qt::NoModifier);
    QApplication::sendEvent(viewport, &e);
}

// indexOfKey gives the value cell, and the caption is its neighbour in column 0. An unknown key
// yields an empty string, so the comparison fails with a readable message.
QString captionOf(const PropertyModel& model, const std::string& key)
{
    const QModelIndex value = model.indexOfKey(key);
    return value.isValid() ? model.data(value.siblingAtColumn(0), Qt::DisplayRole).toString() : QString();
}

std::string readText(const QString& path)
{
    std::ifstream in(std::filesystem::path(path.toStdU16String())); // the Chinese name whole on Windows too
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The gradient as a template author meets it: picked from the object tool bar, drawn on the
// page, shown with its colours on the canvas, edited in "属性" one undo step at a time, saved.
TEST(GradientObject, PlacedFromTheToolBarEditedInThePropertiesAndSaved)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString path = QDir(folder.path()).filePath(QStringLiteral("测试单.fr5"));
    testing::DesignerFixture f;
    // Replaces the fixture's window with one whose save callback writes a real file, so the save
    // action further down can be checked on disk.
    f.window = std::make_unique<DesignerWindow>(&f.document, DesignerData { &f.tables, { "A", "B" }, nullptr }, f.functions,
        [&](engine::TemplateDocument& d, bool) {
            if (!engine::saveReportFile(d.report(), path.toStdString()).ok())
                return false;
            // Marks the current undo position as the saved one, after the write has succeeded; a
            // failed write returns before this.
            d.undoStack()->setClean();
            return true;
        });
    f.window->resize(1300, 900);
    f.window->show();
    QApplication::setActiveWindow(f.window.get());
    ASSERT_TRUE(QTest::qWaitForWindowExposed(f.window.get()));
    DesignerView* view = f.window->view();
    // Zoomed and centred near the spot of the drag, so that both ends of it fall inside the
    // visible viewport.
    view->setZoom(2);
    view->centerOn(150, 16);
    QApplication::processEvents();

    auto* bar = f.window->findChild<QToolBar*>(QStringLiteral("objectToolBar"));
    ASSERT_TRUE(bar);
    // The button is found through its action's object name, which does not depend on the caption
    // checked afterwards.
    QToolButton* button = nullptr;
    for (QToolButton* b : bar->findChildren<QToolButton*>())
        if (b->defaultAction() && b->defaultAction()->objectName() == QLatin1String("tool_gradient"))
            button = b;
    ASSERT_TRUE(button);
    EXPECT_EQ(button->text(), QStringLiteral("渐变"));
    QTest::mouseClick(button, Qt::LeftButton);
    ASSERT_EQ(view->insertTool(), engine::ObjectKind::Gradient);

    // Drawn by a drag inside the page header (page y 10 to 22): 40 by 10 mm at (130, 1).
    const int steps = f.document.undoStack()->count();
    QWidget* viewport = view->viewport();
    const QPoint from = view->viewPointOf(140, 11);
    const QPoint to = view->viewPointOf(180, 21);
    mouse(viewport, QEvent::MouseButtonPress, from, Qt::LeftButton);
    for (int i = 1; i <= 5; ++i)
        mouse(viewport, QEvent::MouseMove, from + (to - from) * i / 5, Qt::LeftButton);
    mouse(viewport, QEvent::MouseButtonRelease, to, Qt::NoButton);
    QApplication::processEvents();
    const engine::Band& header = f.document.report().bands.front();
    ASSERT_EQ(header.objects.size(), 2u);
    const engine::ReportObject& placed = header.objects.back();
    EXPECT_EQ(placed.kind, engine::ObjectKind::Gradient);
    EXPECT_EQ(placed.name, "渐变");
    EXPECT_NEAR(placed.x, 130, 0.5);
    EXPECT_NEAR(placed.width, 40, 0.5);
    EXPECT_NEAR(placed.height, 10, 0.5);
    EXPECT_EQ(f.document.undoStack()->count(), steps + 1);
    // Kept by value, because the object is looked up again by id after later edits and after the
    // undo that removes it.
    const ElementId id = placed.id;

    // "属性" shows the gradient's own properties, with their Chinese captions.
    f.window->setSelection({ id });
    PropertyModel* model = f.window->propertyModel();
    EXPECT_EQ(captionOf(*model, "startColor"), QStringLiteral("起始颜色"));
    EXPECT_EQ(captionOf(*model, "endColor"), QStringLiteral("结束颜色"));
    EXPECT_EQ(captionOf(*model, "direction"), QStringLiteral("方向"));
    EXPECT_FALSE(model->indexOfKey("text").isValid());

    // Start colour typed in, direction picked from its list: one undo step each.
    ASSERT_TRUE(model->setData(model->indexOfKey("startColor"), QStringLiteral("#ff0000")));
    EXPECT_EQ(f.document.undoStack()->count(), steps + 2);
    auto* delegate = f.window->propertyGrid()->itemDelegateForColumn(1);
    const QModelIndex direction = model->indexOfKey("direction");
    // Asks the delegate for its editor directly instead of opening one in the grid, so the test
    // owns and deletes the widget.
    std::unique_ptr<QWidget> editor(delegate->createEditor(f.window->propertyGrid()->viewport(), {}, direction));
    auto* box = qobject_cast<QComboBox*>(editor.get());
    ASSERT_TRUE(box);
    const int vertical = box->findText(QStringLiteral("垂直"));
    ASSERT_GE(vertical, 0);
    box->setCurrentIndex(vertical);
    // Choosing an entry in the box leaves the model alone until the delegate hands the value over
    // here.
    delegate->setModelData(box, model, direction);
    EXPECT_EQ(f.document.object(id)->direction, engine::GradientDirection::Vertical);
    EXPECT_EQ(f.document.undoStack()->count(), steps + 3);

    // On the canvas: red at the top, the default grey at the bottom.
    QApplication::processEvents();
    // The gradient covers page y 11 to 21. At y 12, a tenth of the way from #ff0000 to #808080,
    // red is about 242 and green about 13; at y 20 they are about 141 and 115, within 24 of 0x80.
    const QImage shot = viewport->grab().toImage();
    const QColor top = shot.pixelColor(view->viewPointOf(160, 12));
    const QColor bottom = shot.pixelColor(view->viewPointOf(160, 20));
    EXPECT_GT(top.red(), 200);
    EXPECT_LT(top.green(), 80);
    EXPECT_NEAR(bottom.red(), 0x80, 24);
    EXPECT_NEAR(bottom.green(), 0x80, 24);

    f.window->findChild<QAction*>(QStringLiteral("fileSave"))->trigger();
    QApplication::processEvents();
    const std::string saved = readText(path);
    for (const char* part : { R"("version": 3)", R"("kind": "gradient")", R"("startColor": "#ff0000")", R"("direction": "vertical")" })
        EXPECT_NE(saved.find(part), std::string::npos) << part << " missing in\n" << saved;
    const Result<engine::Report> back = engine::loadReportFile(path.toStdString());
    ASSERT_TRUE(back.ok()) << back.error().text();
    EXPECT_EQ(*back, f.document.report());

    // Undo takes the steps back one by one, the placing last.
    f.document.undoStack()->undo();
    EXPECT_EQ(f.document.object(id)->direction, engine::GradientDirection::Horizontal);
    f.document.undoStack()->undo();
    EXPECT_EQ(f.document.object(id)->startColor, "#ffffff");
    f.document.undoStack()->undo();
    EXPECT_FALSE(f.document.object(id));
    // The undos moved the stack away from its saved position; marking it clean leaves no unsaved
    // change when the window is torn down.
    f.document.undoStack()->setClean();
}

} // namespace
} // namespace tarnvel::designer
