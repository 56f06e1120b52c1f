#include "app/activitylog.h"
#include "app/exitconfirmation.h"
#include "app/historydialog.h"
#include "app/loginbar.h"
#include "app/optionsbar.h"
#include "app/servicethread.h"
#include "app/startup.h"
#include "app/systemmenu.h"
#include "app/trayicon.h"
#include "app/upgradedialog.h"
#include "platform/autostartentry.h"
#include "platform/singleinstance.h"
#include "windowharness.h"

#include <gtest/gtest.h>
#include "tests/support/notonwindows.h"

#include <QCheckBox>
#include <QPushButton>
#include <QFile>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>

#include <cstring>

#ifndef _WIN32
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#endif

using tarnvel::app::TFormtelvarif;
using tarnvel::testsupport::answerNextMessageBox;
using tarnvel::testsupport::RecordingSettingsStore;
using tarnvel::testsupport::WindowHarness;

// Catches a close box that ends the program (and the service) instead of putting the window away.
TEST(WindowShellTest, CloseBoxOnlyPutsTheWindowAway)
{
    auto store = std::make_shared<RecordingSettingsStore>();
    WindowHarness h(store);
    TFormtelvarif& w = *h.window;
    QSignalSpy ended(&w, &TFormtelvarif::programEnded);
    w.show();
    EXPECT_FALSE(w.close());
    EXPECT_TRUE(!w.isVisible() || w.isMinimized());
    EXPECT_TRUE(ended.isEmpty());
    EXPECT_TRUE(store->closeWrites.empty());
    EXPECT_FALSE(h.window->service()->isFinished());

    w.tray()->muShow->trigger();
    EXPECT_TRUE(w.isVisible());
    EXPECT_FALSE(w.isMinimized());
}

// Catches wrong texts of the exit question, Yes as the default, and an answer No that still ends
// the program; Yes saves the window's settings and ends the service thread.
TEST(WindowShellTest, ExitAsksFirstAndOnlyYesEnds)
{
    auto store = std::make_shared<RecordingSettingsStore>();
    WindowHarness h(store);
    TFormtelvarif& w = *h.window;
    QSignalSpy ended(&w, &TFormtelvarif::programEnded);
    w.show();
    w.optionsBar()->RzCheckBoxPreview->setChecked(true);
    w.optionsBar()->RzSpinner1->setValue(17);

    QString title;
    QString text;
    QMessageBox::StandardButton defaultButton = QMessageBox::NoButton;
    answerNextMessageBox(QMessageBox::No, &title, &text, &defaultButton);
    w.systemMenu()->N4->trigger();
    EXPECT_EQ(title, QStringLiteral("Selvrin科技"));
    EXPECT_EQ(text, QStringLiteral("是否确定退出\"Tarnvel打印服务 Ver 5.0.0.41\"？"));
    EXPECT_EQ(defaultButton, QMessageBox::No);
    EXPECT_TRUE(w.isVisible());
    EXPECT_TRUE(store->closeWrites.empty());

    // The tray's "退出" asks the same question.
    answerNextMessageBox(QMessageBox::Yes);
    w.tray()->muCLose->trigger();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !ended.isEmpty(); }, 5000));
    ASSERT_EQ(store->closeWrites.size(), 1u);
    EXPECT_TRUE(store->closeWrites[0].preview);
    EXPECT_EQ(store->closeWrites[0].refresh, 17);
    EXPECT_FALSE(store->closeWrites[0].autolink);
    EXPECT_TRUE(w.service()->isFinished());
}

// Catches a hint that keeps "双击打开" after the first showing, or that shows the test-server mark.
TEST(WindowShellTest, TrayHintTakesTheCaptionWithoutTheTestMark)
{
    WindowHarness h(tarnvel::testsupport::recordingStore([](auto& s) { s.test = 1; }));
    TFormtelvarif& w = *h.window;
    w.show();
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Tarnvel打印服务 Ver 5.0.0.41(测试)"));
    EXPECT_EQ(w.tray()->hint(), QStringLiteral("Tarnvel打印服务 Ver 5.0.0.41"));
    w.systemMenu()->N1->trigger();
    EXPECT_TRUE(!w.isVisible() || w.isMinimized());
}

// Catches an autostart box that does not write the quoted path, logs the wrong line, writes "kjqd"
// after a failure, or touches the entry when the settings restore the box.
TEST(WindowShellTest, AutostartBoxWritesTheEntryLogsAndRemembers)
{
    TARNVEL_NOT_ON_WINDOWS("reads the Linux desktop-file entry back");
    auto store = tarnvel::testsupport::recordingStore([](auto& s) { s.kjqd = true; });
    WindowHarness h(store);
    TFormtelvarif& w = *h.window;
    w.show();
    QCheckBox* box = w.loginBar()->CheckBox1;
    EXPECT_TRUE(box->isChecked());
    EXPECT_FALSE(h.setup.autostart->exists()); // restored, not written
    EXPECT_TRUE(store->kjqdWrites.empty());

    const QRegularExpression stamp(QStringLiteral("^\\d{4}-\\d{2}-\\d{2} \\d{2}:\\d{2}:\\d{2}"));
    QTest::mouseClick(box, Qt::LeftButton); // off
    EXPECT_FALSE(box->isChecked());
    EXPECT_TRUE(w.log()->lines().last().endsWith(QStringLiteral("-取消开机启动成功!")));
    EXPECT_TRUE(stamp.match(w.log()->lines().last()).hasMatch());

    QTest::mouseClick(box, Qt::LeftButton); // on
    EXPECT_TRUE(w.log()->lines().last().endsWith(QStringLiteral("-设置开机启动成功!")));
    QFile entry(h.setup.autostart->location());
    ASSERT_TRUE(entry.open(QIODevice::ReadOnly));
    EXPECT_TRUE(entry.readAll().contains(QByteArray("\nExec=\"") + (h.runPath + QStringLiteral("telvarix")).toUtf8() + "\"\n"));
    EXPECT_EQ(store->kjqdWrites, (std::vector<bool> { false, true }));

    // The folder cannot be written: the error line, the box as the operator left it, no "kjqd".
    ASSERT_TRUE(QFile::remove(h.setup.autostart->location()));
    ASSERT_TRUE(QDir(h.autostartFolder).removeRecursively());
    QFile blocker(h.autostartFolder);
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    QTest::mouseClick(box, Qt::LeftButton); // off: nothing to remove, still fine
    QTest::mouseClick(box, Qt::LeftButton); // on: fails
    EXPECT_TRUE(box->isChecked());
    EXPECT_TRUE(w.log()->lines().last().contains(QStringLiteral("-读写注册表出错!")));
    EXPECT_EQ(store->kjqdWrites, (std::vector<bool> { false, true, false }));
}

// Catches a second start that is let in or that does not tell the operator.
TEST(WindowShellTest, SecondInstanceIsRefusedWithTheTitle)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString title = tarnvel::app::applicationTitle(QStringLiteral("/opt/x/Telvarix.EXE"));
    EXPECT_EQ(title, QStringLiteral("Telvarix"));
    EXPECT_EQ(tarnvel::app::applicationTitle(QStringLiteral("/opt/x/telvarix")), QStringLiteral("telvarix"));

    tarnvel::platform::SingleInstance first(QStringLiteral("telvarix"), dir.path());
    ASSERT_TRUE(tarnvel::app::claimSingleInstance(first, QStringLiteral("telvarix")));

    tarnvel::platform::SingleInstance second(QStringLiteral("telvarix"), dir.path());
    QString boxTitle;
    QString text;
    answerNextMessageBox(QMessageBox::Ok, &boxTitle, &text);
    EXPECT_FALSE(tarnvel::app::claimSingleInstance(second, QStringLiteral("telvarix")));
    EXPECT_EQ(boxTitle, QStringLiteral("提示"));
    EXPECT_EQ(text, QStringLiteral("telvarix 已启动！"));
    EXPECT_TRUE(first.held());
}

// Catches a start-up sequence that ends before an automatic connection succeeded (the station
// would stay offline after a failed first try) or that keeps running after one succeeded.
TEST(WindowShellTest, StartUpRepeatsOnShowingsWhileTheAutomaticConnectionFails)
{
    // No deployment file: every login attempt fails for want of a server.
    auto store = tarnvel::testsupport::recordingStore([](auto& s) {
        s.epno = "001";
        s.accname = "DEMO";
        s.password = "HASH";
        s.linkok = 1;
        s.autolink = true;
    });
    WindowHarness h(store);
    TFormtelvarif& w = *h.window;
    w.show();
    EXPECT_TRUE(w.pFirstbj());
    EXPECT_TRUE(w.timer2().isActive());
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.log()->toPlainText().contains(QStringLiteral("网络连接失败，请检查！")); }, 10000))
        << w.log()->toPlainText().toStdString();
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.loginBar()->BitBtnLogin->isEnabled(); }, 5000));
    EXPECT_TRUE(w.pFirstbj());
    EXPECT_TRUE(w.isVisible());

    w.hide();
    w.show();
    EXPECT_EQ(store->loads, 2);
    EXPECT_TRUE(w.timer2().isActive());
}

#ifndef _WIN32
// Catches the warning about a print journal that cannot be read getting lost: the service reads
// the journal as it starts, and its line must reach the window's log.
TEST(WindowShellTest, AnUnreadablePrintJournalIsToldInTheLog)
{
    int journalSocket = -1;
    WindowHarness h(std::make_shared<RecordingSettingsStore>(), [&](const QString& runPath) {
        // A socket in the journal's place cannot be opened as a file, not even by root.
        journalSocket = ::socket(AF_UNIX, SOCK_STREAM, 0);
        ASSERT_GE(journalSocket, 0);
        sockaddr_un address {};
        address.sun_family = AF_UNIX;
        const QByteArray path = QFile::encodeName(runPath + QStringLiteral("telvarix.journal"));
        ASSERT_LT(static_cast<std::size_t>(path.size()), sizeof address.sun_path);
        std::memcpy(address.sun_path, path.constData(), static_cast<std::size_t>(path.size()));
        ASSERT_EQ(::bind(journalSocket, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    });
    TFormtelvarif& w = *h.window;
    w.show();
    EXPECT_TRUE(QTest::qWaitFor([&] { return w.log()->toPlainText().contains(QStringLiteral("打印记录无法读取: ")); }, 5000))
        << w.log()->toPlainText().toStdString();
    ::close(journalSocket);
}
#endif

// Catches a dialog of the window that opens taller or wider than a 1366 × 768 screen (its task
// bar and title bar taken off), so that its buttons would be off the screen.
TEST(WindowShellTest, TheWindowsDialogsFitA1366By768Screen)
{
    QTemporaryDir folder;
    tarnvel::app::HistoryDialog history(folder.path(), [](const QString&, const QString&) {}, nullptr);
    tarnvel::app::UpgradeDialog upgrade;
    for (QWidget* dialog : std::initializer_list<QWidget*> { &history, &upgrade }) {
        dialog->show();
        QApplication::processEvents();
        for (const QSize size : { dialog->size(), dialog->minimumSizeHint() }) {
            EXPECT_LE(size.width(), 1366) << dialog->metaObject()->className();
            EXPECT_LE(size.height(), 768 - 40 - 32) << dialog->metaObject()->className();
        }
        dialog->close();
    }
}
