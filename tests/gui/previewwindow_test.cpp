#include "designer/preparedpreview.h"
#include "designer/previewwindow.h"
#include "engine/layout/pages.h"
#include "tests/support/textpages.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QPrinter>
#include <QTemporaryDir>

using tarnvel::designer::PreparedPreview;
using tarnvel::designer::PreviewWindow;

namespace {

// Three A5 pages, each with one line of text at 20 mm from the top.

QByteArray pdfBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

int pdfPageCount(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray pdf = file.readAll();
    return static_cast<int>(pdf.count("/Type /Page\n") + pdf.count("/Type /Page\r") + pdf.count("/Type /Page ")
        + pdf.count("/Type /Page/") + pdf.count("/Type /Page>"));
}

} // namespace

// Catches navigation past either end, a search that does not move on to the next match or does
// not wrap around, and zoom without limits.
TEST(PreviewWindowTest, NavigationFindAndZoomStayInBounds)
{
    const auto report = tarnvel::testing::textPages({ "批发出库单 XS001", "合计", "批发出库单 XS002" });
    PreparedPreview document(report);
    PreviewWindow window(document);
    window.show();
    EXPECT_EQ(window.pageCount(), 3);
    EXPECT_EQ(window.page(), 0);

    const std::pair<int, int> moves[] = { { 2, 2 }, { 7, 2 }, { -3, 0 }, { 1, 1 } };
    for (const auto& [to, expected] : moves) {
        SCOPED_TRACE(to);
        window.setPage(to);
        EXPECT_EQ(window.page(), expected);
    }

    window.setPage(0);
    const std::pair<const char*, int> finds[] = { { "批发出库单", 0 }, { "批发出库单", 2 }, { "批发出库单", 0 },
        { "合计", 1 }, { "xs002", 2 } };
    for (const auto& [text, page] : finds) {
        SCOPED_TRACE(text);
        EXPECT_TRUE(window.findNext(QString::fromUtf8(text)));
        EXPECT_EQ(window.page(), page);
    }
    EXPECT_FALSE(window.findNext(QStringLiteral("不存在")));
    EXPECT_EQ(window.page(), 2);

    window.setZoom(100);
    EXPECT_LE(window.zoom(), 8.0);
    window.setZoom(0);
    EXPECT_GE(window.zoom(), 0.1);
    window.fit(PreviewWindow::Fit::Page);
    EXPECT_GT(window.zoom(), 0.1);
    EXPECT_LT(window.zoom(), 8.0);
}

// Catches a preview that opens at another scale than 100 %, or that a resize rescales before the
// operator has asked for a fit; once asked for, a fit follows the window's size.
TEST(PreviewWindowTest, OpensAtOneHundredPercent)
{
    const auto report = tarnvel::testing::textPages({ "一", "二", "三" });
    PreparedPreview document(report);
    PreviewWindow window(document);
    window.resize(500, 400);
    window.show();
    EXPECT_DOUBLE_EQ(window.zoom(), 1.0);
    window.resize(1200, 900);
    QCoreApplication::processEvents();
    EXPECT_DOUBLE_EQ(window.zoom(), 1.0);

    window.fit(PreviewWindow::Fit::Width);
    const double wide = window.zoom();
    window.resize(600, 900);
    QCoreApplication::processEvents();
    EXPECT_LT(window.zoom(), wide);
}

// Catches a print that ignores the pages chosen in the dialog, is not marked as printed, or an
// export that writes nothing.
TEST(PreviewWindowTest, PrintHonoursThePageRangeAndExportWritesEveryPage)
{
    const auto report = tarnvel::testing::textPages({ "一", "二", "三" });
    PreparedPreview document(report, QStringLiteral("测试"));
    PreviewWindow window(document);
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());

    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(dir.path() + QStringLiteral("/range.pdf"));
    printer.setPrintRange(QPrinter::PageRange);
    printer.setFromTo(2, 3);
    EXPECT_FALSE(window.printed());
    ASSERT_TRUE(window.printTo(printer).ok());
    EXPECT_TRUE(window.printed());
    EXPECT_EQ(pdfPageCount(dir.path() + QStringLiteral("/range.pdf")), 2);

    ASSERT_TRUE(window.exportPdf(dir.path() + QStringLiteral("/all.pdf")).ok());
    EXPECT_TRUE(QFile::exists(dir.path() + QStringLiteral("/all.pdf")));
    EXPECT_FALSE(window.exportPdf(dir.path() + QStringLiteral("/missing/folder/x.pdf")).ok());
}

// Catches a page setup that has no effect: after the operator chose A4 landscape there, the A5
// pages come out on that paper instead of on paper of their own size.
TEST(PreviewWindowTest, PageSetupPaperIsUsedForPrinting)
{
    const auto report = tarnvel::testing::textPages({ "一", "二", "三" });
    PreparedPreview document(report);
    PreviewWindow window(document);
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());

    struct Case {
        const char* name;
        bool printerPaper;
        const char* mediaBox; // points
    };
    const Case cases[] = {
        { "own size", false, "/MediaBox [0 0 420" },
        { "chosen paper", true, "/MediaBox [0 0 842" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        const QString path = dir.path() + QLatin1Char('/') + QString::fromUtf8(c.name) + QStringLiteral(".pdf");
        printer.setOutputFileName(path);
        printer.setPageSize(QPageSize(QPageSize::A4));
        printer.setPageOrientation(QPageLayout::Landscape);
        window.setPrinterPaper(c.printerPaper);
        ASSERT_TRUE(window.printTo(printer).ok());
        EXPECT_EQ(pdfPageCount(path), 3);
        EXPECT_TRUE(pdfBytes(path).contains(c.mediaBox)) << pdfBytes(path).left(2000).toStdString();
    }
}
