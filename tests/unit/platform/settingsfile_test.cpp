#include "platform/settingsfile.h"

#include "core/common/coreerror.h"
#include "core/settings/inidocument.h"
#include "tests/support/smalldisk.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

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

// Catches the full disk of the field: QSaveFile took the new text into its buffer, the flush in
// commit() failed for want of space and the cut file was renamed over telvarix.ini anyway, so a
// login "succeeded" and the hand-edited "http=" and "refresh=" at the end of the file were gone.
// The old file must stay byte for byte, no temporary file may remain, and the error must say
// the disk is full; once there is room again the same write goes through.
TEST(SettingsFile, AFullDiskKeepsTheOldFileAndFails)
{
    tarnvel::testing::SmallDisk disk;
    if (!disk.mounted())
        GTEST_SKIP() << disk.reason();
    QTemporaryDir keys;
    const PasswordProtector protector(keys.filePath(QStringLiteral("telvarix.key")));
    SettingsFile file(SettingsFile::pathIn(disk.path()), protector);
    // Over one page, so that the new file needs two pages and a spare page takes only a part.
    const std::string old = "; " + std::string(5000, '#') + "\n[option]\naccname=OLD\nhttp=http://10.0.0.7:9\nrefresh=30\n";
    writeAll(file.path(), old);
    const settings::LoginKeys login { "001", "DEMO", "0123456789ABCDEF0123456789ABCDEF", 1, 0, "17", 0 };

    for (const qint64 spare : { qint64(0), qint64(4096) }) {
        SCOPED_TRACE(spare);
        ASSERT_TRUE(disk.fill(spare));
        const auto saved = file.saveLogin(login);
        ASSERT_FALSE(saved.ok());
        EXPECT_EQ(saved.error().code, CoreError::SettingsDiskFull) << saved.error().text();
        EXPECT_EQ(settings::unsavedLine(saved.error()),
            "设置无法保存: 磁盘空间不足 " + QDir::toNativeSeparators(file.path()).toStdString());
        EXPECT_EQ(readAll(file.path()), old);
        EXPECT_EQ(QDir(disk.path()).entryList(QDir::Files | QDir::Hidden),
            (QStringList { QStringLiteral(".filler"), QStringLiteral("telvarix.ini") }));
        EXPECT_FALSE(file.saveClose({}).ok());
        EXPECT_EQ(readAll(file.path()), old);
        ASSERT_TRUE(disk.release());
    }

    ASSERT_TRUE(file.saveLogin(login).ok());
    const settings::Settings s = file.load();
    EXPECT_EQ(s.accname, "DEMO");
    EXPECT_EQ(s.http, "http://10.0.0.7:9");
    EXPECT_EQ(s.refresh, 30);
}

// Catches a settings file read whole whatever its size (300 MB took over a gigabyte) and a file
// that could not be read being replaced by the next write, losing what it held. Such a file
// loads as the defaults with a line that says why, and every write fails and leaves it alone.
TEST(SettingsFile, AFileTooLargeOrUnreadableIsNeitherReadNorReplaced)
{
    const std::string exactly = "[option]\naccname=EDGE\n;" + std::string(settings::MaxFileBytes - 24, 'x') + "\n";
    ASSERT_EQ(exactly.size(), settings::MaxFileBytes);
    struct Case {
        const char* name;
        std::function<void(const QString& path)> make;
        settings::FileTrouble trouble;
        const char* line;
        ErrorCode writeError;
    };
    const Case cases[] = {
        { "exactly the bound", [&](const QString& path) { writeAll(path, exactly); }, settings::FileTrouble::None, "", {} },
        { "one byte beyond", [&](const QString& path) { writeAll(path, exactly + "y"); }, settings::FileTrouble::TooLarge,
            "设置文件超过 1 MB，未读取，已改用默认值", CoreError::SettingsTooLarge },
        { "300 MB", [](const QString& path) {
             QFile file(path);
             ASSERT_TRUE(file.open(QIODevice::WriteOnly) && file.resize(300LL << 20));
         },
            settings::FileTrouble::TooLarge, "设置文件超过 1 MB，未读取，已改用默认值", CoreError::SettingsTooLarge },
#ifndef _WIN32
        { "a device without end", [](const QString& path) { ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), path)); },
            settings::FileTrouble::TooLarge, "设置文件超过 1 MB，未读取，已改用默认值", CoreError::SettingsTooLarge },
#endif
        { "a folder in its place", [](const QString& path) { ASSERT_TRUE(QDir().mkpath(path)); },
            settings::FileTrouble::Unreadable, "设置文件无法读取，已改用默认值", CoreError::SettingsUnreadable },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SettingsRig rig;
        c.make(rig.file.path());
        const QFileInfo before(rig.file.path());

        const settings::Settings s = rig.file.load();
        EXPECT_EQ(s.trouble, c.trouble);
        EXPECT_EQ(settings::unusableLine(s).value_or(""), c.line);
        if (c.trouble == settings::FileTrouble::None) {
            EXPECT_EQ(s.accname, "EDGE");
            EXPECT_TRUE(rig.file.saveKjqd(true).ok());
            continue;
        }
        settings::Settings defaults;
        defaults.trouble = c.trouble;
        EXPECT_EQ(s, defaults);
        const auto saved = rig.file.saveKjqd(true);
        ASSERT_FALSE(saved.ok());
        EXPECT_EQ(saved.error().code, c.writeError);
        const QFileInfo after(rig.file.path());
        EXPECT_EQ(after.size(), before.size());
        EXPECT_EQ(after.isSymLink(), before.isSymLink());
        EXPECT_EQ(QDir(rig.dir.path()).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::System),
            (QStringList { QStringLiteral("telvarix.ini") }));
    }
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
