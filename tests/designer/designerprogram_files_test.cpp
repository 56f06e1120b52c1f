/*
 * Runs the designer program on template files in temporary folders: opening, saving, the question
 * for a document type, and the check run. After program.open the tests compare three things that
 * must stay in step: the window, the document and templatePath. Modal dialogs run their own event
 * loop inside the call that raises them, so the handler that answers one is always armed before
 * that call. The check is tested both as a function and as a separate process.
 */
#include "designer/datatree.h"
#include "designer/designerwindow.h"
#include "designer/program/checkrun.h"
#include "designer/program/designerprogram.h"
#include "engine/model/reportfile.h"
#include "engine/model/templatedocument.h"
#include "tests/designer/designerfixture.h"
#include "tests/support/files.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QInputDialog>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

namespace tarnvel::designer {
namespace {

    using ::tarnvel::testing::readFile;
    using ::tarnvel::testing::writeFile;

    // Writes the fixture's sample report with its first text replaced by the given title, which
    // lets a test tell from the loaded document which file it came from. A failed save is
    // reported, but the path is returned all the same.
    QString saveSample(const QDir& dir, const QString& name, const std::string& title)
    {
        engine::Report report = testing::sampleReport();
        report.bands.front().objects.front().text = title;
        const QString path = dir.filePath(name);
        EXPECT_TRUE(engine::saveReportFile(report, path.toStdString()).ok());
        return path;
    }

    // Catches the title still naming the first file after 打开, Ctrl+S writing the second
    // layout over the first file, and the fields offered staying those of the first file.
    TEST(DesignerProgramFilesTest, OpenedFileIsNamedInTheTitleAndSavedIntoItself)
    {
        QTemporaryDir dir;
        const QString first = saveSample(QDir(dir.path()), QStringLiteral("prt_first.fr5"), "第一张");
        const QString second = saveSample(QDir(dir.path()), QStringLiteral("prt_1302.fr5"), "第二张");
        // Taken before the program runs, so that the comparison at the end shows whether the first
        // file was written to.
        const QByteArray firstBytes = readFile(first);

        DesignerProgram program;
        // The chooser answers for the operator, so no dialog waits here. Returning nothing
        // declines to name a type, and the window starts without datasets; fields seen later must
        // therefore come with the second file.
        program.setDocumentTypeChooser([](const QString&) { return std::nullopt; });
        ASSERT_TRUE(program.open({ first, {} }).ok());
        DesignerWindow* window = program.window();
        window->show();
        EXPECT_TRUE(window->datasets().empty());

        // Armed before the action is triggered: trigger returns after the file dialog has closed,
        // so code placed behind it would come too late to answer.
        testing::onNextModal([&](QWidget* modal) {
            auto* dialog = qobject_cast<QFileDialog*>(modal);
            ASSERT_NE(dialog, nullptr);
            testing::chooseFile(dialog, second);
        });
        window->findChild<QAction*>(QStringLiteral("fileOpen"))->trigger();
        EXPECT_EQ(program.templatePath(), second);
        EXPECT_TRUE(window->windowTitle().startsWith(QStringLiteral("prt_1302.fr5"))) << window->windowTitle().toStdString();
        EXPECT_FALSE(window->windowTitle().contains(QStringLiteral("prt_first")));
        // The two files differ in their title text alone, and the layout never mentions 批发价. The
        // datasets and that field therefore follow the name prt_1302.fr5, not the content.
        EXPECT_EQ(window->datasets().size(), 2u);
        EXPECT_NE(window->dataTree()->fieldItem(QStringLiteral("B"), QStringLiteral("批发价")), nullptr);

        engine::TemplateDocument& document = *program.document();
        // The edit makes the document modified, so the clean state checked after Ctrl+S is the
        // result of the save.
        ASSERT_TRUE(document.setProperty({ testing::objectId(document, "标题") }, "text", std::string("第二张改")).ok());
        // Ctrl+S is a shortcut of the window and takes effect while the window is active, hence
        // the wait before the key is sent.
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window));
        QTest::keyClick(window, Qt::Key_S, Qt::ControlModifier);
        EXPECT_FALSE(document.isModified());
        EXPECT_EQ(readFile(first), firstBytes);
        const Result<engine::Report> saved = engine::loadReportFile(second.toStdString());
        ASSERT_TRUE(saved.ok());
        EXPECT_EQ(saved->bands.front().objects.front().text, "第二张改");
    }

    // Catches a damaged file on the command line ending the program without a window, an
    // English or missing reason, a report that is not empty, and the first save replacing the
    // damaged file unasked.
    TEST(DesignerProgramFilesTest, DamagedFileOpensAnEmptyReportWithTheErrorShown)
    {
        QTemporaryDir dir;
        const QString damaged = dir.filePath(QStringLiteral("prt_1302.fr5"));
        // The JSON breaks off inside the bands array, so the file exists and has a proper
        // beginning but cannot be parsed.
        ASSERT_TRUE(writeFile(damaged, R"({"format": "tarnvel-report", "version": 2, "bands": [)"));
        const QByteArray before = readFile(damaged);

        DesignerProgram program;
        // Opening reports success although the file is unreadable: the program carries on with an
        // empty report and keeps the reason in openError.
        ASSERT_TRUE(program.open({ damaged, {} }).ok());
        ASSERT_NE(program.window(), nullptr);
        EXPECT_TRUE(program.document()->report().bands.empty());
        QString shown;
        // The message appears once the window is shown, not during open, so the answer is armed
        // between the two. The text arrives through the event loop, which QTRY_VERIFY keeps
        // running while it waits.
        testing::answerNextMessageBox(QMessageBox::Ok, &shown);
        program.window()->show();
        QTRY_VERIFY(!shown.isEmpty());
        EXPECT_TRUE(shown.contains(QStringLiteral("无法打开"))) << shown.toStdString();
        EXPECT_TRUE(shown.contains(QStringLiteral("JSON 格式不对"))) << shown.toStdString();
        EXPECT_EQ(shown, program.openError());
        EXPECT_TRUE(program.window()->windowTitle().contains(QStringLiteral("prt_1302.fr5")));
        // The fields of its type are offered all the same.
        EXPECT_NE(program.window()->dataTree()->fieldItem(QStringLiteral("B"), QStringLiteral("货号")), nullptr);

        const QString elsewhere = dir.filePath(QStringLiteral("prt_1302_new.fr5"));
        // Sets where a save under a new name goes, without a dialog. The plain save below must
        // take that route instead of writing over the damaged file, and templatePath then follows
        // to the new file.
        program.setSaveAsPath(elsewhere);
        EXPECT_TRUE(program.window()->save(false));
        EXPECT_EQ(readFile(damaged), before);
        EXPECT_TRUE(QFile::exists(elsewhere));
        EXPECT_EQ(program.templatePath(), elsewhere);
    }

    // Catches a copy of a template under a name of its own opening with an empty 数据 list and
    // no question, and the answer not giving that type's fields.
    TEST(DesignerProgramFilesTest, TemplateOfUnknownNameAsksWhichDocumentTypeItIsFor)
    {
        QTemporaryDir dir;
        const QString copy = saveSample(QDir(dir.path()), QStringLiteral("出库单副本.fr5"), "副本");
        QString label;
        // The question is asked inside program.open, so the handler is armed before the program is
        // even created. It fills label by reference, which is why label is declared outside.
        testing::onNextModal([&](QWidget* modal) {
            auto* dialog = qobject_cast<QInputDialog*>(modal);
            ASSERT_NE(dialog, nullptr);
            label = dialog->labelText();
            auto* combo = dialog->findChild<QComboBox*>();
            ASSERT_NE(combo, nullptr);
            const int wanted = combo->findText(QStringLiteral("批发出库单 (prt_1302.fr5)"));
            // findText gives -1 for a missing entry. Stopping here also protects the loop below,
            // which counts on the entry being there to reach.
            ASSERT_GE(wanted, 0);
            combo->setFocus();
            // Steps down with the keyboard as an operator would, one entry per key, until the
            // wanted type is current.
            while (combo->currentIndex() < wanted)
                QTest::keyClick(combo, Qt::Key_Down);
            QTest::mouseClick(dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok), Qt::LeftButton);
        });
        DesignerProgram program;
        ASSERT_TRUE(program.open({ copy, {} }).ok());
        EXPECT_TRUE(label.contains(QStringLiteral("出库单副本.fr5"))) << label.toStdString();
        ASSERT_EQ(program.window()->datasets().size(), 2u);
        EXPECT_NE(program.window()->dataTree()->fieldItem(QStringLiteral("A"), QStringLiteral("累计欠款")), nullptr);
        EXPECT_NE(program.window()->dataTree()->fieldItem(QStringLiteral("B"), QStringLiteral("批发价")), nullptr);
        // The answer supplies the fields on offer; the layout is still the one read from the copy.
        EXPECT_EQ(program.document()->report().bands.front().objects.front().text, "副本");
    }

    // Catches --check exit codes a script cannot rely on, a finding not naming the element, and
    // a check that needs a display: the program runs with none.
    TEST(DesignerProgramFilesTest, CheckPrintsFindingsAndExitsByTheWorst)
    {
        QTemporaryDir dir;
        const QString clean = QStringLiteral(TARNVEL_TEMPLATES_DIR "/prt_1302.fr5");
        engine::Report broken = testing::sampleReport();
        // Band 1 of the sample report is the data band 明细, the name the finding has to show.
        broken.bands[1].height = 0;
        const QString brokenPath = dir.filePath(QStringLiteral("prt_1309.fr5"));
        ASSERT_TRUE(engine::saveReportFile(broken, brokenPath.toStdString()).ok());
        struct Case {
            const char* name;
            QStringList files;
            int code;
            const char* says;
        };
        // The worst file decides the code: a clean template gives 0, the same template together
        // with the broken one gives 1. A missing file also counts as 1, while a call without files
        // gives 2 and the usage text.
        const Case cases[] = {
            { "a shipped template", { clean }, 0, "" },
            { "a data band of height 0", { clean, brokenPath }, 1, "prt_1309.fr5: 错误  明细：数据带高度为 0" },
            { "a missing file", { dir.filePath(QStringLiteral("nothing.fr5")) }, 1, "文件不存在" },
            { "no file", {}, 2, "用法" },
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            QString out;
            EXPECT_EQ(runTemplateCheck(c.files, out), c.code) << out.toStdString();
            EXPECT_TRUE(out.contains(QString::fromUtf8(c.says))) << out.toStdString();
        }

        QProcess process;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // The test program sets QT_QPA_PLATFORM to offscreen for itself when it is empty, and a
        // child process would inherit that. With it and both display variables removed, a check
        // that needs a display fails here.
        for (const char* name : { "DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM" })
            environment.remove(QString::fromLatin1(name));
        process.setProcessEnvironment(environment);
        process.start(QStringLiteral(TARNVEL_DESIGNER_PROGRAM), { QStringLiteral("--check"), clean, brokenPath });
        // Also false when the program could not be started, so the exit code below is read from a
        // run that really ended.
        ASSERT_TRUE(process.waitForFinished(60000));
        const QString output = QString::fromUtf8(process.readAllStandardOutput());
        EXPECT_EQ(process.exitCode(), 1) << process.readAllStandardError().toStdString();
        EXPECT_TRUE(output.contains(QStringLiteral("明细：数据带高度为 0"))) << output.toStdString();
        // The same process object is started again and keeps the reduced environment. Without
        // files the exit code must be 2, as in the table above.
        process.start(QStringLiteral(TARNVEL_DESIGNER_PROGRAM), { QStringLiteral("--check") });
        ASSERT_TRUE(process.waitForFinished(60000));
        EXPECT_EQ(process.exitCode(), 2);
    }

} // namespace
} // namespace tarnvel::designer
