/*
 * Drives UpgradeController inside the test process against the rig's host and reads the results
 * from its signals. check() and install() only tell whether work was started; the outcome comes
 * later, so a test has to let the event loop run, through a spy's wait() or qWait(), before it
 * looks at a count. The spies are connected before the first call so that they record every signal
 * of the run.
 */
#include "platform/upgrade/upgradecontroller.h"
#include "tests/support/notonwindows.h"
#include "tests/integration/upgrade/upgrade_support.h"

#include <QSignalSpy>
#include <QTest>

namespace tarnvel::upgradetest {
namespace {

using upgrade::UpgradeController;

// Catches a second check started while one runs (two dialogs, two downloads), and a check that
// never ends for the caller.
TEST(UpgradeController, CheckDuringACheckIsIgnored)
{
    UpgradeRig rig;
    rig.publish("5.0.0.42");
    // The slowed host keeps the first check open while the calls below are made.
    ASSERT_TRUE(rig.host.setFault({ sandbox::UpgradeFaultKind::Slow, 800 }).ok());
    UpgradeController controller(rig.setup());
    QSignalSpy offered(&controller, &UpgradeController::updateAvailable);

    EXPECT_TRUE(controller.check());
    EXPECT_TRUE(controller.busy());
    EXPECT_FALSE(controller.check());
    // Asking for reports during a check must not let a second one start either.
    controller.reportNoUpdate();
    EXPECT_FALSE(controller.check());

    ASSERT_TRUE(offered.wait(15000));
    EXPECT_FALSE(controller.busy());
    // Delivers what is still queued, so that a second offer would show in the count.
    QCoreApplication::processEvents();
    EXPECT_EQ(offered.count(), 1);
    // The host's own count shows that the ignored calls sent nothing.
    EXPECT_EQ(rig.host.requests("/telvarix.inf"), 1);
    EXPECT_EQ(offered.at(0).at(0).toString(), QStringLiteral("5.0.0.42"));
}

// Catches "no update" and check failures shown at start, and not shown after the menu was used.
TEST(UpgradeController, NoUpdateIsReportedOnlyAfterTheMenuAskedOnce)
{
    UpgradeRig rig;
    rig.publish(Running);
    UpgradeController controller(rig.setup());
    QSignalSpy upToDate(&controller, &UpgradeController::upToDate);
    QSignalSpy failed(&controller, &UpgradeController::checkFailed);

    // Polls busy() because a silent check emits neither of the watched signals. It gives up after
    // 1000 rounds of 10 ms, about 10 s, without failing by itself.
    const auto waitIdle = [&] {
        for (int i = 0; i < 1000 && controller.busy(); ++i)
            QTest::qWait(10);
    };
    ASSERT_TRUE(controller.check());
    waitIdle();
    EXPECT_EQ(upToDate.count(), 0);

    // Called once and never again here, yet the failed check further down is reported too.
    controller.reportNoUpdate();
    ASSERT_TRUE(controller.check());
    waitIdle();
    ASSERT_EQ(upToDate.count(), 1);
    EXPECT_EQ(upToDate.at(0).at(0).toString(), QString::fromLatin1(Running));

    // From now on every check of the run says what it found, failures included.
    ASSERT_TRUE(rig.host.setFault({ sandbox::UpgradeFaultKind::Unreachable, 0 }).ok());
    ASSERT_TRUE(controller.check());
    waitIdle();
    ASSERT_EQ(failed.count(), 1);
    EXPECT_EQ(failed.at(0).at(0).toString(), QStringLiteral("无法连接升级服务器，请检查网络后再试。"));
}

// Catches an install reported as done when a file was damaged, and progress never reported.
TEST(UpgradeController, InstallReportsProgressAndItsOutcome)
{
    TARNVEL_NOT_ON_WINDOWS("the upgrade rig's stand-in programs are shell scripts under Linux names; replacing telvarix.exe is not tested under Wine yet");
    UpgradeRig rig;
    rig.publish("5.0.0.42");
    UpgradeController controller(rig.setup());
    QSignalSpy offered(&controller, &UpgradeController::updateAvailable);
    QSignalSpy progress(&controller, &UpgradeController::progress);
    QSignalSpy failed(&controller, &UpgradeController::installFailed);
    QSignalSpy installed(&controller, &UpgradeController::installed);

    EXPECT_FALSE(controller.install()) << "nothing is installed without an offer";
    ASSERT_TRUE(controller.check());
    ASSERT_TRUE(offered.wait(15000));

    // Set after the check, so the offer is accepted and the damage meets the download instead.
    ASSERT_TRUE(rig.host.setFault({ sandbox::UpgradeFaultKind::CorruptByte, 0 }).ok());
    // True means the install was started; whether it worked is told by installFailed or installed.
    ASSERT_TRUE(controller.install());
    ASSERT_TRUE(failed.wait(15000));
    EXPECT_TRUE(failed.at(0).at(0).toString().contains(QStringLiteral("校验不符")));
    EXPECT_EQ(installed.count(), 0);
    EXPECT_EQ(rig.runProgram(), QString::fromLatin1(Running));

    ASSERT_TRUE(rig.host.setFault({ sandbox::UpgradeFaultKind::None, 0 }).ok());
    // No new check is made: the second attempt uses the offer from the first one.
    ASSERT_TRUE(controller.install()) << "the offer stays open after a failure";
    ASSERT_TRUE(installed.wait(15000));
    EXPECT_EQ(installed.at(0).at(0).toString(), QStringLiteral("5.0.0.42"));
    ASSERT_GT(progress.count(), 0);
    // The spy gathers both attempts, so only the last pair is compared: bytes received must have
    // reached the total.
    EXPECT_EQ(progress.last().at(0).toLongLong(), progress.last().at(1).toLongLong());
    EXPECT_EQ(rig.runProgram(), QStringLiteral("5.0.0.42"));
}

} // namespace
} // namespace tarnvel::upgradetest
