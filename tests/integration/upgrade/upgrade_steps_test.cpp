#include "tests/integration/upgrade/upgrade_support.h"
#include "tests/support/notonwindows.h"

#include <QStorageInfo>

#include <atomic>
#include <thread>

namespace tarnvel::upgradetest {
namespace {

using upgrade::FailureKind;
using sandbox::UpgradeFaultKind;

// Catches a newer version not offered, files not swapped in, the backup not kept, and the new
// program left without its execute permission.
TEST(Upgrade, NewerVersionIsDownloadedVerifiedAndSwappedIn)
{
    TARNVEL_NOT_ON_WINDOWS("the upgrade rig's stand-in programs are shell scripts under Linux names; replacing telvarix.exe is not tested under Wine yet");
    UpgradeRig rig;
    rig.publish("5.0.0.42", "ours", "新增在线升级\n修复预览");
    const upgrade::CheckResult check = upgrade::checkForUpdate(rig.setup());
    ASSERT_FALSE(check.failed) << check.failure.detail;
    ASSERT_TRUE(check.newer);
    EXPECT_EQ(check.info.version.text(), "5.0.0.42");
    EXPECT_EQ(check.info.notes, "新增在线升级\n修复预览");

    std::uint64_t lastReceived = 0;
    std::uint64_t lastTotal = 0;
    const auto failure = upgrade::downloadUpdate(rig.setup(), check.info, [&](std::uint64_t received, std::uint64_t total) {
        EXPECT_GE(received, lastReceived);
        lastReceived = received;
        lastTotal = total;
    });
    ASSERT_FALSE(failure.has_value()) << failure->detail;
    EXPECT_EQ(lastReceived, lastTotal);
    EXPECT_EQ(rig.runProgram(), QString::fromLatin1(Running)) << "nothing is replaced before the swap";

    ASSERT_FALSE(upgrade::installUpdate(rig.setup(), check.info).has_value());
    EXPECT_EQ(rig.runProgram("telvarix"), QStringLiteral("5.0.0.42"));
    EXPECT_EQ(rig.runProgram("telvarix-cli"), QStringLiteral("5.0.0.42"));
    EXPECT_EQ(readFile(rig.stationFile(QStringLiteral("telvarix.bak"))), programText(Running));
    EXPECT_TRUE(rig.leftovers().isEmpty()) << rig.leftovers().join(QLatin1Char(' ')).toStdString();
}

// Catches a downgrade or a reinstall of the same version offered.
TEST(Upgrade, EqualOrOlderVersionIsNotOffered)
{
    for (const char* version : { "5.0.0.41", "5.0.0.40", "4.9.9.100" }) {
        SCOPED_TRACE(version);
        UpgradeRig rig;
        rig.publish(version);
        const upgrade::CheckResult check = upgrade::checkForUpdate(rig.setup());
        EXPECT_FALSE(check.failed) << check.failure.detail;
        EXPECT_FALSE(check.newer);
        EXPECT_EQ(rig.host.requests("/telvarix"), 0);
    }
}

// One row per fault on the way to an update: what the station says, and that it is left whole.
// Catches a forged or damaged update accepted, a partial file left behind, and a failure
// reported as something else.
TEST(Upgrade, EveryFailureLeavesTheRunningVersionWhole)
{
    TARNVEL_NOT_ON_WINDOWS("the upgrade rig's stand-in programs are shell scripts under Linux names; replacing telvarix.exe is not tested under Wine yet");
    struct Case {
        const char* name;
        const char* signedBy;
        std::string publicKey; // "" keeps the rig's key
        UpgradeFaultKind fault;
        FailureKind expected;
        bool duringDownload; // the check passes; the download fails
    };
    const Case cases[] = {
        { "another key", "other", "", UpgradeFaultKind::None, FailureKind::BadSignature, false },
        { "altered signature", "ours", "", UpgradeFaultKind::BadSignature, FailureKind::BadSignature, false },
        { "no public key", "ours", "-", UpgradeFaultKind::None, FailureKind::NoKey, false },
        { "host down", "ours", "", UpgradeFaultKind::Unreachable, FailureKind::Unreachable, false },
        { "corrupted byte", "ours", "", UpgradeFaultKind::CorruptByte, FailureKind::WrongHash, true },
        { "cut short", "ours", "", UpgradeFaultKind::CutShort, FailureKind::Interrupted, true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UpgradeRig rig;
        rig.publish("5.0.0.42", c.signedBy);
        upgrade::UpgradeSetup setup = rig.setup();
        if (c.publicKey == "-")
            setup.publicKey.clear();
        upgrade::FailureKind got {};
        std::string message;
        if (c.duringDownload) {
            const upgrade::CheckResult check = upgrade::checkForUpdate(setup);
            ASSERT_TRUE(check.newer) << check.failure.detail;
            ASSERT_TRUE(rig.host.setFault({ c.fault, 0 }).ok());
            const auto failure = upgrade::downloadUpdate(setup, check.info);
            ASSERT_TRUE(failure.has_value());
            got = failure->kind;
            message = failure->message().toStdString();
        } else {
            ASSERT_TRUE(rig.host.setFault({ c.fault, 0 }).ok());
            const upgrade::CheckResult check = upgrade::checkForUpdate(setup);
            ASSERT_TRUE(check.failed);
            EXPECT_FALSE(check.newer);
            got = check.failure.kind;
            message = check.failure.message().toStdString();
            EXPECT_EQ(rig.host.requests("/telvarix"), 0) << "nothing is downloaded before the signature holds";
        }
        EXPECT_EQ(static_cast<int>(got), static_cast<int>(c.expected)) << message;
        EXPECT_FALSE(message.empty());
        EXPECT_EQ(rig.runProgram(), QString::fromLatin1(Running));
        EXPECT_TRUE(rig.leftovers().isEmpty()) << rig.leftovers().join(QLatin1Char(' ')).toStdString();
    }
    // No key: not even the information file is asked for.
    UpgradeRig rig;
    upgrade::UpgradeSetup setup = rig.setup();
    setup.publicKey.clear();
    EXPECT_TRUE(upgrade::checkForUpdate(setup).failed);
    EXPECT_EQ(rig.host.requests("/telvarix.inf"), 0);
}

// Catches an installed package's files replaced behind its package manager's back: even a newer,
// correctly signed version is refused at every step, with its own reason.
TEST(Upgrade, AnInstalledPackageIsLeftToTheSystemsUpdates)
{
    TARNVEL_NOT_ON_WINDOWS("the installed-package layout is the Debian package's");
    UpgradeRig rig;
    rig.publish("5.0.0.42");
    const upgrade::CheckResult offered = upgrade::checkForUpdate(rig.setup());
    ASSERT_TRUE(offered.newer) << offered.failure.detail;
    const int asked = rig.host.requests("/telvarix.inf");

    upgrade::UpgradeSetup setup = rig.setup();
    setup.managedBySystem = true;
    const upgrade::CheckResult check = upgrade::checkForUpdate(setup);
    ASSERT_TRUE(check.failed);
    EXPECT_EQ(check.failure.kind, FailureKind::ManagedBySystem);
    EXPECT_TRUE(check.failure.message().contains(QStringLiteral("系统的软件更新")));
    EXPECT_EQ(rig.host.requests("/telvarix.inf"), asked);
    for (const auto& failure : { upgrade::downloadUpdate(setup, offered.info), upgrade::installUpdate(setup, offered.info) }) {
        ASSERT_TRUE(failure.has_value());
        EXPECT_EQ(failure->kind, FailureKind::ManagedBySystem);
    }
    EXPECT_EQ(rig.runProgram(), QString::fromLatin1(Running));
    EXPECT_TRUE(rig.leftovers().isEmpty());
}

// Catches a cancel that is not heard until the end, and a cancelled download left behind.
// Catches an update that does not fit on the disk started anyway (and stopped half written, or
// filling the disk the station prints from): the free space is checked before the first byte.
TEST(Upgrade, AnUpdateLargerThanTheFreeSpaceIsRefusedBeforeDownloading)
{
    UpgradeRig rig;
    rig.publish("5.0.0.42");
    upgrade::CheckResult check = upgrade::checkForUpdate(rig.setup());
    ASSERT_TRUE(check.newer) << check.failure.detail;
    const QStorageInfo storage(rig.setup().programFolder);
    ASSERT_TRUE(storage.isValid() && storage.bytesAvailable() > 0);
    // The announcement as if the program were larger than the disk's free space.
    check.info.files.front().size = static_cast<std::uint64_t>(storage.bytesAvailable()) + (1ULL << 30);
    const int requests = rig.host.requests("/telvarix");

    const auto failure = upgrade::downloadUpdate(rig.setup(), check.info);
    ASSERT_TRUE(failure.has_value());
    EXPECT_EQ(failure->kind, FailureKind::DiskFull) << failure->detail;
    EXPECT_EQ(rig.host.requests("/telvarix"), requests) << "nothing is fetched";
    EXPECT_TRUE(rig.leftovers().isEmpty()) << rig.leftovers().join(QLatin1Char(' ')).toStdString();
    EXPECT_FALSE(failure->message().isEmpty());
}

TEST(Upgrade, CancelStopsASlowDownload)
{
    TARNVEL_NOT_ON_WINDOWS("the upgrade rig's stand-in programs are shell scripts under Linux names; replacing telvarix.exe is not tested under Wine yet");
    UpgradeRig rig;
    rig.publish("5.0.0.42");
    const upgrade::CheckResult check = upgrade::checkForUpdate(rig.setup());
    ASSERT_TRUE(check.newer);
    ASSERT_TRUE(rig.host.setFault({ UpgradeFaultKind::Slow, 100 }).ok()); // about 13 s for both files
    std::atomic<bool> cancel { false };
    const auto failure = upgrade::downloadUpdate(rig.setup(), check.info, [&](std::uint64_t received, std::uint64_t) {
        if (received > 8192)
            cancel = true;
    }, &cancel);
    ASSERT_TRUE(failure.has_value());
    EXPECT_EQ(failure->kind, FailureKind::Cancelled);
    EXPECT_EQ(rig.runProgram(), QString::fromLatin1(Running));
    EXPECT_TRUE(rig.leftovers().isEmpty()) << rig.leftovers().join(QLatin1Char(' ')).toStdString();
}

// The swap fails half way: the first program is already replaced when the second cannot be
// (its backup's name is taken by a folder that cannot be removed). Catches a half-new station:
// the first program must be back from its backup and start as the old version.
TEST(Upgrade, SwapFailingHalfWayRestoresTheBackup)
{
    TARNVEL_NOT_ON_WINDOWS("the upgrade rig's stand-in programs are shell scripts under Linux names; replacing telvarix.exe is not tested under Wine yet");
    UpgradeRig rig;
    rig.publish("5.0.0.42");
    const upgrade::CheckResult check = upgrade::checkForUpdate(rig.setup());
    ASSERT_TRUE(check.newer);
    ASSERT_FALSE(upgrade::downloadUpdate(rig.setup(), check.info).has_value());
    ASSERT_TRUE(QDir(rig.station()).mkpath(QStringLiteral("telvarix-cli.bak/busy")));

    const auto failure = upgrade::installUpdate(rig.setup(), check.info);
    ASSERT_TRUE(failure.has_value());
    EXPECT_EQ(failure->kind, FailureKind::CannotReplace);
    EXPECT_EQ(failure->message(), QStringLiteral("无法替换程序文件，已恢复原来的版本。"));
    EXPECT_EQ(rig.runProgram("telvarix"), QString::fromLatin1(Running));
    EXPECT_EQ(rig.runProgram("telvarix-cli"), QString::fromLatin1(Running));
    EXPECT_FALSE(QFile::exists(rig.stationFile(QStringLiteral("telvarix.upgrade-new"))));
    EXPECT_FALSE(QFile::exists(rig.stationFile(QStringLiteral("telvarix-cli.upgrade-new"))));
}

} // namespace
} // namespace tarnvel::upgradetest
