// What the window shows of printers and of jobs that did not print: the printer panel, the list
// of problems, the notifications, the log that stays where the operator reads, the design menu
// that says why it is off, and a second start that brings the window back.
#include "app/activitylog.h"
#include "app/printeralerts.h"
#include "app/printerpanel.h"
#include "app/problemlist.h"
#include "app/servicethread.h"
#include "app/startup.h"
#include "app/systemmenu.h"
#include "app/trayicon.h"
#include "core/print/spoolwatch.h"
#include "platform/singleinstance.h"
#include "windowharness.h"

#include <gtest/gtest.h>

#include <QMenu>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTest>
#include <QTextBlock>

using tarnvel::app::ActivityLog;
using tarnvel::app::PrinterAlerts;
using tarnvel::app::PrinterPanel;
using tarnvel::app::ProblemList;
using tarnvel::app::TFormtelvarif;
using tarnvel::print::PrinterIssue;
using tarnvel::testsupport::answerNextMessageBox;
using tarnvel::testsupport::RecordingSettingsStore;
using tarnvel::testsupport::WindowHarness;

namespace {

constexpr int issue(PrinterIssue i) { return static_cast<int>(i); }

} // namespace

// Catches a panel that shows a state other than the last one found, loses a printer, keeps
// growing, or shows before any printer was used.
TEST(PrinterPanelTest, EachPrinterWithTheStateItWasLastFoundIn)
{
    PrinterPanel panel;
    EXPECT_TRUE(panel.isHidden());
    panel.showPrinter(QStringLiteral("Office"), issue(PrinterIssue::None), 0, {});
    panel.showPrinter(QStringLiteral("192.168.1.9:9100"), issue(PrinterIssue::PaperOut), 2, {});
    EXPECT_FALSE(panel.isHidden());
    EXPECT_EQ(panel.rows(), (QStringList { QStringLiteral("192.168.1.9:9100 打印机缺纸 (2 张等待)"), QStringLiteral("Office 就绪") }));

    panel.showPrinter(QStringLiteral("Office"), issue(PrinterIssue::QueueStopped), 1, {});
    EXPECT_EQ(panel.rows().first(), QStringLiteral("Office 打印队列已停止 (1 张等待)"));
    EXPECT_EQ(panel.rows().size(), 2);

    for (int i = 0; i < PrinterPanel::MaxPrinters; ++i)
        panel.showPrinter(QStringLiteral("P%1").arg(i), issue(PrinterIssue::None), 0, {});
    EXPECT_EQ(panel.rows().size(), PrinterPanel::MaxPrinters);
    EXPECT_FALSE(panel.rows().join(QLatin1Char('\n')).contains(QStringLiteral("Office")));
}

// Catches a notification at every check that finds the same trouble again, none for a new
// cause or another printer, none when the trouble comes back after the printer was ready, and a
// sound that ignores "alert".
TEST(PrinterAlertsTest, OncePerPrinterAndCause)
{
    PrinterAlerts alerts;
    QSignalSpy told(&alerts, &PrinterAlerts::notify);
    const auto fail = [&](const char* printer, PrinterIssue why, const char* noteno = "PF1") {
        alerts.jobFailed(1, QString::fromLatin1(noteno), QString::fromLatin1(printer), issue(why), QStringLiteral("打印机缺纸"),
            QStringLiteral("请装纸后无需操作，单据会自动补打"));
    };
    struct Step {
        const char* name;
        std::function<void()> act;
        int notifications;
    };
    const Step steps[] = {
        { "paper out", [&] { fail("Office", PrinterIssue::PaperOut); }, 1 },
        { "the same at the next check", [&] { fail("Office", PrinterIssue::PaperOut); }, 1 },
        { "another job, same cause", [&] { fail("Office", PrinterIssue::PaperOut, "PF2"); }, 1 },
        { "the panel sees it still", [&] { alerts.printerChanged(QStringLiteral("Office"), issue(PrinterIssue::PaperOut), 2, {}, {}); }, 1 },
        { "a new cause", [&] { fail("Office", PrinterIssue::Offline); }, 2 },
        { "another printer", [&] { fail("Label", PrinterIssue::Offline); }, 3 },
        { "ready again", [&] { alerts.printerChanged(QStringLiteral("Office"), issue(PrinterIssue::None), 0, {}, {}); }, 3 },
        { "the cause comes back", [&] { fail("Office", PrinterIssue::Offline); }, 4 },
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        step.act();
        EXPECT_EQ(told.count(), step.notifications);
    }
    const QList<QVariant> last = told.last();
    EXPECT_TRUE(last.at(1).toString().contains(QStringLiteral("PF1")));
    EXPECT_TRUE(last.at(1).toString().contains(QStringLiteral("请装纸后无需操作，单据会自动补打")));
    EXPECT_FALSE(last.at(2).toBool());

    alerts.setSound(true);
    fail("Kitchen", PrinterIssue::PaperJam);
    EXPECT_TRUE(told.last().at(2).toBool());
}

// Catches a problem that scrolls away, one job shown twice, a row that stays after its job
// printed, and a clear button that leaves rows.
TEST(ProblemListTest, ARowPerJobUntilItPrintsOrIsCleared)
{
    ProblemList list;
    EXPECT_TRUE(list.isHidden());
    const QDateTime at(QDate(2027, 1, 4), QTime(9, 30, 5));
    list.addProblem(7, QStringLiteral("PF7"), QStringLiteral("Office"), QStringLiteral("打印机缺纸"),
        QStringLiteral("请装纸后无需操作，单据会自动补打"), at);
    list.addProblem(8, QStringLiteral("PF8"), {}, QStringLiteral("数据错误: 缺少字段 REMARK0"), QStringLiteral("请检查"), at);
    list.addProblem(7, QStringLiteral("PF7"), QStringLiteral("Office"), QStringLiteral("打印机未连接"), QStringLiteral("请检查"), at);
    ASSERT_EQ(list.rowCount(), 2);
    EXPECT_EQ(list.rowText(0), QStringLiteral("09:30:05 | PF7 | Office | 打印机未连接 | 请检查"));
    EXPECT_FALSE(list.isHidden());

    list.jobDone(7);
    ASSERT_EQ(list.rowCount(), 1);
    EXPECT_TRUE(list.rowText(0).contains(QStringLiteral("PF8")));

    list.findChild<QPushButton*>(QStringLiteral("problemClear"))->click();
    EXPECT_EQ(list.rowCount(), 0);
    EXPECT_TRUE(list.isHidden());
}

// Catches a log that jumps to its end while the operator reads further up, that shifts the lines
// read when the oldest go at the 100-line limit, and one that stops following once back at the end.
TEST(ActivityLogTest, StaysOnTheLinesReadWhileScrolledUp)
{
    ActivityLog log;
    log.resize(400, 200);
    log.show();
    const auto topLine = [&] { return log.cursorForPosition(QPoint(2, 2)).block().text(); };
    for (int i = 1; i <= 50; ++i)
        log.myShowAndSCROLL(QStringLiteral("line %1").arg(i));
    EXPECT_TRUE(log.followsEnd());

    log.verticalScrollBar()->setValue(10);
    const QString read = topLine();
    ASSERT_EQ(read, QStringLiteral("line 11"));
    for (int i = 51; i <= 60; ++i)
        log.myShowAndSCROLL(QStringLiteral("line %1").arg(i));
    log.myShowAndSCROLL(QStringLiteral(" ok"), QStringLiteral("+"));
    EXPECT_EQ(topLine(), read);
    EXPECT_FALSE(log.followsEnd());

    // Past the limit the oldest lines go; the view keeps the line it showed.
    for (int i = 61; i <= 105; ++i)
        log.myShowAndSCROLL(QStringLiteral("line %1").arg(i));
    EXPECT_EQ(log.lineCount(), ActivityLog::MaxLines);
    EXPECT_EQ(log.lines().first(), QStringLiteral("line 6"));
    EXPECT_EQ(topLine(), read);

    log.verticalScrollBar()->setValue(log.verticalScrollBar()->maximum());
    log.myShowAndSCROLL(QStringLiteral("line 106"));
    EXPECT_TRUE(log.followsEnd());
    EXPECT_EQ(log.lines().last(), QStringLiteral("line 106"));
}

// Catches the service's reports not reaching the window: the panel, the list of problems, the
// notification, and the row that goes once its job printed.
TEST(PrinterStateWindowTest, TheServiceReportsReachThePanelTheListAndTheTray)
{
    WindowHarness h(std::make_shared<RecordingSettingsStore>());
    TFormtelvarif& w = *h.window;
    w.show();
    tarnvel::app::StationSignals* station = w.service()->events();
    QSignalSpy told(w.printerAlerts(), &PrinterAlerts::notify);

    emit station->printerChanged(QStringLiteral("Office"), issue(PrinterIssue::PaperOut), 1, QStringLiteral("PF7"), {});
    emit station->jobFailed(7, QStringLiteral("PF7"), QStringLiteral("Office"), issue(PrinterIssue::PaperOut),
        QStringLiteral("打印机缺纸"), QStringLiteral("请装纸后无需操作，单据会自动补打"));
    EXPECT_EQ(w.printerPanel()->rows(), QStringList { QStringLiteral("Office 打印机缺纸 (1 张等待)") });
    ASSERT_EQ(w.problemList()->rowCount(), 1);
    EXPECT_TRUE(w.problemList()->rowText(0).contains(QStringLiteral("PF7 | Office | 打印机缺纸")));
    EXPECT_EQ(told.count(), 1);

    emit station->jobDone(7);
    emit station->printerChanged(QStringLiteral("Office"), issue(PrinterIssue::None), 0, QStringLiteral("PF7"), {});
    EXPECT_EQ(w.problemList()->rowCount(), 0);
    EXPECT_EQ(w.printerPanel()->rows(), QStringList { QStringLiteral("Office 就绪") });
}

// Catches a disabled "打印设计" that does not say why, and a hint left standing after the stop.
TEST(PrinterStateWindowTest, TheDesignMenuSaysWhyItIsOffWhileTheServiceRuns)
{
    WindowHarness h(std::make_shared<RecordingSettingsStore>());
    TFormtelvarif& w = *h.window;
    w.show();
    tarnvel::api::LoginViewState running;
    running.running = true;
    running.choicesFrozen = true;
    running.buttonCaption = "停止";
    emit w.service()->events()->viewChanged(running);
    QAction* design = w.systemMenu()->designMenu->menuAction();
    EXPECT_FALSE(design->isEnabled());
    EXPECT_EQ(design->toolTip(), TFormtelvarif::DesignWhileRunningHint);
    EXPECT_EQ(w.statusBar()->currentMessage(), TFormtelvarif::DesignWhileRunningHint);

    emit w.service()->events()->viewChanged(tarnvel::api::LoginViewState {});
    EXPECT_TRUE(design->isEnabled());
    EXPECT_TRUE(w.statusBar()->currentMessage().isEmpty());
}

// Catches a second start that leaves the running window put away: after " 已启动！" the running
// instance restores its window.
TEST(PrinterStateWindowTest, ASecondStartBringsTheRunningWindowBack)
{
    QTemporaryDir locks;
    ASSERT_TRUE(locks.isValid());
    tarnvel::platform::SingleInstance first(QStringLiteral("telvarix"), locks.path());
    ASSERT_TRUE(tarnvel::app::claimSingleInstance(first, QStringLiteral("telvarix")));
    WindowHarness h(std::make_shared<RecordingSettingsStore>());
    TFormtelvarif& w = *h.window;
    tarnvel::app::showOnSecondStart(first, w);
    w.show();
    w.hide(); // put away, as the close box does
    ASSERT_FALSE(w.isVisible());

    tarnvel::platform::SingleInstance second(QStringLiteral("telvarix"), locks.path());
    QString text;
    answerNextMessageBox(QMessageBox::Ok, nullptr, &text);
    EXPECT_FALSE(tarnvel::app::claimSingleInstance(second, QStringLiteral("telvarix")));
    EXPECT_EQ(text, QStringLiteral("telvarix 已启动！"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return w.isVisible() && !w.isMinimized(); }, 5000));
    EXPECT_FALSE(QFile::exists(second.showRequestPath()));
}

// Catches a time written into the log's lines (they stay as they were), a line whose time moves
// when something is appended to it, and times that slide against their lines when the oldest go.
TEST(ActivityLogTest, EachLinesTimeInAColumnOfItsOwn)
{
    ActivityLog log;
    int second = 0;
    log.setClock([&] { return QTime(8, 0, 0).addSecs(second++); });
    for (int i = 0; i < 101; ++i)
        log.myShowAndSCROLL(QStringLiteral("line %1").arg(i));
    log.myShowAndSCROLL(QStringLiteral(" ok"), QStringLiteral("+"));
    ASSERT_EQ(log.lineCount(), ActivityLog::MaxLines);
    EXPECT_EQ(log.lines().first(), QStringLiteral("line 1"));
    EXPECT_EQ(log.timeOf(0), QStringLiteral("08:00:01"));
    EXPECT_EQ(log.lines().last(), QStringLiteral("line 100 ok"));
    EXPECT_EQ(log.timeOf(ActivityLog::MaxLines - 1), QStringLiteral("08:01:40"));
    EXPECT_TRUE(log.timeOf(ActivityLog::MaxLines).isEmpty());
    EXPECT_TRUE(log.findChild<QWidget*>(QStringLiteral("Memo1Times"))->isVisibleTo(&log));
    log.clearLog();
    EXPECT_TRUE(log.timeOf(0).isEmpty());
}
