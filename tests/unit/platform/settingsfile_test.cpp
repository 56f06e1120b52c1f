#include "platform/settingsfile.h"

#include "core/settings/inidocument.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#ifndef _WIN32
#include <csignal>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace {

using namespace tarnvel;
using namespace tarnvel::platform;

std::string readAll(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll().toStdString();
}

void writeAll(const QString& path, const std::string& text)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(text.data(), static_cast<qint64>(text.size()));
}

struct SettingsRig {
    SettingsRig()
        : protector(dir.filePath(QStringLiteral("key/telvarix.key")))
        , file(SettingsFile::pathIn(dir.path()), protector)
    {
    }
    std::string raw(std::string_view section, std::string_view key) const
    {
        return settings::IniDocument::parse(readAll(file.path())).value(section, key).value_or("<absent>");
    }
    QTemporaryDir dir;
    PasswordProtector protector;
    SettingsFile file;
};

// Catches a login write that stores the hash in the clear or cannot read it back, and writes
// that lose the keys an administrator edits by hand or the keys of other writes.
TEST(SettingsFile, WritesTheirKeysAndKeepTheRest)
{
    SettingsRig rig;
    EXPECT_EQ(rig.file.load(), settings::Settings {});
    writeAll(rig.file.path(), "; station 3\n[option]\ntest=1\nhttp=http://127.0.0.1:9\n");

    const settings::LoginKeys login { "001", "DEMO", "0123456789ABCDEF0123456789ABCDEF", 1, 2, "17", 1 };
    ASSERT_TRUE(rig.file.saveLogin(login).ok());
    ASSERT_TRUE(rig.file.saveClose({ true, true, false, true, 300 }).ok());
    ASSERT_TRUE(rig.file.saveKjqd(true).ok());

    EXPECT_NE(rig.raw("option", "password"), login.password);
    const settings::Settings s = rig.file.load();
    EXPECT_EQ(s.password, login.password);
    EXPECT_EQ(s.epno, "001");
    EXPECT_EQ(s.accname, "DEMO");
    EXPECT_EQ(s.linkok, 1);
    EXPECT_EQ(s.hzfs, 2);
    EXPECT_EQ(s.printid, "17");
    EXPECT_EQ(s.sortfs, 1);
    EXPECT_TRUE(s.autolink);
    EXPECT_TRUE(s.preview);
    EXPECT_FALSE(s.sizeprt);
    EXPECT_TRUE(s.barid);
    EXPECT_EQ(s.refresh, 120);
    EXPECT_EQ(rig.raw("option", "refresh"), "300"); // written as given, clamped when read
    EXPECT_TRUE(s.kjqd);
    EXPECT_EQ(s.test, 1);
    EXPECT_EQ(s.http, "http://127.0.0.1:9");
    EXPECT_EQ(readAll(rig.file.path()).rfind("; station 3\n", 0), 0u);
}

// Catches a hash kept in the clear by an older version being lost on reading, or left in the
// clear by the next write.
TEST(SettingsFile, ClearHashIsReadAndProtectedAtTheNextWrite)
{
    SettingsRig rig;
    writeAll(rig.file.path(), "[option]\npassword=0123456789ABCDEF0123456789ABCDEF\n");
    settings::Settings s = rig.file.load();
    EXPECT_EQ(s.password, "0123456789ABCDEF0123456789ABCDEF");

    ASSERT_TRUE(rig.file.saveLogin({ "001", "DEMO", s.password, 0, 0, "0", 0 }).ok());
    EXPECT_NE(rig.raw("option", "password"), s.password);
    EXPECT_EQ(rig.file.load().password, s.password);

    ASSERT_TRUE(rig.file.saveLogin({ "001", "DEMO", "", 0, 0, "0", 0 }).ok());
    EXPECT_EQ(rig.raw("option", "password"), "");
}

#ifndef _WIN32
// Catches a hash written in the clear when it cannot be protected, and the rest of the login
// keys lost with it.
TEST(SettingsFile, UnprotectableHashIsNeverStoredInTheClear)
{
    QTemporaryDir dir;
    writeAll(dir.filePath(QStringLiteral("blocker")), "a file where the key folder should be");
    const PasswordProtector broken(dir.filePath(QStringLiteral("blocker/telvarix.key")));
    SettingsFile file(SettingsFile::pathIn(dir.path()), broken);
    writeAll(file.path(), "[option]\npassword=OLD\n");

    EXPECT_FALSE(file.saveLogin({ "001", "DEMO", "0123456789ABCDEF0123456789ABCDEF", 1, 0, "5", 0 }).ok());
    const auto doc = settings::IniDocument::parse(readAll(file.path()));
    EXPECT_EQ(doc.value("option", "password"), "OLD");
    EXPECT_EQ(doc.value("option", "printid"), "5");
}

// Catches a write that truncates the file before the new text is complete: a process killed at
// any moment of a write must leave either the old file or the new one.
TEST(SettingsFile, KillDuringAWriteLeavesTheOldOrTheNewFile)
{
    SettingsRig rig;
    const std::string oldValue(2000, 'A');
    const std::string newValue(2000, 'B');
    ASSERT_TRUE(rig.file.write({ { "option", "accname", oldValue }, { "option", "epno", "1" } }).ok());

    for (int round = 0; round < 40; ++round) {
        SCOPED_TRACE(round);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            for (;;) {
                (void)rig.file.write({ { "option", "accname", newValue }, { "option", "epno", "2" } });
                (void)rig.file.write({ { "option", "accname", oldValue }, { "option", "epno", "1" } });
            }
        }
        usleep(static_cast<useconds_t>(1000 + (round % 7) * 300));
        kill(child, SIGKILL);
        int status = 0;
        waitpid(child, &status, 0);

        const auto doc = settings::IniDocument::parse(readAll(rig.file.path()));
        const auto accname = doc.value("option", "accname");
        ASSERT_TRUE(accname.has_value());
        const bool isOld = *accname == oldValue && doc.value("option", "epno") == "1";
        const bool isNew = *accname == newValue && doc.value("option", "epno") == "2";
        EXPECT_TRUE(isOld || isNew) << "accname of " << accname->size() << " bytes";
    }
}
#endif

} // namespace
