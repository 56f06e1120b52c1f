#include "app/activitylog.h"
#include "app/historydialog.h"
#include "app/loginbar.h"
#include "app/previewbridge.h"
#include "app/servicethread.h"
#include "app/systemmenu.h"
#include "designer/previewwindow.h"
#include "engine/model/reportfile.h"
#include "sandboxwindow.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QPushButton>
#include <QTableView>
#include <QTimer>
#include <QPointer>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <optional>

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

// A station that connected before, with "预览" on, a check every second and a delivery-note template.
void previewingStation(const QString& runPath, tarnvel::testsupport::SandboxFixture& cloud)
{
    tarnvel::testsupport::writeEarlierLogin(runPath, keyFileIn(runPath), cloud, { .autolink = true, .preview = true, .refresh = 1 });
    writeDeliveryTemplate(runPath);
}

} // namespace

// Catches a preview that does not show the document, or a job that is left in the queue (and
// printed again later) because the operator closed the preview without printing.
TEST(PreviewTest, PreviewClosedWithoutPrintingStillAcknowledges)
{
    SandboxWindow s(previewingStation);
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
    QObject::connect(w.previewBridge(), &tarnvel::app::PreviewBridge::opened, [&](tarnvel::designer::PreviewWindow* preview) {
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

namespace {

// A running window with "预览" on and two delivery notes queued. While the first preview is open
// (inside its own event loop), `whileOpen` runs; the preview stays open until it closes it.
struct HeldPreview {
    explicit HeldPreview(std::function<void(tarnvel::designer::PreviewWindow*)> whileOpen)
        : s(previewingStation)
    {
        first = s.cloud.enqueue({ .progid = 1302 });
        second = s.cloud.enqueue({ .progid = 1302 });
        QObject::connect(s.window().previewBridge(), &tarnvel::app::PreviewBridge::opened,
            [this, whileOpen](tarnvel::designer::PreviewWindow* preview) {
                ++previews;
                QPointer<tarnvel::designer::PreviewWindow> held(preview);
                QTimer::singleShot(0, preview, [held, whileOpen] {
                    if (held)
                        whileOpen(held);
                });
            });
        s.window().show();
    }

    std::vector<std::int64_t> acknowledged() const
    {
        std::vector<std::int64_t> ids;
        for (const auto& entry : s.cloud.journal("overbackprint"))
            ids.push_back(nlohmann::json::parse(entry.payload).value("id", std::int64_t { 0 }));
        return ids;
    }

    SandboxWindow s;
    tarnvel::Result<tarnvel::sandbox::QueuedJob> first = tarnvel::makeError({}, "");
    tarnvel::Result<tarnvel::sandbox::QueuedJob> second = tarnvel::makeError({}, "");
    int previews = 0;
};

// Runs `then` after `ms` milliseconds, still inside the preview's event loop.
void later(QObject* context, int ms, std::function<void()> then)
{
    QTimer::singleShot(ms, context, std::move(then));
}

} // namespace

// Catches a stop that abandons the job in hand (it would be printed twice) or that lets the check
// go on to the next job.
TEST(PreviewTest, StopDuringACheckFinishesTheJobInHandOnly)
{
    bool stoppedWhileOpen = false;
    std::size_t acknowledgedWhileOpen = 99;
    HeldPreview* self = nullptr;
    HeldPreview h([&](tarnvel::designer::PreviewWindow* preview) {
        self->s.click(); // "停止" while the preview is open
        later(preview, 300, [&, preview] {
            acknowledgedWhileOpen = self->acknowledged().size();
            stoppedWhileOpen = true;
            preview->reject();
        });
    });
    self = &h;
    ASSERT_TRUE(h.s.cloud.ok()) << h.s.cloud.error();
    ASSERT_TRUE(h.first.ok() && h.second.ok());

    ASSERT_TRUE(QTest::qWaitFor([&] { return stoppedWhileOpen; }, 20000)) << h.s.window().log()->toPlainText().toStdString();
    EXPECT_EQ(acknowledgedWhileOpen, 0u);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !h.s.window().loginState().running; }, 15000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !h.acknowledged().empty(); }, 5000));
    // For longer than the check interval no further check may start.
    const std::size_t checks = h.s.cloud.journal("backprintlist").size();
    EXPECT_FALSE(QTest::qWaitFor([&] { return h.s.cloud.journal("backprintlist").size() > checks; }, 1500))
        << "a check started after the stop";
    EXPECT_EQ(h.previews, 1);
    EXPECT_EQ(h.acknowledged(), std::vector<std::int64_t> { h.first->id });
    ASSERT_EQ(h.s.cloud.queue().size(), 1u);
    EXPECT_EQ(h.s.cloud.queue()[0].id, h.second->id);
    EXPECT_FALSE(h.s.window().timer1().isActive());
}

// Catches an exit that ends the program before the job in hand is acknowledged (the job would
// be printed again at the next start) or that starts the next job.
TEST(PreviewTest, ExitWaitsForTheJobInHand)
{
    bool endedWhileOpen = true;
    bool released = false;
    HeldPreview* self = nullptr;
    std::unique_ptr<QSignalSpy> ended;
    HeldPreview h([&](tarnvel::designer::PreviewWindow* preview) {
        self->s.window().closeProgram(); // as after the answer Yes
        later(preview, 300, [&, preview] {
            endedWhileOpen = !ended->isEmpty();
            released = true;
            preview->reject();
        });
    });
    self = &h;
    ended = std::make_unique<QSignalSpy>(&h.s.window(), &tarnvel::app::TFormtelvarif::programEnded);
    ASSERT_TRUE(h.s.cloud.ok()) << h.s.cloud.error();
    ASSERT_TRUE(h.first.ok() && h.second.ok());

    ASSERT_TRUE(QTest::qWaitFor([&] { return released; }, 20000)) << h.s.window().log()->toPlainText().toStdString();
    EXPECT_FALSE(endedWhileOpen);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !ended->isEmpty(); }, 15000));
    EXPECT_EQ(h.acknowledged(), std::vector<std::int64_t> { h.first->id });
    EXPECT_EQ(h.previews, 1);
    EXPECT_EQ(h.s.cloud.queue().size(), 1u);
}

// Catches the deadlock behind a pause taken in a queued signal's slot while the check in hand
// waited for its preview: the wait's event pump must answer a call posted to this thread before
// the slot began (the glib event loop's processEvents() alone does not, there). Both events are
// queued before the loop runs, as on a loaded machine.
TEST(PreviewTest, TheWaitOfAPauseAnswersCallsPostedBeforeTheSlotThatWaits)
{
    QObject bridge;
    bool answered = false;
    std::optional<bool> answeredWhileWaiting;
    QMetaObject::invokeMethod(
        &bridge, [&] {
            for (int i = 0; i < 50 && !answered; ++i)
                tarnvel::app::keepEventsGoing();
            answeredWhileWaiting = answered;
        },
        Qt::QueuedConnection);
    QMetaObject::invokeMethod(&bridge, [&] { answered = true; }, Qt::QueuedConnection);
    ASSERT_TRUE(QTest::qWaitFor([&] { return answeredWhileWaiting.has_value(); }, 5000));
    EXPECT_TRUE(*answeredWhileWaiting) << "the wait would never have ended";
}

// Catches a pause of the queue that deadlocks while the check in hand waits for its preview (the
// pause is asked for on the thread that shows it), one that returns before that check has ended,
// a check that starts while the queue is paused, and a queue that does not run on after the release.
TEST(PreviewTest, PausingTheQueueWhileAPreviewIsDueFinishesThatCheckFirst)
{
    SandboxWindow s(previewingStation);
    ASSERT_TRUE(s.cloud.ok()) << s.cloud.error();
    ASSERT_TRUE(s.cloud.enqueue({ .progid = 1302 }).ok());
    auto& w = s.window();
    const auto acknowledged = [&] { return s.cloud.journal("overbackprint").size(); };
    int previews = 0;
    QObject::connect(w.previewBridge(), &tarnvel::app::PreviewBridge::opened, [&](tarnvel::designer::PreviewWindow* preview) {
        ++previews;
        QMetaObject::invokeMethod(preview, &QDialog::reject, Qt::QueuedConnection);
    });
    std::optional<tarnvel::app::QueuePause> pause;
    std::size_t acknowledgedWhenPaused = 99;
    QObject::connect(w.service()->events(), &tarnvel::app::StationSignals::logLine, &w, [&](const QString& mess) {
        // The job's line has come: its check is in hand and its preview is due on this thread.
        if (pause || !mess.startsWith(QStringLiteral("正在打印 ")))
            return;
        pause = w.service()->pauseQueue();
        acknowledgedWhenPaused = acknowledged();
    });
    w.show();

    ASSERT_TRUE(QTest::qWaitFor([&] { return pause.has_value(); }, 20000)) << w.log()->toPlainText().toStdString();
    EXPECT_EQ(acknowledgedWhenPaused, 1u);
    EXPECT_EQ(previews, 1);
    EXPECT_FALSE(w.service()->queueRunning());
    ASSERT_TRUE(s.cloud.enqueue({ .progid = 1302 }).ok());
    // For more than two check intervals no check may start.
    const std::size_t checks = s.cloud.journal("backprintlist").size();
    EXPECT_FALSE(QTest::qWaitFor([&] { return s.cloud.journal("backprintlist").size() > checks; }, 2500))
        << "a check ran while the queue was paused";
    EXPECT_EQ(previews, 1) << "a check ran while the queue was paused";
    EXPECT_FALSE(w.timer1().isActive());

    pause->release();
    EXPECT_TRUE(w.service()->queueRunning());
    ASSERT_TRUE(QTest::qWaitFor([&] { return acknowledged() == 2; }, 15000)) << w.log()->toPlainText().toStdString();
    EXPECT_EQ(previews, 2);
    EXPECT_TRUE(s.cloud.queue().empty());
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.timer1().isActive(); }, 5000));
}

// Catches a dialog that lists nothing after a printout, a reprint that tells the cloud (a
// second acknowledgement), one that is not logged or not recorded, and a PDF export of the
// reprint that differs from the document.
TEST(PreviewTest, TheHistoryDialogReprintsWithoutASecondAcknowledgement)
{
    SandboxWindow s(previewingStation);
    ASSERT_TRUE(s.cloud.ok()) << s.cloud.error();
    const auto job = s.cloud.enqueue({ .progid = 1302 });
    ASSERT_TRUE(job.ok()) << job.error().text();
    auto& w = s.window();
    int previews = 0;
    bool reprintPreviewFound = false;
    QObject::connect(w.previewBridge(), &tarnvel::app::PreviewBridge::opened, [&](tarnvel::designer::PreviewWindow* preview) {
        if (++previews == 2)
            reprintPreviewFound = preview->findNext(QString::fromStdString(job->noteno));
        QMetaObject::invokeMethod(preview, &QDialog::reject, Qt::QueuedConnection);
    });
    w.show();
    // The job's line is whole before the reprints write theirs.
    ASSERT_TRUE(QTest::qWaitFor([&] {
        const QStringList lines = w.log()->lines();
        return std::any_of(lines.begin(), lines.end(), [&](const QString& l) {
            return l.startsWith(QStringLiteral("正在打印 ") + QString::fromStdString(job->noteno)) && l.endsWith(QStringLiteral("ok"));
        });
    }, 15000)) << w.log()->toPlainText().toStdString();
    s.click(); // "停止": nothing else prints while the dialog is open

    QTemporaryDir out;
    const QString pdf = out.path() + QStringLiteral("/reprint.pdf");
    bool ran = false;
    QTimer::singleShot(0, &w, [&] {
        auto* dialog = w.findChild<tarnvel::app::HistoryDialog*>();
        ASSERT_NE(dialog, nullptr);
        ran = true;
        ASSERT_EQ(dialog->model->rowCount(), 1);
        EXPECT_EQ(dialog->model->entry(0)->noteno, job->noteno);
        EXPECT_EQ(dialog->model->entry(0)->result, tarnvel::print::HistoryResult::Acknowledged);
        dialog->table->selectRow(0);
        EXPECT_TRUE(dialog->pdfButton->isEnabled());
        dialog->askPdfFile = [&] { return pdf; };
        dialog->pdfButton->click();
        // The reprint is the newest row now, and has no tables of its own.
        ASSERT_EQ(dialog->model->rowCount(), 2);
        EXPECT_EQ(dialog->model->entry(0)->result, tarnvel::print::HistoryResult::Reprinted);
        dialog->table->selectRow(0);
        EXPECT_FALSE(dialog->previewButton->isEnabled());
        dialog->table->selectRow(1);
        dialog->previewButton->click();
        EXPECT_EQ(dialog->model->rowCount(), 3) << "each reprint is a row of its own";
        dialog->reject();
    });
    w.systemMenu()->muHistory->trigger();
    ASSERT_TRUE(ran);

    EXPECT_TRUE(QFile::exists(pdf));
    EXPECT_TRUE(reprintPreviewFound);
    const QStringList lines = w.log()->lines();
    const QString reprinted = QStringLiteral(" 重打 ") + QString::fromStdString(job->noteno) + QStringLiteral(" ... ok");
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(), [&](const QString& l) { return l.endsWith(reprinted); }), 2)
        << w.log()->toPlainText().toStdString();
    EXPECT_FALSE(QTest::qWaitFor([&] { return s.cloud.journal("overbackprint").size() > 1; }, 300))
        << "a reprint was acknowledged";
    EXPECT_EQ(s.cloud.journal("overbackprint").size(), 1u) << "a reprint was acknowledged";
}

// Catches a document number from the cloud shown raw in the window: a line feed in it forging
// a log line of its own ("正在打印 FAKE-LINE ... ok"), or control characters in the history
// dialog's rows.
TEST(PreviewTest, CloudTextIsShownWithItsControlCharactersEscaped)
{
    SandboxWindow s([](const QString& runPath, tarnvel::testsupport::SandboxFixture& cloud) {
        previewingStation(runPath, cloud);
        QFile::copy(runPath + QStringLiteral("prt_1302.fr5"), runPath + QStringLiteral("prt_1402.fr5"));
    });
    ASSERT_TRUE(s.cloud.ok()) << s.cloud.error();
    const std::string hostile = "DC1\n正在打印 FAKE-LINE ... ok\x1b[2J\x07";
    const QString shown = QStringLiteral("DC1\\n正在打印 FAKE-LINE ... ok\\x1b[2J\\x07");
    const auto documents = s.cloud.documents(1402);
    ASSERT_FALSE(documents.empty());
    ASSERT_TRUE(s.cloud.enqueue({ .progid = 1402, .noteno = hostile, .noteid = documents.front().noteid }).ok());
    auto& w = s.window();
    QObject::connect(w.previewBridge(), &tarnvel::app::PreviewBridge::opened, [](tarnvel::designer::PreviewWindow* preview) {
        QMetaObject::invokeMethod(preview, &QDialog::reject, Qt::QueuedConnection);
    });
    w.show();
    const QString jobLine = QStringLiteral("正在打印 ") + shown + QStringLiteral(" ... ok");
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.log()->lines().contains(jobLine); }, 15000))
        << w.log()->toPlainText().toStdString();
    s.click();
    for (const QString& line : w.log()->lines())
        EXPECT_FALSE(line.startsWith(QStringLiteral("正在打印 FAKE-LINE"))) << line.toStdString();

    bool ran = false;
    QTimer::singleShot(0, &w, [&] {
        auto* dialog = w.findChild<tarnvel::app::HistoryDialog*>();
        ASSERT_NE(dialog, nullptr);
        ran = true;
        ASSERT_EQ(dialog->model->rowCount(), 1);
        EXPECT_EQ(dialog->model->data(dialog->model->index(0, 1), Qt::DisplayRole).toString(), shown);
        EXPECT_EQ(dialog->model->entry(0)->noteno, hostile) << "the row itself keeps the number as it is";
        dialog->reject();
    });
    w.systemMenu()->muHistory->trigger();
    EXPECT_TRUE(ran);
}
