/*
 * Exercises the designer's field tree from listing to drag. Two tests build the tree on its own,
 * from report tables through availableDatasets or from a literal list, then look rows up by
 * dataset and field name. Drag payloads are read back with decodeFieldDrag, so writer and reader
 * must agree. The last test drives the tree inside a whole designer window with simulated mouse
 * events.
 */
#include "designer/datatree.h"
#include "designer/fielddrag.h"
#include "tests/designer/designerfixture.h"

#include <gtest/gtest.h>

#include <QDrag>
#include <QMimeData>
#include <QTest>

#include <memory>

namespace tarnvel::designer {
namespace {

    // Catches unavailable datasets listed, the listing order not following the owner's, and a
    // table without created fields showing fields it does not have.
    TEST(DataTreeTest, ListsTheAvailableDatasetsWithTheirFields)
    {
        ReportTables tables;
        // The definitions are replaced while the table is closed, and the table is created before
        // it is opened. The vector is taken by value, which is why its elements may be moved from.
        const auto build = [](MemTable& table, std::vector<FieldDef> fields) {
            table.close();
            table.clearFieldDefs();
            for (FieldDef& f : fields)
                table.addFieldDef(std::move(f));
            table.createTable();
            table.open();
        };
        build(tables.Tableh, { { "单据号", FieldKind::Text, 20 }, { "单据日期", FieldKind::DateTime, 0 } });
        build(tables.Tablem, { { "货号", FieldKind::Text, 10 }, { "数量", FieldKind::Number, 0 } });
        // This table is created and opened like the other two, but C is missing from the names
        // asked for below, so 收款 must not turn up in the tree.
        build(tables.tablec, { { "收款", FieldKind::Number, 0 } });

        // B is named before A so that a list in A, B order fails the checks below.
        const std::vector<DesignerDataset> listed = availableDatasets(tables, { "B", "A" });
        ASSERT_EQ(listed.size(), 2u);
        EXPECT_EQ(listed[0].name, "B");
        EXPECT_EQ(listed[1].name, "A");

        DataTree tree;
        tree.setDatasets(listed);
        ASSERT_EQ(tree.topLevelItemCount(), 2);
        EXPECT_EQ(tree.topLevelItem(0)->childCount(), 2);
        // Column 1 shows the kind, with the width in brackets for text: 单据号 of width 20 reads
        // 文本(20), while the number 数量 of width 0 reads 数值 alone.
        EXPECT_EQ(tree.topLevelItem(0)->child(1)->text(1), QStringLiteral("数值"));
        EXPECT_EQ(tree.topLevelItem(1)->child(0)->text(1), QStringLiteral("文本(20)"));
        EXPECT_EQ(tree.fieldItem(QStringLiteral("C"), QStringLiteral("收款")), nullptr);
    }

    // Catches a drag payload that loses the kind or the width (the canvas sizes the text by it),
    // or that a dataset row (not a field) could start.
    TEST(DataTreeTest, DraggedFieldCarriesDatasetNameKindWidthAndCaption)
    {
        DataTree tree;
        tree.setDatasets({ { "B", { { "商品名称", FieldKind::Text, 40 }, { "金额", FieldKind::Number, 0 } } } });
        struct Case {
            const char* field;
            const char* kind;
            int width;
        };
        for (const Case c : { Case { "商品名称", "text", 40 }, Case { "金额", "number", 0 } }) {
            SCOPED_TRACE(c.field);
            QTreeWidgetItem* item = tree.fieldItem(QStringLiteral("B"), QString::fromUtf8(c.field));
            ASSERT_NE(item, nullptr);
            EXPECT_TRUE(item->flags() & Qt::ItemIsDragEnabled);
            // The test takes ownership of the payload, so it is freed on each pass of the loop.
            std::unique_ptr<QMimeData> mime(tree.mimeData({ item }));
            ASSERT_TRUE(mime);
            EXPECT_EQ(mime->text(), QStringLiteral("[B.\"%1\"]").arg(QString::fromUtf8(c.field)));
            const auto field = decodeFieldDrag(mime->data(QString::fromLatin1(FieldMimeType)));
            ASSERT_TRUE(field);
            EXPECT_EQ(field->dataset, QStringLiteral("B"));
            EXPECT_EQ(field->field, QString::fromUtf8(c.field));
            EXPECT_EQ(field->kind, QString::fromLatin1(c.kind));
            EXPECT_EQ(field->width, c.width);
            EXPECT_EQ(field->caption, QString::fromUtf8(c.field));
        }
        // A dataset row is refused twice: it lacks the drag flag, and asking for its payload
        // directly gives null.
        EXPECT_FALSE(tree.topLevelItem(0)->flags() & Qt::ItemIsDragEnabled);
        EXPECT_EQ(tree.mimeData({ tree.topLevelItem(0) }), nullptr);
    }


    // Catches a Shift+drag from 数据 offered as a move: the tree then removed the field until
    // the designer was opened again.
    TEST(DataTreeTest, ShiftDragOfAFieldKeepsItInTheList)
    {
        testing::DesignerFixture f;
        f.window->show();
        DataTree* tree = f.window->dataTree();
        QTreeWidgetItem* item = tree->fieldItem(QStringLiteral("B"), QStringLiteral("金额"));
        ASSERT_NE(item, nullptr);
        const QPoint at = tree->visualItemRect(item).center();
        QTest::mousePress(tree->viewport(), Qt::LeftButton, Qt::ShiftModifier, at);
        QTest::mouseMove(tree->viewport(), at + QPoint(40, 30));
        // Qt's item views enter the dragging state on one move and start the drag on a later one
        // beyond the start distance, so a single move would not do.
        QTest::mouseMove(tree->viewport(), at + QPoint(80, 60));
        QDrag* drag = tree->findChild<QDrag*>();
        ASSERT_NE(drag, nullptr) << "no drag started";
        // Qt's item views remove the dragged rows when a drag ends as a move, and Shift asks for a
        // move. With copy as the sole action offered, that removal cannot happen.
        EXPECT_EQ(drag->supportedActions(), Qt::DropActions(Qt::CopyAction));
        QTest::mouseRelease(tree->viewport(), Qt::LeftButton, Qt::ShiftModifier, at + QPoint(80, 60));
        QCoreApplication::processEvents();
        EXPECT_NE(tree->fieldItem(QStringLiteral("B"), QStringLiteral("金额")), nullptr);
        // The fixture lists A before B, so index 1 is B with its three fields 货号, 数量 and 金额.
        EXPECT_EQ(tree->topLevelItem(1)->childCount(), 3);
    }

} // namespace
} // namespace tarnvel::designer
