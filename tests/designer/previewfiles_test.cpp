/*
 * Drives a PreviewWindow over small text reports and checks its page outline, saving and reopening
 * page files, and printing, with one test on the designer window's open dialog. A preview is built
 * on a PreparedPreview, which in turn is built on a prepared report, so the tests keep these alive
 * in that order. Steps that raise a dialog register their answer first through onNextModal and
 * then trigger the action. The print test plays the printer on a pseudo-terminal, with a second
 * thread reading what arrives while the window prints.
 */
#include "designer/preparedpreview.h"
#include "designer/previewwindow.h"
#include "designerfixture.h"
#include "engine/layout/pages.h"
#include "engine/output/preparedfile.h"
#include "tests/support/textpages.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTreeWidget>

#include <gtest/gtest.h>
#include "tests/support/notonwindows.h"

#ifndef _WIN32
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>
#endif

#include <atomic>
#include <cstdlib>
#include <thread>

namespace tarnvel::designer {
namespace {

TEST(PreviewFiles, TheOutlineListsThePagesAndAClickShowsOne)
{
    // An empty page text leaves the bare page number as its label, and a long one is cut and ends
    // in an ellipsis.
    const engine::PreparedReport report = tarnvel::testing::textPages({ "批发出库单 XS001", "", "批发出库单 XS002 很长很长的客户名称" });
    PreparedPreview document(report);
    PreviewWindow window(document);
    window.findChild<QAction*>(QStringLiteral("previewOutlineToggle"))->trigger();
    QTreeWidget* outline = window.outline();
    EXPECT_FALSE(outline->isHidden());
    ASSERT_EQ(outline->topLevelItemCount(), 3);
    EXPECT_EQ(outline->topLevelItem(0)->text(0), QStringLiteral("第 1 页  批发出库单 XS001"));
    EXPECT_EQ(outline->topLevelItem(1)->text(0), QStringLiteral("第 2 页"));
    EXPECT_TRUE(outline->topLevelItem(2)->text(0).endsWith(QStringLiteral("…")));
    // Pages count from 0 in page() and from 1 in the labels, so the third item gives page 2.
    outline->setCurrentItem(outline->topLevelItem(2));
    EXPECT_EQ(window.page(), 2);
}

TEST(PreviewFiles, SavedPagesOpenAgainInAnotherPreviewAndADamagedFileChangesNothing)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("出库单.tvpages"));
    const engine::PreparedReport first = tarnvel::testing::textPages({ "批发出库单 XS001", "第二页" });
    {
        // The inner scope ends the first preview before the file is opened, so the second one can
        // take the pages only from disk.
        PreparedPreview document(first);
        PreviewWindow window(document);
        // Through the dialog, as an operator saves: the file type is added to a bare name.
        testing::onNextModal([&](QWidget* modal) {
            auto* dialog = qobject_cast<QFileDialog*>(modal);
            // An ASSERT in a lambda returns from the lambda alone, so the test goes on after a
            // failure here.
            ASSERT_TRUE(dialog);
            testing::chooseFile(dialog, dir.filePath(QStringLiteral("出库单")));
        });
        window.findChild<QAction*>(QStringLiteral("previewSave"))->trigger();
    }
    ASSERT_TRUE(QFile::exists(path));

    const engine::PreparedReport other = tarnvel::testing::textPages({ "别的单据" });
    PreparedPreview document(other);
    PreviewWindow window(document);
    ASSERT_TRUE(window.openPages(path).ok());
    // The window was built on a one-page report, so a count of 2 shows that the file's pages
    // replaced it. The outline and the page box have to follow: the box runs up to 2, while page()
    // gives 1 for the second page.
    EXPECT_EQ(window.pageCount(), 2);
    EXPECT_EQ(window.outline()->topLevelItem(0)->text(0), QStringLiteral("第 1 页  批发出库单 XS001"));
    EXPECT_EQ(window.findChild<QSpinBox*>(QStringLiteral("previewPageBox"))->maximum(), 2);
    EXPECT_TRUE(window.findNext(QStringLiteral("第二页")));
    EXPECT_EQ(window.page(), 1);
    // What is shown now saves again, byte for byte the same file.
    const QString again = dir.filePath(QStringLiteral("again.tvpages"));
    ASSERT_TRUE(window.savePages(again).ok());
    QFile a(path);
    QFile b(again);
    ASSERT_TRUE(a.open(QIODevice::ReadOnly) && b.open(QIODevice::ReadOnly));
    EXPECT_EQ(a.readAll(), b.readAll());

    const QString broken = dir.filePath(QStringLiteral("broken.tvpages"));
    {
        QFile f(broken);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // The first 60 bytes of a valid encoding stand for a file cut off while it was written.
        f.write(QByteArray::fromStdString(engine::encodePreparedPages(first)).left(60));
    }
    const Result<void> refused = window.openPages(broken);
    EXPECT_FALSE(refused.ok());
    EXPECT_EQ(window.pageCount(), 2); // still the pages it showed

    // From the dialog the operator is told, in Chinese.
    QString told;
    testing::onNextModal([&](QWidget* modal) {
        auto* dialog = qobject_cast<QFileDialog*>(modal);
        ASSERT_TRUE(dialog);
        testing::chooseFile(dialog, broken);
        // Registered from inside the file dialog's handler, because the message box is the next
        // modal window after it.
        testing::answerNextMessageBox(QMessageBox::Ok, &told);
    });
    window.openWithDialog();
    EXPECT_TRUE(told.startsWith(QStringLiteral("打开失败"))) << told.toStdString();
}

TEST(PreviewFiles, TheDesignersOpenDialogStartsInTheProgramFolder)
{
    QTemporaryDir folder;
    testing::DesignerFixture f;
    DesignerWindow window(&f.document, DesignerData { &f.tables, { "A", "B" }, nullptr, folder.path() }, f.functions,
        [](engine::TemplateDocument&, bool) { return true; });
    QString shown;
    testing::onNextModal([&](QWidget* modal) {
        auto* dialog = qobject_cast<QFileDialog*>(modal);
        ASSERT_TRUE(dialog);
        // The folder is read while the dialog is still open; rejecting it afterwards means that no
        // template is loaded.
        shown = dialog->directory().absolutePath();
        dialog->reject();
    });
    window.findChild<QAction*>(QStringLiteral("fileOpen"))->trigger();
    EXPECT_EQ(shown, QDir(folder.path()).absolutePath());
}

// "打印" in a preview offers the template's own printer first, receipt printers spoken to
// directly included (the system's print dialog lists none of them), and prints there as the
// service does: the receipt's bytes reach the printer's line, cut at the end.
TEST(PreviewPrint, ThePrintGoesToTheTemplatesOwnPrinterFirst)
{
#ifdef _WIN32
    TARNVEL_NOT_ON_WINDOWS("raw printer links (TCP, devices) are not built for Windows yet");
#else
    // The test holds the master end and the window prints to the other end by its device path.
    // O_NOCTTY keeps the terminal from becoming the test's controlling one.
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0)
        GTEST_SKIP() << "no pseudo-terminals here";
    const std::string printer = std::string("escpos:") + ::ptsname(master) + "?status=0";
    engine::PreparedReport report = tarnvel::testing::textPages({ "零售单 LS0001" });
    report.pages[0].widthMm = 80;
    report.pages[0].heightMm = 30;
    report.printer = printer;
    PreparedPreview document(report);
    PreviewWindow window(document);
    EXPECT_EQ(window.templatePrinter(), QString::fromStdString(printer));

    // The printer's end of the line, read while the preview prints.
    std::string received;
    std::atomic<bool> done { false };
    // The reader needs its own thread because trigger() keeps this one busy, and a terminal line
    // that nobody empties holds only a limited amount before writes to it stall.
    std::thread reader([&] {
        char buffer[4096];
        while (!done) {
            pollfd p { master, POLLIN, 0 };
            // The 50 ms limit brings the loop back to look at the flag even when nothing arrives.
            if (::poll(&p, 1, 50) > 0) {
                const ssize_t n = ::read(master, buffer, sizeof buffer);
                if (n > 0)
                    received.append(buffer, static_cast<std::size_t>(n));
            }
        }
    });
    QString asked;
    testing::onNextModal([&](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        ASSERT_TRUE(box);
        asked = box->text();
        // The button is found by its object name, so the wording on it can change without breaking
        // the test.
        box->findChild<QPushButton*>(QStringLiteral("printOnTemplatePrinter"))->click();
    });
    window.findChild<QAction*>(QStringLiteral("previewPrint"))->trigger();
    for (int i = 0; i < 20 && received.find(std::string("\x1d\x56\x00", 3)) == std::string::npos; ++i)
        ::usleep(50 * 1000);
    done = true;
    // The reader must have ended before the descriptor it polls is closed.
    reader.join();
    ::close(master);
    EXPECT_TRUE(asked.contains(QString::fromStdString(printer)));
    EXPECT_TRUE(window.printed());
    EXPECT_TRUE(received.starts_with("\x1b\x40"));
    EXPECT_NE(received.find("\x1d\x76\x30"), std::string::npos); // the page's dots
    // The length is given because the last byte is zero; built from the bare literal, the string
    // would stop after two bytes.
    EXPECT_TRUE(received.ends_with(std::string("\x1d\x56\x00", 3)));

    // A template for the system's default printer goes to the print dialog as before.
    const engine::PreparedReport defaultPages = tarnvel::testing::textPages({ "默认打印机" });
    PreparedPreview plain(defaultPages);
    EXPECT_TRUE(PreviewWindow(plain).templatePrinter().isEmpty());
#endif
}

} // namespace
} // namespace tarnvel::designer
