/*
 * Drives the main window's online upgrade against a local upgrade host and checks what the
 * operator sees and what happens to the program on disk. A test publishes a version on the rig,
 * has stationFor lay out a program folder pointing at that rig, then builds and shows a window on
 * it. The check begins at start-up or from the menu, runs in the background, and ends in the
 * upgrade dialog, so the tests poll with time limits instead of reading results at once.
 * Publishing and folder writing must come before the window starts.
 */
#include "app/activitylog.h"
#include "app/upgradedialog.h"
#include "app/upgradeflow.h"
#include "platform/programfolder.h"
#include "platform/upgrade/upgradecontroller.h"
#include "tests/integration/upgrade/upgrade_support.h"
#include "windowharness.h"

#include <QAction>
#include <QDir>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>
#include "tests/support/notonwindows.h"

namespace {

using namespace tarnvel;
using tarnvel::testsupport::WindowHarness;
using tarnvel::upgradetest::UpgradeRig;

// A program folder on the running version whose deployment file names the rig's upgrade host and
// trusts the rig's key; the program in it is the rig's "telvarix".
std::function<void(const QString&)> stationFor(const UpgradeRig& rig)
{
    // The rig is captured by reference, so it must still exist when the returned function runs.
    return [&rig](const QString& runPath) {
        const std::string text = "[server]\napi_host=127.0.0.1\nupgrade_host=" + rig.host.hostAndPort()
            + "\n[protocol]\nsignature_salt=tv;Salt#015\nkey_prefix=kP re;7\nkey_suffix=sfx=End 10\n"
              "password_prefix=pw#Pre\ndevice_prefix=TarnvelDev-01\ncommon_suffix=C;s 5\n[upgrade]\npublic_key="
            + rig.publicKey() + "\n";
        // File names are appended directly, so runPath must already end in a slash, as
        // WindowHarness and the package test below ensure.
        upgradetest::writeFile(runPath + QStringLiteral("telvarix.deploy.ini"), QByteArray::fromStdString(text));
        upgradetest::writeFile(runPath + QStringLiteral("telvarix"), upgradetest::programText(upgradetest::Running));
        // The owner's execute bit matters because the first test starts the installed program as a
        // process.
        QFile::setPermissions(runPath + QStringLiteral("telvarix"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    };
}

bool waitIdle(app::TFormtelvarif& w)
{
    // A controller that has not begun its check is idle too, so a caller must first see proof that
    // the check started; false means it was still busy after 15 seconds.
    return QTest::qWaitFor([&] { return !w.upgradeFlow()->controller()->busy(); }, 15000);
}

// Catches the start-up check not offering, the offer without its version or notes, the upgrade
// not swapping the program in, the restart not asked for, and upgrade texts in the activity log.
TEST(UpgradeWindow, OfferAtStartInstallsAndRestarts)
{
    TARNVEL_NOT_ON_WINDOWS("the upgrade rig's stand-in programs are shell scripts under Linux names; replacing telvarix.exe is not tested under Wine yet");
    // Declared ahead of the harness, so it is destroyed after the window that talks to its host.
    UpgradeRig rig;
    rig.publish("5.0.0.42", "ours", "新增在线升级\n修复打印预览");
    WindowHarness h(tarnvel::testsupport::recordingStore(), stationFor(rig));
    app::TFormtelvarif& w = *h.window;
    QSignalSpy restart(w.upgradeFlow(), &app::UpgradeFlow::restartRequested);
    w.show();

    app::UpgradeDialog* dialog = w.upgradeFlow()->dialog();
    ASSERT_TRUE(QTest::qWaitFor([&] { return dialog->isVisible(); }, 15000));
    EXPECT_TRUE(dialog->headline()->text().contains(QStringLiteral("5.0.0.42")));
    EXPECT_TRUE(dialog->headline()->text().contains(QStringLiteral("5.0.0.41")));
    EXPECT_EQ(dialog->notes()->toPlainText(), QStringLiteral("新增在线升级\n修复打印预览"));
    EXPECT_TRUE(dialog->upgradeNowButton()->isVisible());
    EXPECT_TRUE(dialog->laterButton()->isVisible());

    QTest::mouseClick(dialog->upgradeNowButton(), Qt::LeftButton);
    EXPECT_TRUE(dialog->cancelButton()->isVisible());
    // QSignalSpy::wait counts signals that arrive while it waits, so nothing that runs the event
    // loop for long should come between the click and this line.
    ASSERT_TRUE(restart.wait(20000));
    EXPECT_TRUE(w.restartRequested());
    EXPECT_EQ(rig.runProgram(), QString::fromLatin1(upgradetest::Running)) << "the rig's own station is untouched";
    QProcess program;
    // Running the replaced file shows more than comparing bytes would: it must still be executable
    // and report 5.0.0.42.
    program.start(h.runPath + QStringLiteral("telvarix"), {});
    ASSERT_TRUE(program.waitForFinished(10000));
    EXPECT_EQ(QString::fromUtf8(program.readAllStandardOutput()).trimmed(), QStringLiteral("5.0.0.42"));
    EXPECT_FALSE(w.log()->toPlainText().contains(QStringLiteral("升级"))) << w.log()->toPlainText().toStdString();
}

// Catches a quiet start turning noisy, "no update" not said after the menu, failures written to
// the log instead of the dialog, and a failed download that changed the program.
TEST(UpgradeWindow, MenuReportsNoUpdateAndFailuresInTheDialog)
{
    UpgradeRig rig;
    // Offering the version already running gives a check that succeeds but finds nothing newer.
    rig.publish(upgradetest::Running);
    WindowHarness h(tarnvel::testsupport::recordingStore(), stationFor(rig));
    app::TFormtelvarif& w = *h.window;
    w.show();
    app::UpgradeDialog* dialog = w.upgradeFlow()->dialog();
    // Seeing the request arrive first keeps waitIdle from passing before the check has begun.
    ASSERT_TRUE(QTest::qWaitFor([&] { return rig.host.requests("/telvarix.inf") == 1; }, 15000));
    ASSERT_TRUE(waitIdle(w));
    EXPECT_FALSE(QTest::qWaitFor([&] { return dialog->isVisible(); }, 50))
        << "the check at start says nothing when there is no update";

    w.muLineupdateClick();
    ASSERT_TRUE(QTest::qWaitFor([&] { return dialog->isVisible(); }, 15000));
    EXPECT_EQ(dialog->headline()->text(), QStringLiteral("没有可用的更新"));
    QTest::mouseClick(dialog->closeButton(), Qt::LeftButton);
    EXPECT_FALSE(dialog->isVisible());

    rig.publish("5.0.0.42");
    w.muLineupdateClick();
    ASSERT_TRUE(QTest::qWaitFor([&] { return dialog->upgradeNowButton()->isVisible(); }, 15000));
    // The fault is set once the offer is showing, so the check has already gone through and the
    // download is what gets cut short.
    ASSERT_TRUE(rig.host.setFault({ sandbox::UpgradeFaultKind::CutShort, 0 }).ok());
    QTest::mouseClick(dialog->upgradeNowButton(), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return dialog->closeButton()->isVisible(); }, 15000));
    EXPECT_EQ(dialog->message()->text(), QStringLiteral("下载中断，升级文件不完整，已删除。请稍后再试。"));
    EXPECT_FALSE(w.restartRequested());
    EXPECT_EQ(upgradetest::readFile(h.runPath + QStringLiteral("telvarix")), upgradetest::programText(upgradetest::Running));
    EXPECT_TRUE(w.log()->toPlainText().isEmpty()) << w.log()->toPlainText().toStdString();
}

// Catches an installed package's window that checks at start or replaces files its package
// manager owns, a refusal without its reason, and "设置" not naming the program folder in use.
TEST(UpgradeWindow, AnInstalledPackageLeavesUpgradesToTheSystemsUpdates)
{
    UpgradeRig rig;
    // A newer version is on offer, so the refusal below cannot be mistaken for having no update.
    rig.publish("5.0.0.42");
    QTemporaryDir data;
    const QString dataPath = data.path() + QLatin1Char('/');
    stationFor(rig)(dataPath);
    // WindowHarness passes programSetup a plain path; this case needs a ProgramFolder, so the
    // window is built by hand.
    const platform::ProgramFolder folder { dataPath, dataPath, true, {} };
    app::WindowSetup setup = app::programSetup(folder, dataPath + QStringLiteral("telvarix"),
        { dataPath + QStringLiteral("autostart"), dataPath + QStringLiteral("telvarix.key") });
    // Replaced before the window is constructed from the setup, in the same order as
    // WindowHarness.
    setup.settings = tarnvel::testsupport::recordingStore();
    app::TFormtelvarif w(setup);
    w.show();
    EXPECT_FALSE(QTest::qWaitFor([&] { return w.upgradeFlow()->controller()->busy(); }, 200)) << "it checked at start";
    EXPECT_FALSE(w.upgradeFlow()->controller()->busy());

    app::UpgradeDialog* dialog = w.upgradeFlow()->dialog();
    w.muLineupdateClick();
    ASSERT_TRUE(QTest::qWaitFor([&] { return dialog->isVisible(); }, 15000));
    EXPECT_TRUE(dialog->message()->text().contains(QStringLiteral("系统的软件更新"))) << dialog->message()->text().toStdString();
    // Zero requests also covers a check too brief for the busy polling above to notice, both at
    // start and after the menu click.
    EXPECT_EQ(rig.host.requests("/telvarix.inf"), 0);
    EXPECT_EQ(upgradetest::readFile(dataPath + QStringLiteral("telvarix")), upgradetest::programText(upgradetest::Running));

    const auto* entry = w.findChild<QAction*>(QStringLiteral("muProgramFolder"));
    ASSERT_NE(entry, nullptr);
    // The expected text keeps the trailing slash of dataPath.
    EXPECT_EQ(entry->text(), QStringLiteral("程序目录: ") + QDir::toNativeSeparators(dataPath));
}

} // namespace
