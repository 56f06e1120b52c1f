// The three daily jobs of a template author, done on the shipped templates in the designer as a
// program with the mouse and keys: two columns of the delivery note swapped with the table tool,
// the receipt moved from the 80 mm to the 58 mm roll and the delivery note to A5 through 页面设置
// with the fit accepted. Each saved file is checked as `tarnvel-designer --check` checks it and
// printed to PDF over the design session's sample tables as `telvarix-cli render` prints it.
#include "designer/designerview.h"
#include "designer/designerwindow.h"
#include "designer/program/designerprogram.h"
#include "designer/tabletool.h"
#include "engine/expressions/functions.h"
#include "engine/layout/templatecheck.h"
#include "engine/model/reportfile.h"
#include "engine/model/templatedocument.h"
#include "engine/reportengine.h"
#include "tests/designer/designerfixture.h"
#include "tests/support/files.h"
#include "tests/unit/engine/rendertools.h"

#include <gtest/gtest.h>
#include "tests/support/notonwindows.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFile>
#include <QFileInfo>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>
#include <QUndoStack>

#include <string>

namespace tarnvel::designer {
namespace {

    using ::tarnvel::testing::readFile;

    // The shipped template copied under its own name, open in the designer program.
    struct AuthorAtWork {
        explicit AuthorAtWork(const char* name)
        {
            path = dir.filePath(QString::fromLatin1(name));
            EXPECT_TRUE(QFile::copy(QStringLiteral(TARNVEL_TEMPLATES_DIR "/") + QString::fromLatin1(name), path));
            QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
            shipped = readFile(path);
            EXPECT_TRUE(program.open({ path, {} }).ok());
            window()->resize(1280, 860);
            window()->show();
            window()->activateWindow();
            EXPECT_TRUE(QTest::qWaitForWindowActive(window()));
        }
        ~AuthorAtWork() { document().undoStack()->setClean(); }

        DesignerWindow* window() const { return program.window(); }
        DesignerView* view() const { return window()->view(); }
        engine::TemplateDocument& document() const { return *program.document(); }
        const engine::ReportObject& object(const char* name) const
        {
            return *document().object(testing::objectId(document(), name));
        }
        // Keys go to the window as the author's keyboard sends them, once it is active again
        // after a dialog.
        void key(Qt::Key k, Qt::KeyboardModifiers mods = Qt::NoModifier)
        {
            window()->activateWindow();
            EXPECT_TRUE(QTest::qWaitForWindowActive(window()));
            QWidget* focus = window()->focusWidget();
            QTest::keyClick(focus ? focus : view(), k, mods);
        }
        void save() { key(Qt::Key_S, Qt::ControlModifier); }

        // A click in the middle of an object on the canvas.
        void clickObject(const char* name)
        {
            const std::optional<Rect> rect = view()->objectPageRect(testing::objectId(document(), name));
            ASSERT_TRUE(rect) << name;
            QTest::mouseClick(view()->viewport(), Qt::LeftButton, Qt::NoModifier,
                view()->viewPointOf(rect->x + rect->width / 2, rect->y + rect->height / 2));
        }

        // A tool bar button pressed with the mouse.
        void clickTool(const char* actionName)
        {
            auto* action = window()->findChild<QAction*>(QString::fromLatin1(actionName));
            ASSERT_TRUE(action) << actionName;
            for (QToolBar* bar : window()->findChildren<QToolBar*>())
                if (QWidget* button = bar->widgetForAction(action); button && button->isVisible()) {
                    QTest::mouseClick(button, Qt::LeftButton);
                    return;
                }
            FAIL() << actionName << " is on no tool bar";
        }

        // 页面设置: the paper picked with the arrow keys in its list, 确定 clicked, and the offered
        // fit accepted with "缩放". Returns what the fit listed as not fitting.
        QStringList changePaperAndFit(const QString& paper, int& lowered)
        {
            lowered = 0;
            QStringList unfitted;
            bool offered = false;
            testing::onNextModal([&](QWidget* modal) {
                auto* box = modal->findChild<QComboBox*>(QStringLiteral("paper"));
                box->setFocus();
                const int wanted = box->findData(paper);
                for (int guard = 0; box->currentIndex() != wanted && guard < 60; ++guard)
                    QTest::keyClick(box, box->currentIndex() < wanted ? Qt::Key_Down : Qt::Key_Up);
                EXPECT_EQ(box->currentIndex(), wanted);
                testing::onNextModal([&](QWidget* fit) {
                    offered = fit->objectName() == QLatin1String("widthFitDialog");
                    // While the fit says a heading would be cut, the least font size is lowered
                    // a step with the arrow key, as the author would.
                    auto* list = fit->findChild<QListWidget*>(QStringLiteral("widthFitUnfitted"));
                    auto* least = fit->findChild<QDoubleSpinBox*>(QStringLiteral("minFontSize"));
                    const auto listed = [list] {
                        QStringList lines;
                        for (int i = 0; i < list->count(); ++i)
                            lines << list->item(i)->text();
                        return lines;
                    };
                    least->setFocus();
                    while (!listed().filter(QStringLiteral("截断")).isEmpty() && least->value() > least->minimum()) {
                        QTest::keyClick(least, Qt::Key_Down);
                        ++lowered;
                    }
                    unfitted = listed();
                    QTest::mouseClick(fit->findChild<QPushButton*>(QStringLiteral("widthFitScale")), Qt::LeftButton);
                });
                QTest::mouseClick(modal->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok), Qt::LeftButton);
            });
            window()->findChild<QAction*>(QStringLiteral("filePageSetup"))->trigger();
            EXPECT_TRUE(offered) << "no fit was offered";
            return unfitted;
        }

        QTemporaryDir dir;
        QString path;
        QByteArray shipped;
        DesignerProgram program;
    };

    // What would print wrong from the saved file: the check's errors (against the session's
    // fields, as --check runs it), texts the canvas marks as cut by their box, and, printed to
    // PDF over the session's sample tables, any text line starting or ending beyond the paper.
    void expectPrintsWhole(AuthorAtWork& at)
    {
        const std::string file = at.path.toStdString();
        const Result<engine::Report> saved = engine::loadReportFile(file);
        ASSERT_TRUE(saved.ok());
        const engine::FunctionRegistry functions = engine::reportFunctionRegistry();
        ReportTables tables;
        catalogueTables(QFileInfo(at.path).fileName(), tables);
        engine::CheckFields fields;
        for (const std::string& dataset : datasetsWithFields(tables))
            for (const FieldDef& def : tables.byDataset(dataset)->fields())
                fields[dataset].push_back(def.name);
        for (const engine::CheckFinding& finding : engine::checkTemplate(*saved, functions, fields))
            EXPECT_NE(finding.severity, engine::CheckSeverity::Error) << engine::findingLine(finding);

        for (const engine::Band& band : saved->bands)
            for (const engine::ReportObject& o : band.objects)
                EXPECT_FALSE(at.view()->textOverflows(o.id)) << "the canvas marks " << o.name << " as cut off";

        engine::ReportEngine printer(tables, functions);
        ASSERT_TRUE(printer.load(file).ok());
        const std::string pdf = at.dir.filePath(QStringLiteral("out.pdf")).toStdString();
        const Result<void> written = printer.exportPdf(pdf);
        ASSERT_TRUE(written.ok()) << written.error().text();
        ASSERT_GT(QFileInfo(QString::fromStdString(pdf)).size(), 0);
        const engine::PreparedReport& pages = printer.prepared();
        ASSERT_FALSE(pages.pages.empty());
        constexpr double Slack = 0.05;
        for (const engine::PreparedPage& page : pages.pages) {
            for (const engine::Primitive& p : page.items) {
                if (p.kind != engine::Primitive::Kind::Text || p.rotation != 0)
                    continue;
                const std::string& line = pages.strings[p.ref];
                EXPECT_GE(p.x, -Slack) << line;
                EXPECT_LE(p.x + p.w, page.widthMm + Slack) << line << " beyond the paper";
                EXPECT_LE(p.y, page.heightMm + Slack) << line << " below the paper";
            }
        }
    }

    // Catches a swap that moves the heading without its cells (or the cells only), one that
    // disturbs another column or band, a save that writes anything else differently, and undo
    // that does not give back the shipped file byte for byte.
    TEST(DailyTasksTest, TwoColumnsOfTheDeliveryNoteSwappedWithTheTableTool)
    {
        AuthorAtWork at("prt_1302.fr5");
        const engine::Report before = at.document().report();
        const int steps = at.document().undoStack()->count();
        at.clickTool("tableTool");
        ASSERT_TRUE(at.view()->tableTool()->enabled());
        at.clickObject("列头颜色");
        at.view()->setFocus();
        at.key(Qt::Key_Right, Qt::AltModifier); // 颜色 after 尺码
        EXPECT_EQ(at.document().undoStack()->count(), steps + 1);
        at.save();
        EXPECT_FALSE(at.document().isModified());

        const Result<engine::Report> saved = engine::loadReportFile(at.path.toStdString());
        ASSERT_TRUE(saved.ok());
        engine::Report expected = before;
        for (engine::Band& band : expected.bands)
            for (engine::ReportObject& o : band.objects) {
                if (o.name == "列头尺码" || o.name == "明细尺码")
                    o.x = 80;
                else if (o.name == "列头颜色" || o.name == "明细颜色")
                    o.x = 92;
            }
        EXPECT_EQ(*saved, expected);
        expectPrintsWhole(at);

        at.key(Qt::Key_Z, Qt::ControlModifier);
        at.save();
        EXPECT_EQ(readFile(at.path), at.shipped);
    }

    // Catches 58 mm paper chosen without the fit offered, the fit leaving an object past the
    // narrower roll or a text cut off, and the page change and fit not undone as one.
    TEST(DailyTasksTest, TheReceiptMovedFromThe80To58MillimetreRollAndFitted)
    {
        AuthorAtWork at("prt_1201.fr5");
        int lowered = 0;
        const QStringList unfitted = at.changePaperAndFit(QStringLiteral("Roll58"), lowered);
        EXPECT_TRUE(unfitted.filter(QStringLiteral("截断")).isEmpty()) << unfitted.join(QLatin1Char('\n')).toStdString();
        EXPECT_LE(lowered, 2) << "more than a few steps of the least font size";
        at.save();
        const Result<engine::Report> saved = engine::loadReportFile(at.path.toStdString());
        ASSERT_TRUE(saved.ok());
        EXPECT_EQ(saved->page.paper, "Roll58");
        EXPECT_NEAR(saved->bands[0].objects[0].width, 50, 0.05); // 58 mm less two 4 mm margins
        expectPrintsWhole(at);

        at.key(Qt::Key_Z, Qt::ControlModifier);
        at.save();
        EXPECT_EQ(readFile(at.path), at.shipped);
    }

    // Catches the 备注 column or the page number cut off on A5, and anything else beyond it.
    TEST(DailyTasksTest, TheDeliveryNoteMovedToA5AndFitted)
    {
        TARNVEL_NOT_ON_WINDOWS("reads its output back with poppler-utils, zbarimg or other Linux programs, which a Windows program cannot start under Wine");
        AuthorAtWork at("prt_1302.fr5");
        int lowered = 0;
        const QStringList unfitted = at.changePaperAndFit(QStringLiteral("A5"), lowered);
        EXPECT_TRUE(unfitted.filter(QStringLiteral("截断")).isEmpty()) << unfitted.join(QLatin1Char('\n')).toStdString();
        EXPECT_LE(lowered, 4) << "more than a few steps of the least font size";
        at.save();
        const Result<engine::Report> saved = engine::loadReportFile(at.path.toStdString());
        ASSERT_TRUE(saved.ok());
        EXPECT_EQ(saved->page.paper, "A5");
        expectPrintsWhole(at);
        // The two the issue found cut off on A5, whole in the PDF (a page number wrapped into a
        // second line would lose "共 1 页" below its box).
        std::string text = engine::testing::runTool(
            "pdftotext " + engine::testing::shellQuoted(at.dir.filePath(QStringLiteral("out.pdf")).toStdString()) + " -");
        std::erase(text, ' '); // pdftotext drops the spaces between Chinese words
        EXPECT_NE(text.find("备注"), std::string::npos) << text;
        EXPECT_NE(text.find("第1页共1页"), std::string::npos) << text;

        at.key(Qt::Key_Z, Qt::ControlModifier);
        at.save();
        EXPECT_EQ(readFile(at.path), at.shipped);
    }

} // namespace
} // namespace tarnvel::designer
