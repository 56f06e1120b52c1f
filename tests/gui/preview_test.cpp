#include "app/activitylog.h"
#include "app/loginbar.h"
#include "app/previewbridge.h"
#include "app/previewwindow.h"
#include "engine/reportfile.h"
#include "sandboxwindow.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

using tarnvel::testsupport::SandboxWindow;

namespace {

// A delivery-note template: the number in the header band, one line per detail record.
void writeDeliveryTemplate(const QString& runPath)
{
    tarnvel::engine::Report report;
    tarnvel::engine::Band header;
    header.name = "表头";
    header.kind = tarnvel::engine::BandKind::ReportTitle;
    header.height = 15;
    tarnvel::engine::ReportObject number;
    number.name = "单据号";
    number.width = 120;
    number.height = 8;
    number.text = "批发出库单 [A.\"单据号\"]";
    header.objects.push_back(number);
    tarnvel::engine::Band lines;
    lines.name = "明细";
    lines.dataset = "B";
    lines.height = 6;
    tarnvel::engine::ReportObject line;
    line.name = "行号";
    line.width = 40;
    line.height = 5;
    line.text = "[B.\"货号\"]";
    lines.objects.push_back(line);
    report.bands = { header, lines };
    const auto saved = tarnvel::engine::saveReportFile(report, (runPath + QStringLiteral("prt_1302.fr5")).toStdString());
    ASSERT_TRUE(saved.ok()) << saved.error().text();
}

QString keyFileIn(const QString& runPath)
{
    return runPath + QStringLiteral("key/telvarix.key");
}

} // namespace

// Catches a preview that does not show the document, or a job that is left in the queue (and
// printed again later) because the operator closed the preview without printing.
TEST(PreviewTest, PreviewClosedWithoutPrintingStillAcknowledges)
{
    SandboxWindow s([](const QString& runPath, tarnvel::testsupport::SandboxFixture& cloud) {
        tarnvel::testsupport::writeEarlierLogin(runPath, keyFileIn(runPath), cloud,
            { .autolink = true, .preview = true, .refresh = 1 });
        writeDeliveryTemplate(runPath);
    });
    ASSERT_TRUE(s.cloud.ok()) << s.cloud.error();
    const auto job = s.cloud.enqueue({ .progid = 1302 });
    ASSERT_TRUE(job.ok()) << job.error().text();

    auto& w = s.window();
    struct Seen {
        int pages = 0;
        bool found = false;
        QString pdfText;
    } seen;
    QTemporaryDir out;
    QObject::connect(w.previewBridge(), &tarnvel::app::PreviewBridge::opened, [&](tarnvel::app::PreviewWindow* preview) {
        EXPECT_TRUE(preview->isModal());
        seen.pages = preview->pageCount();
        seen.found = preview->findNext(QString::fromStdString(job->noteno));
        const QString pdf = out.path() + QStringLiteral("/note.pdf");
        EXPECT_TRUE(preview->exportPdf(pdf).ok());
        seen.pdfText = QFile::exists(pdf) ? pdf : QString();
        // Closed without printing.
        QMetaObject::invokeMethod(preview, &QDialog::reject, Qt::QueuedConnection);
    });
    w.show();

    ASSERT_TRUE(QTest::qWaitFor([&] { return !s.cloud.journal("overbackprint").empty(); }, 15000))
        << w.log()->toPlainText().toStdString();
    EXPECT_GE(seen.pages, 1);
    EXPECT_TRUE(seen.found);
    EXPECT_FALSE(seen.pdfText.isEmpty());
    EXPECT_TRUE(s.cloud.queue().empty());
    ASSERT_TRUE(QTest::qWaitFor([&] {
        const QStringList lines = w.log()->lines();
        return std::any_of(lines.begin(), lines.end(), [&](const QString& l) {
            return l.startsWith(QStringLiteral("正在打印 ") + QString::fromStdString(job->noteno)) && l.endsWith(QStringLiteral("ok"));
        });
    }, 5000)) << w.log()->toPlainText().toStdString();
}
