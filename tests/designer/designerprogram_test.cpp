#include "designer/datatree.h"
#include "designer/designerwindow.h"
#include "designer/checkpanel.h"
#include "designer/program/designerprogram.h"
#include "designer/program/startlist.h"
#include "engine/model/reportfile.h"
#include "engine/model/templatedocument.h"
#include "tests/designer/designerfixture.h"
#include "tests/support/files.h"
#include "tests/support/smalldisk.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QDir>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTreeWidget>

namespace tarnvel::designer {
namespace {

    bool writeText(const QString& path, const QByteArray& text)
    {
        QFile file(path);
        return file.open(QIODevice::WriteOnly) && file.write(text) == text.size();
    }

    // Catches arguments read in the wrong order or an option taken for the template.
    // Catches a start without a file that offers an empty A4 page instead of the folder's
    // templates, a type listed without its caption or change time, a type whose file is missing
    // left out (the shop would not find where to start it), and a choice that opens another file.
    TEST(DesignerProgramTest, StartedWithoutAFileItOffersTheFoldersTemplatesByDocumentType)
    {
        QTemporaryDir folder;
        for (const char* file : { "prt_1302.fr5", "prt_1201.fr5" })
            ASSERT_TRUE(QFile::copy(QStringLiteral(TARNVEL_TEMPLATES_DIR "/") + QString::fromLatin1(file), folder.filePath(QString::fromLatin1(file))));
        ASSERT_TRUE(QFile::copy(QStringLiteral(TARNVEL_TEMPLATES_DIR "/prt_1302.fr5"), folder.filePath(QStringLiteral("我的出库单.fr5"))));
        const QDateTime changed = QDateTime::currentDateTime().addDays(-3);
        {
            QFile note(folder.filePath(QStringLiteral("prt_1302.fr5")));
            ASSERT_TRUE(note.open(QIODevice::ReadWrite));
            ASSERT_TRUE(note.setFileTime(changed, QFileDevice::FileModificationTime));
        }
        StartList start(folder.path());
        QTreeWidget* list = start.list();
        const auto row = [&](const QString& file) -> QTreeWidgetItem* {
            for (int i = 0; i < list->topLevelItemCount(); ++i)
                if (list->topLevelItem(i)->text(1) == file)
                    return list->topLevelItem(i);
            return nullptr;
        };
        QTreeWidgetItem* note = row(QStringLiteral("prt_1302.fr5"));
        ASSERT_NE(note, nullptr);
        EXPECT_EQ(note->text(0), QStringLiteral("批发出库单"));
        EXPECT_EQ(note->text(2), changed.toString(QStringLiteral("yyyy-MM-dd HH:mm")));
        ASSERT_NE(row(QStringLiteral("prth_1302.fr5")), nullptr);
        EXPECT_EQ(row(QStringLiteral("prth_1302.fr5"))->text(0), QStringLiteral("批发出库单 尺码横向"));
        EXPECT_EQ(row(QStringLiteral("prth_1302.fr5"))->text(2), QStringLiteral("尚未建立"));
        ASSERT_NE(row(QStringLiteral("我的出库单.fr5")), nullptr);
        EXPECT_EQ(row(QStringLiteral("我的出库单.fr5"))->text(0), QStringLiteral("（其他模板）"));
        EXPECT_EQ(row(QStringLiteral("prt_1015.fr5"))->text(0), QStringLiteral("商品条码"));
        // The menu's order: the retail receipt first.
        EXPECT_EQ(list->topLevelItem(0)->text(1), QStringLiteral("prt_1201.fr5"));

        start.show();
        list->setCurrentItem(note);
        emit list->itemDoubleClicked(note, 0);
        EXPECT_EQ(start.result(), QDialog::Accepted);
        EXPECT_EQ(QFileInfo(start.chosenPath()), QFileInfo(folder.filePath(QStringLiteral("prt_1302.fr5"))));

        // The chosen file opens with its type's fields, as if given on the command line.
        DesignerProgram program;
        DesignerArguments arguments;
        arguments.templatePath = start.chosenPath();
        ASSERT_TRUE(program.open(arguments).ok());
        EXPECT_EQ(program.document()->report().name, "批发出库单");
        EXPECT_TRUE(program.window()->checkPanel()->findings().empty());

        StartList blank(folder.path());
        blank.show();
        blank.findChild<QPushButton*>(QStringLiteral("startBlank"))->click();
        EXPECT_EQ(blank.result(), QDialog::Accepted);
        EXPECT_TRUE(blank.chosenPath().isEmpty());
    }

    TEST(DesignerProgramTest, ReadsTemplateAndDataArguments)
    {
        struct Case {
            QStringList arguments;
            bool ok;
            QString templatePath;
            QString dataPath;
        };
        const Case cases[] = {
            { {}, true, {}, {} },
            { { QStringLiteral("prt_1302.fr5") }, true, QStringLiteral("prt_1302.fr5"), {} },
            { { QStringLiteral("--data"), QStringLiteral("t.json"), QStringLiteral("a.fr5") }, true, QStringLiteral("a.fr5"),
                QStringLiteral("t.json") },
            { { QStringLiteral("a.fr5"), QStringLiteral("--data") }, false, {}, {} },
            { { QStringLiteral("a.fr5"), QStringLiteral("b.fr5") }, false, {}, {} },
            { { QStringLiteral("--print") }, false, {}, {} },
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.arguments.join(QLatin1Char(' ')).toStdString());
            DesignerArguments parsed;
            const auto problem = parseDesignerArguments(c.arguments, parsed);
            EXPECT_EQ(!problem.has_value(), c.ok);
            if (c.ok) {
                EXPECT_EQ(parsed.templatePath, c.templatePath);
                EXPECT_EQ(parsed.dataPath, c.dataPath);
            }
        }
    }

    // Catches the tables file not reaching the data tree, a caption without the file name, and
    // Save writing anywhere but the template given on the command line (or writing something
    // that does not read back as the edited report).
    TEST(DesignerProgramTest, OpensATemplateWithDataAndSaveWritesIt)
    {
        QTemporaryDir dir;
        const QString templatePath = dir.filePath(QStringLiteral("prt_test.fr5"));
        const QString dataPath = dir.filePath(QStringLiteral("tables.json"));
        ASSERT_TRUE(engine::saveReportFile(testing::sampleReport(), templatePath.toStdString()).ok());
        ASSERT_TRUE(writeText(dataPath, R"({"A": {"fields": [{"name": "单据号", "kind": "text", "width": 20}],
            "records": [{"单据号": "XS001"}]},
            "B": {"fields": [{"name": "货号", "kind": "text", "width": 10}, {"name": "金额", "kind": "number"}],
            "records": [{"货号": "A3001", "金额": 780}]}})"));

        DesignerProgram program;
        const Result<void> opened = program.open({ templatePath, dataPath });
        ASSERT_TRUE(opened.ok()) << opened.error().text();
        DesignerWindow* window = program.window();
        EXPECT_TRUE(window->windowTitle().contains(QStringLiteral("prt_test.fr5")));
        ASSERT_EQ(window->datasets().size(), 2u);
        EXPECT_NE(window->dataTree()->fieldItem(QStringLiteral("B"), QStringLiteral("金额")), nullptr);

        engine::TemplateDocument& document = *program.document();
        ASSERT_TRUE(document.setProperty({ testing::objectId(document, "标题") }, "text", std::string("批发出库单")).ok());
        window->findChild<QAction*>(QStringLiteral("fileSave"))->trigger();
        EXPECT_FALSE(document.isModified());
        const Result<engine::Report> saved = engine::loadReportFile(templatePath.toStdString());
        ASSERT_TRUE(saved.ok());
        EXPECT_EQ(*saved, document.report());

        // Save as writes the new file and designs that one from then on.
        const QString other = dir.filePath(QStringLiteral("prt_copy.fr5"));
        program.setSaveAsPath(other);
        window->findChild<QAction*>(QStringLiteral("fileSaveAs"))->trigger();
        EXPECT_TRUE(QFile::exists(other));
        EXPECT_EQ(program.templatePath(), other);
        EXPECT_TRUE(window->windowTitle().contains(QStringLiteral("prt_copy.fr5")));
    }

    // A save that meets a full disk must leave the template as it was saved before, say so in
    // the designer's words and keep the edit marked unsaved; catches a template emptied or cut
    // short by the save, a temporary file left beside it, and an English-only message.
    TEST(DesignerProgramTest, SaveOnAFullDiskKeepsTheOldTemplateAndSaysSo)
    {
        ::tarnvel::testing::SmallDisk disk(256 * 1024);
        if (!disk.mounted())
            GTEST_SKIP() << disk.reason();
        const QString templatePath = disk.filePath(QStringLiteral("prt_test.fr5"));
        ASSERT_TRUE(engine::saveReportFile(testing::sampleReport(), templatePath.toStdString()).ok());
        const QByteArray before = ::tarnvel::testing::readFile(templatePath);

        DesignerProgram program;
        program.setDocumentTypeChooser([](const QString&) { return std::nullopt; });
        ASSERT_TRUE(program.open({ templatePath, {} }).ok());
        engine::TemplateDocument& document = *program.document();
        ASSERT_TRUE(document.setProperty({ testing::objectId(document, "标题") }, "text", std::string("批发出库单")).ok());
        ASSERT_TRUE(disk.fill());
        QString shown;
        testing::answerNextMessageBox(QMessageBox::Ok, &shown);
        program.window()->findChild<QAction*>(QStringLiteral("fileSave"))->trigger();

        EXPECT_TRUE(shown.startsWith(QStringLiteral("保存失败：磁盘空间不足"))) << shown.toStdString();
        EXPECT_TRUE(shown.contains(QStringLiteral("原来的模板没有改动"))) << shown.toStdString();
        EXPECT_TRUE(document.isModified());
        EXPECT_EQ(::tarnvel::testing::readFile(templatePath), before);
        EXPECT_EQ(QDir(disk.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name),
            QStringList({ QStringLiteral(".filler"), QStringLiteral("prt_test.fr5") }));

        ASSERT_TRUE(disk.release());
        program.window()->findChild<QAction*>(QStringLiteral("fileSave"))->trigger();
        EXPECT_FALSE(document.isModified());
        const Result<engine::Report> saved = engine::loadReportFile(templatePath.toStdString());
        ASSERT_TRUE(saved.ok());
        EXPECT_EQ(*saved, document.report());
    }

    // Catches the design session's sample tables missing when no tables file is given (fields
    // or records, also for a template named with its folder), datasets listed that a template
    // of that name does not use, and an absent template refused instead of opened as a new one.
    TEST(DesignerProgramTest, WithoutDataOffersTheSampleTables)
    {
        QTemporaryDir dir;
        DesignerProgram program;
        ASSERT_TRUE(program.open({ dir.filePath(QStringLiteral("prt_1302.fr5")), {} }).ok());
        const auto& datasets = program.window()->datasets();
        ASSERT_EQ(datasets.size(), 2u);
        EXPECT_NE(program.window()->dataTree()->fieldItem(QStringLiteral("A"), QStringLiteral("单据号")), nullptr);
        EXPECT_NE(program.window()->dataTree()->fieldItem(QStringLiteral("B"), QStringLiteral("货号")), nullptr);
        EXPECT_TRUE(program.document()->report().bands.empty());

        DesignerProgram shift;
        ASSERT_TRUE(shift.open({ dir.filePath(QStringLiteral("prt_1208.fr5")), {} }).ok());
        EXPECT_EQ(shift.window()->datasets().size(), 4u);
        DesignerProgram label;
        ASSERT_TRUE(label.open({ dir.filePath(QStringLiteral("prt_1015.fr5")), {} }).ok());
        ASSERT_EQ(label.window()->datasets().size(), 1u);
        EXPECT_EQ(label.window()->datasets().front().name, "B");

        ReportTables tables;
        catalogueTables(dir.filePath(QStringLiteral("prth_1309.fr5")), tables);
        EXPECT_EQ(tables.Tableh.recordCount(), 1u);
        EXPECT_EQ(tables.Tablem.recordCount(), 2u);
        EXPECT_TRUE(tables.Tablem.fieldIndex("数量15").has_value());
        catalogueTables(QStringLiteral("prt_9999.fr5"), tables);
        EXPECT_TRUE(tables.Tableh.fields().empty());
        EXPECT_TRUE(tables.Tablem.fields().empty());
    }

} // namespace
} // namespace tarnvel::designer
