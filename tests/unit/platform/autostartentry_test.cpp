#include "platform/autostartentry.h"

#include <gtest/gtest.h>
#include "tests/support/notonwindows.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

using tarnvel::platform::AutostartEntry;

namespace {

QString readAll(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll());
}

} // namespace

// Catches an Exec line that splits a path at spaces or lets the desktop expand $, `, % or \.
TEST(AutostartEntryTest, ExecQuotesThePathAsOneArgument)
{
    struct Case {
        const char* path;
        const char* exec;
    };
    const Case cases[] = {
        { "/opt/tarnvel/telvarix", R"("/opt/tarnvel/telvarix")" },
        { "/home/a b/打印/telvarix", R"("/home/a b/打印/telvarix")" },
        { R"(/x/q"uote)", R"("/x/q\\"uote")" },
        { "/x/$HOME/`id`", R"("/x/\\$HOME/\\`id\\`")" },
        { "/x/100%/t", R"("/x/100%%/t")" },
        { R"(/x/back\slash)", R"("/x/back\\\\slash")" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(AutostartEntry::desktopExec(QString::fromUtf8(c.path)), QString::fromUtf8(c.exec));
    }
}

// Catches an entry that is not written where the desktop looks, or without the quoted path, and
// a second disable that reports an error for an entry already gone.
TEST(AutostartEntryTest, EnableWritesTheEntryAndDisableRemovesItEvenTwice)
{
    TARNVEL_NOT_ON_WINDOWS("the desktop-file entry of Linux desktops; Windows writes the Run key (WindowsRunKey test)");
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString folder = dir.path() + QStringLiteral("/config/autostart");
    AutostartEntry entry(QStringLiteral("telvarix"), folder);
    EXPECT_EQ(entry.location(), folder + QStringLiteral("/telvarix.desktop"));

    ASSERT_TRUE(entry.enable(QStringLiteral("/opt/tarnvel/telvarix")).ok());
    const QString text = readAll(entry.location());
    EXPECT_TRUE(text.startsWith(QStringLiteral("[Desktop Entry]\n")));
    EXPECT_TRUE(text.contains(QStringLiteral("\nExec=\"/opt/tarnvel/telvarix\"\n")));
    EXPECT_TRUE(text.contains(QStringLiteral("\nType=Application\n")));

    // A moved program: the entry follows only when it is written again.
    ASSERT_TRUE(entry.enable(QStringLiteral("/srv/telvarix")).ok());
    EXPECT_TRUE(readAll(entry.location()).contains(QStringLiteral("\nExec=\"/srv/telvarix\"\n")));

    ASSERT_TRUE(entry.disable().ok());
    EXPECT_FALSE(entry.exists());
    EXPECT_TRUE(entry.disable().ok());
}

// Catches a failure to write that is reported as success.
TEST(AutostartEntryTest, UnwritableFolderIsAnErrorNamingThePlace)
{
    TARNVEL_NOT_ON_WINDOWS("the desktop-file entry of Linux desktops; Windows writes the Run key (WindowsRunKey test)");
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // A file where the folder should be.
    const QString blocked = dir.path() + QStringLiteral("/autostart");
    QFile file(blocked);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();

    AutostartEntry entry(QStringLiteral("telvarix"), blocked);
    const auto done = entry.enable(QStringLiteral("/opt/tarnvel/telvarix"));
    ASSERT_FALSE(done.ok());
    EXPECT_NE(done.error().where.find("autostart"), std::string::npos);
}

#ifdef _WIN32
#include <QCoreApplication>
#include <QSettings>

// Catches a Run value that Windows would split at the spaces of the path, or one left behind.
TEST(AutostartEntryTest, WindowsRunKeyHoldsTheQuotedPathUntilDisabled)
{
    const QString runKey = QStringLiteral("HKEY_CURRENT_USER\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run");
    const QString name = QStringLiteral("telvarix-test-%1").arg(QCoreApplication::applicationPid());
    const AutostartEntry entry(name);
    EXPECT_EQ(entry.location(), runKey + QLatin1Char('\\') + name);
    ASSERT_TRUE(entry.enable(QStringLiteral("C:/Program Files/Tarnvel 打印/telvarix.exe")).ok());
    EXPECT_TRUE(entry.exists());
    EXPECT_EQ(QSettings(runKey, QSettings::NativeFormat).value(name).toString(),
        QStringLiteral("\"C:\\Program Files\\Tarnvel 打印\\telvarix.exe\""));
    ASSERT_TRUE(entry.disable().ok());
    EXPECT_FALSE(entry.exists());
    EXPECT_TRUE(entry.disable().ok());
}
#endif
