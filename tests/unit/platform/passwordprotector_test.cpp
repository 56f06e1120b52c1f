#include "platform/passwordprotector.h"
#include "platform/platformerror.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include "tests/support/notonwindows.h"

#ifndef _WIN32
#include <sys/stat.h>
#endif

namespace {

using tarnvel::platform::PasswordProtector;

const std::string Hash = "0123456789ABCDEF0123456789ABCDEF";

// Catches a protected value that does not come back, carries the hash readably, or breaks the
// INI line; and a key file others can read.
TEST(PasswordProtector, RoundTripsUnderAPrivateKey)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString keyFile = dir.filePath(QStringLiteral("conf/tarnvel/telvarix.key"));
    const PasswordProtector protector(keyFile);

    const auto stored = protector.protect(Hash);
    ASSERT_TRUE(stored.ok()) << stored.error().text();
    EXPECT_EQ(stored->find(Hash), std::string::npos);
    EXPECT_EQ(stored->find_first_of("\r\n= "), stored->find('=')); // Base64 on one line
    EXPECT_EQ(protector.unprotect(*stored).valueOr("?"), Hash);

    const auto again = protector.protect(Hash);
    ASSERT_TRUE(again.ok());
    EXPECT_NE(*again, *stored); // a fresh nonce every time
    EXPECT_EQ(protector.unprotectOrSelf(*again), Hash);

#ifndef _WIN32
    EXPECT_EQ(QFileInfo(keyFile).size(), 32);
    struct stat st {};
    ASSERT_EQ(stat(QFile::encodeName(keyFile).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    ASSERT_EQ(stat(QFile::encodeName(QFileInfo(keyFile).absolutePath()).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
#endif
}

// Catches values that do not unprotect being lost instead of read as the hash itself (a hash
// stored in the clear, another user's value, a damaged value), and a key made on reading.
TEST(PasswordProtector, ValuesThatDoNotUnprotectAreTheHashItself)
{
    TARNVEL_NOT_ON_WINDOWS("Wine's DPAPI unprotects values that another key protected");
    QTemporaryDir dir;
    const PasswordProtector mine(dir.filePath(QStringLiteral("mine.key")));
    const PasswordProtector other(dir.filePath(QStringLiteral("other.key")));

    EXPECT_EQ(mine.unprotectOrSelf(Hash), Hash);
    EXPECT_EQ(mine.unprotectOrSelf(""), "");
    EXPECT_FALSE(QFileInfo::exists(mine.keyFile()));

    const auto foreign = other.protect(Hash);
    ASSERT_TRUE(foreign.ok());
    const auto own = mine.protect(Hash);
    ASSERT_TRUE(own.ok());
    EXPECT_FALSE(mine.unprotect(*foreign).ok());
    EXPECT_EQ(mine.unprotectOrSelf(*foreign), *foreign);

    std::string damaged = *own;
    damaged[damaged.size() / 2] = damaged[damaged.size() / 2] == 'A' ? 'B' : 'A';
    EXPECT_FALSE(mine.unprotect(damaged).ok());
}

// Catches a damaged stored value taken as a hash kept in the clear and sent: the server then
// answers "密码错误" and the operator is never told that the stored password is what broke. Only
// the clear form (32 hexadecimal digits) is taken as it is; every other value that does not
// open is an error, and reading makes no key.
TEST(PasswordProtector, OnlyAHashInTheClearIsTakenAsItIs)
{
    TARNVEL_NOT_ON_WINDOWS("Wine's DPAPI unprotects values that another key protected");
    QTemporaryDir dir;
    const PasswordProtector mine(dir.filePath(QStringLiteral("mine.key")));
    const PasswordProtector other(dir.filePath(QStringLiteral("other.key")));
    const auto own = mine.protect(Hash);
    const auto foreign = other.protect(Hash);
    ASSERT_TRUE(own.ok() && foreign.ok());
    std::string flipped = *own;
    flipped[flipped.size() / 2] = flipped[flipped.size() / 2] == 'A' ? 'B' : 'A';
    std::string badCharacter = *own;
    badCharacter[5] = '!';

    struct Case {
        const char* name;
        std::string stored;
        bool readable;
        std::string hash;
    };
    const Case cases[] = {
        { "nothing stored", "", true, "" },
        { "protected", *own, true, Hash },
        { "in the clear", Hash, true, Hash },
        { "in the clear, lower case", "0123456789abcdef0123456789abcdef", true, "0123456789abcdef0123456789abcdef" },
        { "a byte changed", flipped, false, "" },
        { "cut to 20 characters", own->substr(0, 20), false, "" },
        { "cut by four characters", own->substr(0, own->size() - 4), false, "" },
        { "a character that is not Base64", badCharacter, false, "" },
        { "a word", "OLD", false, "" },
        { "31 hexadecimal digits", Hash.substr(1), false, "" },
        { "33 hexadecimal digits", Hash + "0", false, "" },
        { "another user's", *foreign, false, "" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto read = mine.readStored(c.stored);
        ASSERT_EQ(read.ok(), c.readable);
        if (c.readable)
            EXPECT_EQ(*read, c.hash);
        else
            EXPECT_EQ(read.error().code, tarnvel::platform::PlatformError::PasswordUnreadable);
    }

    const PasswordProtector keyless(dir.filePath(QStringLiteral("none.key")));
    EXPECT_FALSE(keyless.readStored(*own).ok());
    EXPECT_EQ(keyless.readStored(Hash).valueOr("?"), Hash);
    EXPECT_FALSE(QFileInfo::exists(keyless.keyFile()));
}

} // namespace
