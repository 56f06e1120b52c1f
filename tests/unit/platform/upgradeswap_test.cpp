#include "platform/upgrade/upgrader.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#ifdef _WIN32
namespace {

using namespace tarnvel::upgrade;

bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

// Catches a second upgrade before the restart that fails because the backup of the first is the
// program still running: Windows refuses to remove a running program's file but lets it be renamed.
TEST(UpgradeSwapOnWindows, ARunningBackupIsMovedAsideAndRemovedOnceItEnds)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString folder = dir.path() + QLatin1Char('/');
    // The running program of the first upgrade, as its backup now: a copy of a system program
    // that runs for a while.
    const QString systemPing = QDir::fromNativeSeparators(qEnvironmentVariable("SystemRoot")) + QStringLiteral("/system32/ping.exe");
    ASSERT_TRUE(QFile::copy(systemPing, folder + QStringLiteral("telvarix.exe.bak")));
    QProcess running;
    running.start(folder + QStringLiteral("telvarix.exe.bak"), { QStringLiteral("-n"), QStringLiteral("60"), QStringLiteral("127.0.0.1") });
    ASSERT_TRUE(running.waitForStarted(10000));
    ASSERT_FALSE(QFile::remove(folder + QStringLiteral("telvarix.exe.bak"))) << "the running file can be removed here";

    ASSERT_TRUE(writeFile(folder + QStringLiteral("telvarix.exe"), "second"));
    ASSERT_TRUE(writeFile(folder + stagedName("telvarix.exe"), "third"));
    UpgradeSetup setup;
    setup.programFolder = folder;
    UpgradeInfo info;
    info.files.push_back(UpdateFile { "telvarix.exe", 5, {} });
    const auto failure = installUpdate(setup, info);
    EXPECT_FALSE(failure) << (failure ? failure->detail : std::string());
    EXPECT_EQ(readFile(folder + QStringLiteral("telvarix.exe")), "third");
    EXPECT_EQ(readFile(folder + QStringLiteral("telvarix.exe.bak")), "second");
    const QStringList retired = QDir(folder).entryList({ QStringLiteral("telvarix.exe.bak.retired-*") }, QDir::Files);
    EXPECT_EQ(retired.size(), 1);
    EXPECT_EQ(removeRetiredBackups(folder), 1); // still running

    running.kill();
    ASSERT_TRUE(running.waitForFinished(10000));
    EXPECT_EQ(removeRetiredBackups(folder), 0);
    EXPECT_TRUE(QDir(folder).entryList({ QStringLiteral("*.retired-*") }, QDir::Files).isEmpty());
}
#endif
