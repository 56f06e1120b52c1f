#include "platform/singleinstance.h"

#include <gtest/gtest.h>
#include "tests/support/notonwindows.h"

#include <QFile>
#include <QTemporaryDir>

using tarnvel::platform::SingleInstance;

namespace {

QByteArray contents(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

// Catches a second start that is let in, or one that disturbs the lock of the first.
TEST(SingleInstanceTest, SecondClaimIsRefusedAndLeavesTheFirstAlone)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    SingleInstance first(QStringLiteral("telvarix"), dir.path());
    ASSERT_TRUE(first.tryAcquire());
#ifndef _WIN32 // a lock file; on Windows a mutex
    const QByteArray before = contents(first.lockPath());
    ASSERT_FALSE(before.isEmpty());
#endif

    SingleInstance second(QStringLiteral("telvarix"), dir.path());
    EXPECT_FALSE(second.tryAcquire());
    EXPECT_FALSE(second.held());
    second.release(); // must not remove a lock it does not hold
    EXPECT_TRUE(first.held());
#ifndef _WIN32
    EXPECT_EQ(contents(first.lockPath()), before);
#endif

    first.release();
    EXPECT_TRUE(second.tryAcquire());
}

// Catches a crashed instance that blocks every later start for good.
TEST(SingleInstanceTest, LockOfAProcessThatIsGoneIsTakenOver)
{
    TARNVEL_NOT_ON_WINDOWS("a named mutex ends with its process: no lock is left behind to take over");
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    SingleInstance instance(QStringLiteral("telvarix"), dir.path());
    // The lock file format: process id, application name, host name. A process id that cannot be
    // running stands for an instance that crashed.
    QFile stale(instance.lockPath());
    ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
    stale.write("2147480000\ntelvarix\n\n");
    stale.close();

    EXPECT_TRUE(instance.tryAcquire());
}
