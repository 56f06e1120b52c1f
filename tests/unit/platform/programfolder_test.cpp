/*
 * Checks, on throwaway directory trees, how the program decides where its files live and how
 * shipped files get there. Prefix builds a tree shaped like a package; its places() goes into
 * locateProgramFolder, and the ProgramFolder that comes back drives prepareProgramFolder. Choosing
 * the deployment file and copying the templates are also tested directly, with folders set up by
 * hand. The copying depends on shipped-templates.txt in the shared folder, whose lines pair a
 * SHA-256 digest with a name. A test that needs files makes its own Prefix, so nothing carries
 * over from one test to another.
 */
#include "platform/programfolder.h"
#include "support/files.h"

#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <unistd.h>

using tarnvel::platform::ProgramFolder;
using tarnvel::platform::SystemPlaces;
using tarnvel::testing::readFile;
using tarnvel::testing::writeFile;

namespace {

// Hashes the given bytes themselves, so a manifest agrees with the files a test writes from the
// same bytes. The line is 64 lower-case hexadecimal digits, two spaces, the name and a line feed.
// One name may have several lines, one for each version shipped.
QByteArray manifestLine(const QByteArray& bytes, const char* name)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex() + "  " + name + "\n";
}

// A prefix as a package lays it out (bin/, share/telvarix/, etc/telvarix/) and a user's data folder.
struct Prefix {
    // Must stay the first member: members are initialised in declaration order and each path below
    // is built from it. Its destructor removes the tree, so the paths are of no use once the
    // Prefix is gone.
    QTemporaryDir dir;
    // The slash at the end lets tests append a bare file name, and the same strings are compared
    // with the folders that come back.
    QString bin = dir.filePath(QStringLiteral("usr/bin")) + QLatin1Char('/');
    QString share = dir.filePath(QStringLiteral("usr/share/telvarix")) + QLatin1Char('/');
    QString etc = dir.filePath(QStringLiteral("etc/telvarix")) + QLatin1Char('/');
    QString data = dir.filePath(QStringLiteral("home/.local/share/telvarix")) + QLatin1Char('/');

    Prefix()
    {
        // The data folder is left out on purpose. Tests that need it create it, and the last test
        // relies on its absence to see whether preparing made it.
        for (const QString& folder : { bin, share, etc })
            QDir().mkpath(folder);
    }
    SystemPlaces places() const { return { share, etc }; }
};

} // namespace

// Catches a packaged program writing beside its executable (root can write /usr/bin) or a portable
// folder losing its files to the user's data folder.
TEST(ProgramFolderTest, InstalledWhenTheSharedManifestIsThereOrTheFolderIsReadOnly)
{
    struct Case {
        const char* name;
        bool manifest;
        bool readOnly;
        bool installed;
    };
    const Case cases[] = {
        { "portable folder", false, false, false },
        { "package layout", true, false, true },
        { "read-only portable folder", false, true, true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
#ifdef _WIN32
        if (c.readOnly)
            continue; // a folder's read-only attribute does not stop writing into it on Windows
#else
        if (c.readOnly && geteuid() == 0)
            continue; // root writes whatever the permissions say
#endif
        Prefix prefix;
        if (c.manifest) {
            // An empty manifest is enough here: that it exists decides the case, not what it
            // lists.
            ASSERT_TRUE(writeFile(prefix.share + QStringLiteral("shipped-templates.txt"), ""));
        }
        if (c.readOnly)
            QFile::setPermissions(prefix.bin, QFile::ReadOwner | QFile::ExeOwner);
        const ProgramFolder folder = tarnvel::platform::locateProgramFolder(prefix.bin, prefix.places(), prefix.data);
        // Write permission is taken away only around the call above and given back before the
        // checks, so the temporary tree is an ordinary one again when it is removed.
        QFile::setPermissions(prefix.bin, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        EXPECT_EQ(folder.installed, c.installed);
        EXPECT_EQ(folder.path, c.installed ? prefix.data : prefix.bin);
        EXPECT_EQ(folder.executableFolder, prefix.bin);
    }
}

TEST(ProgramFolderTest, SystemPlacesFollowTheExecutablesPrefix)
{
    // The folder goes in without a slash at the end and comes out with one: /opt/x/bin gives
    // /opt/x/share/telvarix/. For the configuration folder only the ending is checked.
    const SystemPlaces places = tarnvel::platform::systemPlaces(QStringLiteral("/opt/x/bin"));
    EXPECT_EQ(places.sharedFolder, QStringLiteral("/opt/x/share/telvarix/"));
    EXPECT_TRUE(places.configFolder.endsWith(QStringLiteral("/telvarix/")));
}

// Catches the administrator's file ignored, or a user's own deployment file overridden by it.
TEST(ProgramFolderTest, DeploymentFileFromTheProgramFolderThenEtcThenTheShippedDefault)
{
    struct Case {
        const char* name;
        bool own, etc, shared;
        const char* chosen; // "data", "etc", "share"
    };
    const Case cases[] = {
        { "the user's own first", true, true, true, "data" },
        { "the administrator's", false, true, true, "etc" },
        { "the shipped default", false, false, true, "share" },
        { "none: the program folder's, for the error", false, false, false, "data" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Prefix prefix;
        QDir().mkpath(prefix.data);
        const QString name = QStringLiteral("telvarix.deploy.ini");
        if (c.own) {
            ASSERT_TRUE(writeFile(prefix.data + name, "[server]\n"));
        }
        if (c.etc) {
            ASSERT_TRUE(writeFile(prefix.etc + name, "[server]\n"));
        }
        if (c.shared) {
            ASSERT_TRUE(writeFile(prefix.share + name, "[server]\n"));
        }
        // Filled in by hand instead of located, so that only the search order is tested. Its path
        // is the data folder, which is where the user's own file lies.
        ProgramFolder folder { prefix.data, prefix.bin, true, prefix.places() };
        const QString chosen = QString::fromLatin1(c.chosen);
        const QString expected = chosen == QStringLiteral("etc") ? prefix.etc
            : chosen == QStringLiteral("share")                  ? prefix.share
                                                                 : prefix.data;
        EXPECT_EQ(tarnvel::platform::deployFilePath(folder), expected + name);
    }
}

// Catches an operator's changed template overwritten by a newer package, an earlier shipped
// version left in place, or anything but templates copied.
TEST(ProgramFolderTest, TemplatesCopiedByTheShippedVersionsRule)
{
    Prefix prefix;
    const QByteArray older = "template 1302, first release";
    const QByteArray current = "template 1302, this release";
    // prt_1302.fr5 has two lines, the earlier digest and the current one. The earlier digest is
    // what lets the old copy in the data folder be recognised as shipped and replaced; "my label"
    // matches no line for prt_1015.fr5, so that copy counts as the operator's.
    ASSERT_TRUE(writeFile(prefix.share + QStringLiteral("shipped-templates.txt"),
        manifestLine(older, "prt_1302.fr5") + manifestLine(current, "prt_1302.fr5")
            + manifestLine("label", "prt_1015.fr5") + manifestLine("receipt", "prt_1201.fr5")
            + manifestLine("across", "prth_1302.fr5")));
    ASSERT_TRUE(writeFile(prefix.share + QStringLiteral("prt_1302.fr5"), current));
    ASSERT_TRUE(writeFile(prefix.share + QStringLiteral("prt_1015.fr5"), "label"));
    ASSERT_TRUE(writeFile(prefix.share + QStringLiteral("prt_1201.fr5"), "receipt"));
    ASSERT_TRUE(writeFile(prefix.share + QStringLiteral("prth_1302.fr5"), "across"));
    ASSERT_TRUE(writeFile(prefix.share + QStringLiteral("telvarix.deploy.ini"), "[server]\n"));

    QDir().mkpath(prefix.data);
    ASSERT_TRUE(writeFile(prefix.data + QStringLiteral("prt_1302.fr5"), older));         // shipped before
    ASSERT_TRUE(writeFile(prefix.data + QStringLiteral("prt_1015.fr5"), "my label"));    // the operator's
    ASSERT_TRUE(writeFile(prefix.data + QStringLiteral("prth_1302.fr5"), "across"));     // as shipped

    const auto first = tarnvel::platform::provideShippedTemplates(prefix.share, prefix.data);
    ASSERT_TRUE(first) << first.error().text();
    // prt_1201.fr5 was missing and prt_1302.fr5 was an earlier version, so both are copied.
    // prth_1302.fr5 already equals the shipped file and appears in neither list. The comparison
    // includes the order, which is by name and not that of the manifest.
    EXPECT_EQ(first->copied, QStringList({ QStringLiteral("prt_1201.fr5"), QStringLiteral("prt_1302.fr5") }));
    EXPECT_EQ(first->kept, QStringList({ QStringLiteral("prt_1015.fr5") }));
    EXPECT_EQ(readFile(prefix.data + QStringLiteral("prt_1302.fr5")), current);
    EXPECT_EQ(readFile(prefix.data + QStringLiteral("prt_1201.fr5")), "receipt");
    EXPECT_EQ(readFile(prefix.data + QStringLiteral("prt_1015.fr5")), "my label");
    EXPECT_FALSE(QFile::exists(prefix.data + QStringLiteral("telvarix.deploy.ini")));

    // The first run left the data folder up to date, so a second one must find nothing to copy.
    const auto again = tarnvel::platform::provideShippedTemplates(prefix.share, prefix.data);
    ASSERT_TRUE(again);
    EXPECT_TRUE(again->copied.isEmpty());
}

// Catches a first start of an installed program without templates, or a portable folder touched.
TEST(ProgramFolderTest, PreparingCreatesAnInstalledProgramsFolderOnly)
{
    Prefix prefix;
    // The manifest serves twice here: it makes the prefix count as installed, and it lists the
    // template to be copied.
    ASSERT_TRUE(writeFile(prefix.share + QStringLiteral("shipped-templates.txt"), manifestLine("t", "prt_1302.fr5")));
    ASSERT_TRUE(writeFile(prefix.share + QStringLiteral("prt_1302.fr5"), "t"));

    const ProgramFolder installed = tarnvel::platform::locateProgramFolder(prefix.bin, prefix.places(), prefix.data);
    ASSERT_TRUE(installed.installed);
    ASSERT_TRUE(tarnvel::platform::prepareProgramFolder(installed));
    EXPECT_EQ(readFile(prefix.data + QStringLiteral("prt_1302.fr5")), "t");

    // A second tree without a manifest and with a writable bin folder, hence portable; preparing
    // it must succeed without creating the data folder.
    Prefix portable;
    const ProgramFolder beside = tarnvel::platform::locateProgramFolder(portable.bin, portable.places(), portable.data);
    ASSERT_FALSE(beside.installed);
    ASSERT_TRUE(tarnvel::platform::prepareProgramFolder(beside));
    EXPECT_FALSE(QFileInfo::exists(portable.data));
}
