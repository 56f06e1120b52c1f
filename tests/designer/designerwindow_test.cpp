#include "designer/designerview.h"
#include "designer/preparedpreview.h"
#include "designer/previewwindow.h"
#include "designer/propertymodel.h"
#include "engine/model/reportfile.h"
#include "engine/reportengine.h"
#include "tests/designer/designerfixture.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QFile>
#include <QMimeData>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>
#include <QUndoStack>

namespace tarnvel::designer {
namespace {

    using testing::bandId;
    using testing::DesignerFixture;
    using testing::objectId;

    std::vector<engine::ElementId> sorted(std::vector<engine::ElementId> ids)
    {
        std::sort(ids.begin(), ids.end());
        return ids;
    }

    // Catches a multi-selection edit that becomes one undo step per object, a font part edit
    // that overwrites the other parts of each object's font, undo that leaves the selection (and
    // so the grid) elsewhere, and a grid showing a stale value after undo.
    // Catches a formatting tool bar that changes only the first selected text, leaves one undo
    // step per text, takes the whole font of the first text over to the others, aligns the
    // objects instead of their text, or shows a format the selection does not share.
    TEST(DesignerWindowTest, TheFormatBarFormatsEverySelectedTextAtOnce)
    {
        DesignerFixture f;
        ASSERT_TRUE(f.document.load(TARNVEL_TEMPLATES_DIR "/prt_1302.fr5").ok());
        f.window->show();
        const std::vector<engine::ElementId> texts { objectId(f.document, "明细数量"), objectId(f.document, "明细金额"),
            objectId(f.document, "列头备注") };
        const engine::Report before = f.document.report();
        f.window->setSelection(texts);
        auto* bar = f.window->findChild<QToolBar*>(QStringLiteral("formatToolBar"));
        ASSERT_NE(bar, nullptr);
        EXPECT_TRUE(bar->isEnabled());
        auto* bold = f.window->findChild<QAction*>(QStringLiteral("formatBold"));
        EXPECT_FALSE(bold->isChecked()); // 列头备注 is bold, the two cells are not
        const int steps = f.document.undoStack()->count();
        bold->trigger();
        for (const engine::ElementId id : texts)
            EXPECT_TRUE(f.document.object(id)->font.bold);
        EXPECT_TRUE(bold->isChecked());
        EXPECT_EQ(f.document.object(texts[0])->font.sizePt, before.bands[2].objects[6].font.sizePt); // only bold changed
        EXPECT_EQ(f.document.undoStack()->count(), steps + 1);

        EXPECT_EQ(f.window->view()->selection().size(), 3u); // still all three, also the one already bold
        const engine::RectMm place { f.document.object(texts[0])->x, f.document.object(texts[0])->y, 0, 0 };
        f.window->findChild<QAction*>(QStringLiteral("formatAlignCenter"))->trigger();
        f.window->findChild<QAction*>(QStringLiteral("formatAlignBottom"))->trigger();
        for (const engine::ElementId id : texts) {
            EXPECT_EQ(f.document.object(id)->hAlign, engine::HAlign::Center);
            EXPECT_EQ(f.document.object(id)->vAlign, engine::VAlign::Bottom);
        }
        EXPECT_EQ(f.document.object(texts[0])->x, place.x); // the text moved in its box, not the box
        EXPECT_EQ(f.document.undoStack()->count(), steps + 3);

        auto* size = f.window->findChild<QComboBox*>(QStringLiteral("formatFontSize"));
        size->setCurrentIndex(size->findText(QStringLiteral("12")));
        emit size->activated(size->currentIndex());
        for (const engine::ElementId id : texts)
            EXPECT_DOUBLE_EQ(f.document.object(id)->font.sizePt, 12);
        EXPECT_EQ(size->currentText(), QStringLiteral("12"));
        EXPECT_EQ(f.document.undoStack()->count(), steps + 4);

        // A band selected: no text to format.
        f.window->setSelection({ testing::bandId(f.document, "明细") });
        EXPECT_FALSE(bar->isEnabled());
        while (f.document.undoStack()->index() > steps)
            f.document.undoStack()->undo();
        EXPECT_EQ(f.document.report(), before);
        f.document.undoStack()->setClean();
    }

    TEST(DesignerWindowTest, MultiSelectionEditIsOneStepAndUndoSelectsAgain)
    {
        DesignerFixture f;
        const std::vector<engine::ElementId> columns { objectId(f.document, "货号"), objectId(f.document, "数量"),
            objectId(f.document, "金额") };
        ASSERT_TRUE(f.document.setProperty({ columns[1] }, "font", [&] {
            engine::FontSpec bold;
            bold.bold = true;
            return engine::PropertyValue(bold);
        }()).ok());
        const int stepsBefore = f.document.undoStack()->count();

        f.window->setSelection(columns);
        PropertyModel* grid = f.window->propertyModel();
        const QModelIndex size = grid->indexOfKey("font.size");
        ASSERT_TRUE(size.isValid());
        EXPECT_TRUE(grid->setData(size, 14.0)) << grid->lastError().toStdString();
        EXPECT_EQ(sorted(f.window->view()->selection()), columns);
        EXPECT_EQ(f.document.undoStack()->count(), stepsBefore + 1);
        for (const engine::ElementId id : columns)
            EXPECT_DOUBLE_EQ(f.document.object(id)->font.sizePt, 14);
        EXPECT_TRUE(f.document.object(columns[1])->font.bold);
        EXPECT_FALSE(f.document.object(columns[0])->font.bold);
        // The bold flag differs: the grid shows it as mixed, not as one object's value.
        EXPECT_TRUE(grid->data(grid->indexOfKey("font.bold"), PropertyModel::MixedRole).toBool());

        const QModelIndex align = grid->indexOfKey("hAlign");
        ASSERT_TRUE(align.isValid());
        EXPECT_TRUE(grid->setData(align, QStringLiteral("right")));
        EXPECT_EQ(f.document.undoStack()->count(), stepsBefore + 2);

        f.window->setSelection({ bandId(f.document, "页眉") });
        f.document.undoStack()->undo();
        EXPECT_EQ(sorted(f.window->selection()), columns);
        EXPECT_EQ(grid->data(grid->indexOfKey("hAlign"), Qt::EditRole).toString(), QStringLiteral("left"));
        f.document.undoStack()->undo();
        EXPECT_EQ(sorted(f.window->selection()), columns);
        EXPECT_DOUBLE_EQ(grid->data(grid->indexOfKey("font.size"), Qt::EditRole).toDouble(), 10);
        for (const engine::ElementId id : columns)
            EXPECT_DOUBLE_EQ(f.document.object(id)->font.sizePt, 10);
        EXPECT_TRUE(f.document.object(columns[1])->font.bold);
        f.document.undoStack()->redo();
        EXPECT_DOUBLE_EQ(f.document.object(columns[2])->font.sizePt, 14);
    }

    // Catches the data tree's payload not understood by the canvas (no object, or one bound to
    // another field), and the grid not following the dropped object the view selects.
    TEST(DesignerWindowTest, FieldDraggedFromTheDataTreeBindsATextOnTheBand)
    {
        DesignerFixture f;
        f.window->resize(1200, 800);
        f.window->show();
        DataTree* tree = f.window->dataTree();
        QTreeWidgetItem* item = tree->fieldItem(QStringLiteral("B"), QStringLiteral("金额"));
        ASSERT_NE(item, nullptr);
        std::unique_ptr<QMimeData> mime(tree->mimeData({ item }));
        ASSERT_TRUE(mime);

        DesignerView* view = f.window->view();
        const engine::ElementId data = bandId(f.document, "明细");
        const Rect band = view->pageLayout().bands[static_cast<std::size_t>(f.document.bandIndex(data))];
        const QPoint at = view->viewPointOf(band.x + 100, band.y + 1);
        QDragEnterEvent enter(at, Qt::CopyAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(view->viewport(), &enter);
        QDragMoveEvent move(at, Qt::CopyAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(view->viewport(), &move);
        QDropEvent drop(QPointF(at), Qt::CopyAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(view->viewport(), &drop);

        const engine::Band* after = f.document.band(data);
        ASSERT_EQ(after->objects.size(), 4u);
        const engine::ReportObject& dropped = after->objects.back();
        EXPECT_EQ(dropped.text, "[B.\"金额\"]");
        EXPECT_EQ(f.window->selection(), std::vector<engine::ElementId> { dropped.id });
        const QModelIndex text = f.window->propertyModel()->indexOfKey("text");
        EXPECT_EQ(text.data(Qt::EditRole).toString(), QStringLiteral("[B.\"金额\"]"));
        f.document.undoStack()->undo();
        EXPECT_EQ(f.document.band(data)->objects.size(), 3u);
    }

    // Catches an out-of-range value reaching the document, a picture embedded that would make
    // the template too large to load (read whole first), and a grid that offers a band's
    // properties under an object's name or the other way round.
    TEST(DesignerWindowTest, GridRefusesValuesOutOfRangeAndShowsBandProperties)
    {
        DesignerFixture f;
        const engine::ElementId data = bandId(f.document, "明细");
        f.window->setSelection({ data });
        PropertyModel* grid = f.window->propertyModel();
        for (const char* key : { "dataset", "rowsPerPage", "canGrow", "canShrink" })
            EXPECT_TRUE(grid->indexOfKey(key).isValid()) << key;
        EXPECT_FALSE(grid->indexOfKey("font").isValid());
        const int steps = f.document.undoStack()->count();
        EXPECT_FALSE(grid->setData(grid->indexOfKey("rowsPerPage"), -3));
        EXPECT_FALSE(grid->lastError().isEmpty());
        EXPECT_EQ(f.document.undoStack()->count(), steps);
        EXPECT_TRUE(grid->setData(grid->indexOfKey("rowsPerPage"), 8));
        EXPECT_EQ(f.document.band(data)->rowsPerPage, 8);
        EXPECT_TRUE(grid->setData(grid->indexOfKey("canGrow"), Qt::Checked, Qt::CheckStateRole));
        EXPECT_TRUE(f.document.band(data)->canGrow);

        QTemporaryDir dir;
        QFile picture(dir.filePath(QStringLiteral("huge.png")));
        ASSERT_TRUE(picture.open(QIODevice::WriteOnly) && picture.resize((qint64(16) << 20) + 1)); // sparse
        picture.close();
        f.window->setSelection({ objectId(f.document, "货号") });
        const int withPicture = f.document.undoStack()->count();
        EXPECT_FALSE(grid->embedImageFile(picture.fileName()));
        EXPECT_TRUE(grid->lastError().startsWith(QStringLiteral("图片太大"))) << grid->lastError().toStdString();
        EXPECT_EQ(f.document.undoStack()->count(), withPicture);
        EXPECT_TRUE(f.document.report().images.empty());

        // Nothing selected: the page.
        f.window->setSelection({});
        EXPECT_TRUE(grid->showsPage());
        EXPECT_TRUE(grid->setData(grid->indexOfKey("margins.left"), 15.0));
        EXPECT_DOUBLE_EQ(f.document.report().page.margins.left, 15);
        EXPECT_DOUBLE_EQ(f.document.report().page.margins.top, 10);
    }

    // Catches bands added in the wrong place, removal or reordering that undo does not restore,
    // and band commands acting on a band other than the selected one.
    TEST(DesignerWindowTest, BandsAreAddedRemovedAndReorderedAsUndoSteps)
    {
        DesignerFixture f;
        const engine::Report before = f.document.report();
        f.window->setSelection({ objectId(f.document, "货号") });
        EXPECT_EQ(f.window->currentBand(), bandId(f.document, "明细"));

        f.window->setSelection({});
        const engine::ElementId group = f.window->addBand(engine::BandKind::GroupHeader);
        ASSERT_NE(group, 0u);
        EXPECT_EQ(f.document.bandIndex(group), 1); // before the data band
        EXPECT_EQ(f.window->selection(), std::vector<engine::ElementId> { group });
        EXPECT_EQ(f.document.band(group)->condition, "B.\"货号\"");

        f.window->moveSelectedBand(-1);
        EXPECT_EQ(f.document.bandIndex(group), 0);
        f.window->removeSelectedBand();
        EXPECT_EQ(f.document.band(group), nullptr);
        EXPECT_EQ(f.document.report().bands.size(), 3u);

        while (f.document.undoStack()->canUndo())
            f.document.undoStack()->undo();
        EXPECT_EQ(f.document.report(), before);
    }

    // Catches a page setup applied as many steps, or one that undo does not fully restore.
    TEST(DesignerWindowTest, PageSetupIsOneUndoStep)
    {
        DesignerFixture f;
        const engine::PageSettings before = f.document.report().page;
        engine::PageSettings page = before;
        page.paper = "241x140";
        page.widthMm = 241;
        page.heightMm = 140;
        page.margins = { 8, 5, 8, 5 };
        page.continuous = true;
        page.copies = 2;
        f.window->applyPageSettings(page);
        EXPECT_EQ(f.document.report().page, page);
        EXPECT_EQ(f.document.undoStack()->count(), 1);
        f.document.undoStack()->undo();
        EXPECT_EQ(f.document.report().page, before);
    }

    // Catches a save that skips the owner's handler, a window that closes with unsaved changes
    // without asking, a close that goes ahead after Cancel or after a failed save, and a prompt
    // when nothing changed.
    TEST(DesignerWindowTest, CloseAsksAboutUnsavedChanges)
    {
        enum class Answer { None, Save, Discard, Cancel };
        struct Case {
            const char* name;
            bool modified;
            Answer answer;
            bool handlerSaves;
            bool closes;
            int saves;
        };
        const Case cases[] = {
            { "unmodified closes without asking", false, Answer::None, true, true, 0 },
            { "save then close", true, Answer::Save, true, true, 1 },
            { "save fails, window stays", true, Answer::Save, false, false, 1 },
            { "discard closes without saving", true, Answer::Discard, true, true, 0 },
            { "cancel keeps the window", true, Answer::Cancel, true, false, 0 },
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            DesignerFixture f;
            f.saveResult = c.handlerSaves;
            f.window->show();
            if (c.modified) {
                ASSERT_TRUE(f.document.setProperty({ objectId(f.document, "标题") }, "text", std::string("改过")).ok());
            }
            EXPECT_EQ(f.window->isWindowModified(), c.modified);
            QString prompt;
            if (c.answer != Answer::None)
                testing::answerNextMessageBox(c.answer == Answer::Save ? QMessageBox::Save
                        : c.answer == Answer::Discard                  ? QMessageBox::Discard
                                                                       : QMessageBox::Cancel,
                    &prompt);
            f.window->close();
            EXPECT_EQ(!f.window->isVisible(), c.closes);
            EXPECT_EQ(static_cast<int>(f.saves.size()), c.saves);
            if (c.answer != Answer::None) {
                EXPECT_EQ(prompt, QStringLiteral("保存对“测试单”的修改吗？"));
            }
        }
    }

    // Catches Save and Save as not reaching the owner's handler (or reaching it with the wrong
    // flag), Ctrl+S bound to something else, and the caption missing the file name.
    TEST(DesignerWindowTest, SaveCommandsCallTheOwnersHandler)
    {
        DesignerFixture f;
        EXPECT_TRUE(f.window->windowTitle().contains(QStringLiteral("测试单")));
        auto* save = f.window->findChild<QAction*>(QStringLiteral("fileSave"));
        auto* saveAs = f.window->findChild<QAction*>(QStringLiteral("fileSaveAs"));
        ASSERT_TRUE(save && saveAs);
        EXPECT_EQ(save->shortcut(), QKeySequence(QStringLiteral("Ctrl+S")));
        ASSERT_TRUE(f.document.setProperty({ objectId(f.document, "标题") }, "text", std::string("改过")).ok());
        EXPECT_TRUE(f.window->isWindowModified());
        save->trigger();
        saveAs->trigger();
        EXPECT_EQ(f.saves, (std::vector<bool> { false, true }));
        EXPECT_FALSE(f.window->isWindowModified());
        EXPECT_FALSE(f.document.isModified());
    }

    bool samePages(const engine::PreparedReport& a, const engine::PreparedReport& b)
    {
        if (a.pages.size() != b.pages.size())
            return false;
        for (std::size_t p = 0; p < a.pages.size(); ++p) {
            const engine::PreparedPage& pa = a.pages[p];
            const engine::PreparedPage& pb = b.pages[p];
            if (pa.widthMm != pb.widthMm || pa.heightMm != pb.heightMm || pa.items.size() != pb.items.size())
                return false;
            for (std::size_t i = 0; i < pa.items.size(); ++i) {
                const engine::Primitive& x = pa.items[i];
                const engine::Primitive& y = pb.items[i];
                if (x.kind != y.kind || x.x != y.x || x.y != y.y || x.w != y.w || x.h != y.h || x.color != y.color)
                    return false;
                if (x.kind == engine::Primitive::Kind::Text && a.strings[x.ref] != b.strings[y.ref])
                    return false;
            }
        }
        return true;
    }

    // Catches a preview that lays out something other than what printing lays out from the
    // saved file (another report, other tables, unsaved edits missing), and a preview window
    // showing a different number of pages.
    TEST(DesignerWindowTest, PreviewPagesEqualWhatPrintingLaysOut)
    {
        DesignerFixture f;
        ASSERT_TRUE(f.document.setProperty({ objectId(f.document, "金额") }, "format", std::string("#,##0.00")).ok());
        ASSERT_TRUE(f.document.setProperty({ bandId(f.document, "明细") }, "rowsPerPage", 2).ok());
        const Result<engine::PreparedReport> preview = f.window->preparePreview();
        ASSERT_TRUE(preview.ok()) << preview.error().text();
        EXPECT_EQ(preview->pages.size(), 2u);

        QTemporaryDir dir;
        const std::string path = dir.filePath(QStringLiteral("prt_test.fr5")).toStdString();
        ASSERT_TRUE(f.document.save(path).ok());
        engine::ReportEngine printer(f.tables, f.functions);
        ASSERT_TRUE(printer.load(path).ok());
        ASSERT_TRUE(printer.prepare().ok());
        EXPECT_TRUE(samePages(*preview, printer.prepared()));
        const auto texts = preview->strings;
        EXPECT_NE(std::find(texts.begin(), texts.end(), "300.00"), texts.end());

        int shown = -1;
        QObject::connect(f.window.get(), &DesignerWindow::previewOpened, [&](PreviewWindow* window) {
            shown = window->pageCount();
            QTimer::singleShot(0, window, &QDialog::accept);
        });
        f.window->preview();
        EXPECT_EQ(shown, 2);
    }

} // namespace
} // namespace tarnvel::designer
