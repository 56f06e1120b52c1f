#include "core/catalogue/catalogue.h"
#include "designer/checkpanel.h"
#include "designer/designerview.h"
#include "designer/designerwindow.h"
#include "designer/expressioneditor.h"
#include "designer/propertymodel.h"
#include "engine/model/templatedocument.h"
#include "tests/designer/designerfixture.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>
#include <QUndoStack>

namespace tarnvel::designer {
namespace {

    using testing::DesignerFixture;
    using testing::objectId;

    void clickRow(QTreeWidget* list, int row)
    {
        QTreeWidgetItem* item = list->topLevelItem(row);
        ASSERT_NE(item, nullptr);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, list->visualItemRect(item).center());
    }

    // Catches a fault the dock does not list by name, an outline missing on the canvas or left
    // after undo mended the fault, and a click on a row that does not select its element.
    TEST(CheckDockTest, ListsMarksAndSelectsTheFaultyObjectAndFollowsUndo)
    {
        DesignerFixture f;
        f.window->show();
        CheckPanel* panel = f.window->checkPanel();
        ASSERT_NE(panel, nullptr);
        EXPECT_TRUE(panel->findings().empty());
        EXPECT_TRUE(panel->markedRects().empty());

        // Pasted with the offsets of another template: far below its band.
        const engine::ElementId amount = objectId(f.document, "金额");
        ASSERT_TRUE(f.document.setGeometry({ { amount, { 50, 30, 25, 5 } } }).ok());
        panel->recheck();
        ASSERT_EQ(panel->list()->topLevelItemCount(), 1);
        EXPECT_EQ(panel->list()->topLevelItem(0)->text(0), QStringLiteral("错误"));
        EXPECT_EQ(panel->list()->topLevelItem(0)->text(1), QStringLiteral("明细 · 金额"));
        ASSERT_EQ(panel->markedRects().size(), 1u);
        const auto rect = f.window->view()->objectPageRect(amount);
        ASSERT_TRUE(rect);
        EXPECT_DOUBLE_EQ(panel->markedRects().front().x(), rect->x);
        EXPECT_DOUBLE_EQ(panel->markedRects().front().y(), rect->y);

        f.window->setSelection({});
        clickRow(panel->list(), 0);
        EXPECT_EQ(f.window->selection(), std::vector<engine::ElementId> { amount });

        // The dock follows the document by itself, shortly after the change.
        f.document.undoStack()->undo();
        QTRY_VERIFY(panel->findings().empty());
        EXPECT_TRUE(panel->markedRects().empty());
    }

    // Catches a template with an error saved without a word, 取消 that saves all the same or
    // does not lead to the first error, and 保存 that does not save.
    TEST(CheckDockTest, SavingWithAnErrorAsksAndCancelGoesToTheFirst)
    {
        DesignerFixture f;
        f.window->show();
        const engine::ElementId total = objectId(f.document, "合计金额");
        ASSERT_TRUE(f.document.setProperty({ total }, "text", std::string("[SUM(B.\"金额\") *]")).ok());
        auto* save = f.window->findChild<QAction*>(QStringLiteral("fileSave"));
        ASSERT_NE(save, nullptr);

        QString question;
        testing::answerNextMessageBox(QMessageBox::Cancel, &question);
        save->trigger();
        EXPECT_TRUE(f.saves.empty());
        EXPECT_TRUE(f.document.isModified());
        EXPECT_TRUE(question.contains(QStringLiteral("1 个错误"))) << question.toStdString();
        EXPECT_TRUE(question.contains(QStringLiteral("合计 · 合计金额"))) << question.toStdString();
        EXPECT_EQ(f.window->selection(), std::vector<engine::ElementId> { total });

        testing::answerNextMessageBox(QMessageBox::Save);
        save->trigger();
        EXPECT_EQ(f.saves, std::vector<bool> { false });
        EXPECT_FALSE(f.document.isModified());

        // Mended: no question.
        ASSERT_TRUE(f.document.setProperty({ total }, "text", std::string("[SUM(B.\"金额\")]")).ok());
        save->trigger();
        EXPECT_EQ(f.saves.size(), 2u);
    }

    // Catches 确定 accepting a text that does not parse (the printout then fails), and 确定 left
    // disabled after the text was mended by typing.
    TEST(CheckDockTest, ExpressionEditorOkIsDisabledWhileTheTextDoesNotParse)
    {
        DesignerFixture f;
        ExpressionEditor editor(ExpressionEditor::Mode::Text, f.window->datasets(), f.functions);
        editor.show();
        auto* ok = editor.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok);
        ASSERT_NE(ok, nullptr);
        editor.setText(QString());
        EXPECT_TRUE(ok->isEnabled());
        QTest::keyClicks(editor.editor(), QStringLiteral("Total: [SUM(B.Amount) + ]"));
        EXPECT_FALSE(ok->isEnabled());
        EXPECT_FALSE(editor.check().message.contains(QStringLiteral("expected"))) << editor.check().message.toStdString();
        QTest::mouseClick(ok, Qt::LeftButton);
        EXPECT_TRUE(editor.isVisible());
        editor.editor()->moveCursor(QTextCursor::End);
        QTest::keyClick(editor.editor(), Qt::Key_Left);
        QTest::keyClicks(editor.editor(), QStringLiteral("1"));
        EXPECT_TRUE(ok->isEnabled()) << editor.check().message.toStdString();
        QTest::mouseClick(ok, Qt::LeftButton);
        EXPECT_EQ(editor.result(), QDialog::Accepted);
        EXPECT_EQ(editor.text(), QStringLiteral("Total: [SUM(B.Amount) + 1]"));
    }

    // Catches a text file named .png embedded as a picture (it prints nothing) and a refusal
    // that leaves an undo step or no reason.
    TEST(CheckDockTest, APictureThatIsNoPictureIsRefusedWhenInserted)
    {
        DesignerFixture f;
        QTemporaryDir dir;
        QFile fake(dir.filePath(QStringLiteral("logo.png")));
        ASSERT_TRUE(fake.open(QIODevice::WriteOnly));
        fake.write("这不是图片\n");
        fake.close();
        f.window->setSelection({ objectId(f.document, "标题") });
        const int steps = f.document.undoStack()->count();
        PropertyModel* grid = f.window->propertyModel();
        EXPECT_FALSE(grid->embedImageFile(fake.fileName()));
        EXPECT_TRUE(grid->lastError().contains(QStringLiteral("不是图片"))) << grid->lastError().toStdString();
        EXPECT_TRUE(grid->lastError().contains(QStringLiteral("logo.png")));
        EXPECT_EQ(f.document.undoStack()->count(), steps);
        EXPECT_TRUE(f.document.report().images.empty());

        QImage picture(8, 8, QImage::Format_RGB32);
        picture.fill(Qt::blue);
        const QString real = dir.filePath(QStringLiteral("real.png"));
        ASSERT_TRUE(picture.save(real, "PNG"));
        EXPECT_TRUE(grid->embedImageFile(real)) << grid->lastError().toStdString();
        EXPECT_EQ(f.document.report().images.size(), 1u);
        f.document.undoStack()->undo();
        EXPECT_TRUE(f.document.report().images.empty());
    }

    // Catches a print condition the grid does not offer, does not store, or whose fault the dock
    // does not name; the expression editor opens on it as on a lone expression.
    TEST(CheckDockTest, APrintConditionIsEditedInTheGridAndChecked)
    {
        DesignerFixture f;
        f.window->show();
        const engine::ElementId amount = objectId(f.document, "金额");
        f.window->setSelection({ amount });
        PropertyModel* grid = f.window->propertyModel();
        const QModelIndex when = grid->indexOfKey("printWhen");
        ASSERT_TRUE(when.isValid());
        EXPECT_EQ(grid->index(when.row(), 0, when.parent()).data().toString(), QStringLiteral("打印条件"));
        ASSERT_TRUE(grid->setData(when, QStringLiteral("B.\"金额\" >")));
        EXPECT_EQ(f.document.object(amount)->printWhen, "B.\"金额\" >");
        f.window->checkPanel()->recheck();
        ASSERT_EQ(f.window->checkPanel()->findings().size(), 1u);
        EXPECT_NE(f.window->checkPanel()->findings()[0].where.find("打印条件"), std::string::npos);
        ASSERT_TRUE(grid->setData(when, QStringLiteral("B.\"金额\" > 0")));
        f.window->checkPanel()->recheck();
        EXPECT_TRUE(f.window->checkPanel()->findings().empty());
        const QModelIndex style = grid->indexOfKey("styleWhen");
        EXPECT_TRUE(style.isValid());
        f.document.undoStack()->setClean();
    }

    // A designer window on a shipped template, as a design session opens it: the fields the
    // check holds the template against are those printing defines.
    struct ShippedDesigner {
        explicit ShippedDesigner(const QString& file)
        {
            QApplication::setQuitOnLastWindowClosed(false);
            (void)engine::registerReportFunctions(functions);
            testing::fillSampleTables(tables);
            EXPECT_TRUE(document.load((QStringLiteral(TARNVEL_TEMPLATES_DIR "/") + file).toStdString()).ok());
            window = std::make_unique<DesignerWindow>(&document,
                DesignerData { &tables, { "A", "B" }, nullptr, {}, print::printFieldNames(file.toStdString()) }, functions,
                [](engine::TemplateDocument&, bool) { return true; });
        }
        engine::FunctionRegistry functions;
        ReportTables tables;
        engine::TemplateDocument document;
        std::unique_ptr<DesignerWindow> window;
    };

    // Catches a shipped template that the designer's 检查 dock calls wrong (the receipt's
    // "销售部门" it prints, checked against the design tables that lack it).
    TEST(CheckDockTest, EveryShippedTemplateChecksClean)
    {
        const QStringList files = QDir(QStringLiteral(TARNVEL_TEMPLATES_DIR)).entryList({ QStringLiteral("*.fr5") }, QDir::Files);
        EXPECT_EQ(files.size(), 28);
        for (const QString& file : files) {
            SCOPED_TRACE(file.toStdString());
            ShippedDesigner d(file);
            d.window->checkPanel()->recheck();
            for (const engine::CheckFinding& f : d.window->checkPanel()->findings())
                ADD_FAILURE() << engine::findingLine(f);
        }
    }

    // Catches a QR code that prints over another band's text while the dock says nothing: on the
    // receipt, a 16 mm code in the title band reaches down over the document number.
    TEST(CheckDockTest, AQrCodeReachingOverTheHeaderIsFound)
    {
        ShippedDesigner d(QStringLiteral("prt_1201.fr5"));
        engine::ReportObject code;
        code.name = "二维码";
        code.kind = engine::ObjectKind::Barcode;
        code.symbology = engine::Symbology::QrCode;
        code.text = "[A.\"单据号\"]";
        code.x = 56;
        code.width = code.height = 16;
        const engine::ElementId id = d.document.addObject(testing::bandId(d.document, "标题"), code);
        ASSERT_NE(id, 0u);
        d.window->checkPanel()->recheck();
        bool found = false;
        for (const engine::CheckFinding& f : d.window->checkPanel()->findings())
            found = found || (f.element == id && f.issue == engine::CheckIssue::ObjectsOverlap
                                 && f.message.find("表头 · 表头1") != std::string::npos);
        EXPECT_TRUE(found);
        d.document.undoStack()->undo();
        d.window->checkPanel()->recheck();
        EXPECT_TRUE(d.window->checkPanel()->findings().empty());
    }

} // namespace
} // namespace tarnvel::designer
