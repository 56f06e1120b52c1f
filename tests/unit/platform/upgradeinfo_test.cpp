/*
 * Checks how an update announcement is read, rebuilt and verified, which files it may name, and
 * how versions compare. parseInfoFile splits the text into an UpgradeInfo and a signature;
 * canonicalForm writes the signed text again from the parsed values, and verifySignature checks
 * that text with the public key. A value is therefore covered only if it comes through parsing and
 * rebuilding unchanged. Parsing looks at the form of the signature and not at whether it matches,
 * so the tests of refused files can reuse one signature for texts it was not made for.
 */
#include "platform/upgrade/upgradeinfo.h"
#include "platform/platformerror.h"

#include "core/api/envelope.h"

#include <gtest/gtest.h>

namespace tarnvel::upgrade {
namespace {

// A fixed vector made outside this code (openssl pkeyutl -sign -rawin over the text below), so
// that the canonical form and the verification cannot agree with each other on a mistake.
const std::string PublicKey = "qn1de/5fyXAsFxTbWvsutwYcVMq3r/2kF37NfQk1aF0=";
// The doubled backslashes in this source leave escapes in the text itself: a backslash and n for a
// line break in the notes, two backslashes for one. That keeps the notes on a single line.
// Changing any byte here calls for a new Signature, made with the private key that belongs to
// PublicKey.
const std::string Canonical = "format=1\n"
                              "version=5.0.0.42\n"
                              "notes=修复打印预览\\n第二行 \\\\ 反斜杠\n"
                              "file=telvarix 12 0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef\n"
                              "file=bin/telvarix-cli 7 fedcba9876543210fedcba9876543210fedcba9876543210fedcba9876543210\n";
const std::string Signature = "4+/pCd5Ac+zV9JMrqGXFXCiCmak7KAZaU7iDqcXVD28ewEdLWmSr5c8jZsWS/CYeXhtsT1XmVzzhJWNt//BhAg==";

// Verification takes the raw key bytes, so the Base64 text is decoded first. PublicKey must stay
// valid Base64, since the result is dereferenced at once.
std::string key()
{
    return *api::base64Decode(PublicKey);
}

// The comment line and the signature line surround the signed text without being part of it:
// parsing has to drop the first and hand the second back separately, or the rebuilt text would
// differ from Canonical.
std::string signedFile()
{
    return "; published by the release tool\n" + Canonical + "signature=" + Signature + "\n";
}

// Catches a canonical form that differs from what the publisher signs, notes unescaped wrongly,
// and a verification that accepts what it should not.
TEST(UpgradeInfo, FixedVectorVerifies)
{
    auto parsed = parseInfoFile(signedFile());
    ASSERT_TRUE(parsed.ok()) << parsed.error().text();
    const UpgradeInfo& info = parsed->info;
    EXPECT_EQ(info.version.text(), "5.0.0.42");
    // The escapes are resolved: the notes now hold a real line break and a single backslash.
    // canonicalForm has to put the escapes back to match the signed text below.
    EXPECT_EQ(info.notes, "修复打印预览\n第二行 \\ 反斜杠");
    ASSERT_EQ(info.files.size(), 2u);
    EXPECT_EQ(info.files[1].path, "bin/telvarix-cli");
    // The install name is the last part of the path, so bin/telvarix-cli is installed as
    // telvarix-cli.
    EXPECT_EQ(info.files[1].installName(), "telvarix-cli");
    EXPECT_EQ(info.files[1].size, 7u);
    EXPECT_EQ(canonicalForm(info), Canonical);
    EXPECT_TRUE(verifySignature(key(), canonicalForm(info), parsed->signature));

    // CR LF line ends and blank lines (a file that went through a Windows editor) still verify.
    std::string crlf;
    // The extra line feed adds a blank line at the end, and each line feed then becomes CR LF. A
    // carriage return left on a value would get into the canonical form and break the signature.
    for (const char c : signedFile() + "\n")
        crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    auto fromCrlf = parseInfoFile(crlf);
    ASSERT_TRUE(fromCrlf.ok()) << fromCrlf.error().text();
    EXPECT_TRUE(verifySignature(key(), canonicalForm(fromCrlf->info), fromCrlf->signature));
}

// Catches a signature that does not cover every value the station goes on to use.
TEST(UpgradeInfo, AnyChangedValueBreaksTheSignature)
{
    // Each replacement leaves the file well formed, so it still parses and only the signature can
    // reveal the change. The digest in the fourth entry belongs to the first file.
    const struct {
        const char* from;
        const char* to;
    } changes[] = {
        { "version=5.0.0.42", "version=5.0.0.43" },
        { "第二行", "第三行" },
        { "file=telvarix 12", "file=telvarix 13" },
        { "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef",
            "1123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef" },
        { "file=bin/telvarix-cli", "file=other/telvarix-cli" },
    };
    for (const auto& change : changes) {
        SCOPED_TRACE(change.to);
        std::string text = signedFile();
        // Only the first occurrence is replaced. The text in "from" must occur in signedFile():
        // otherwise find() gives npos and replace() throws std::out_of_range.
        text.replace(text.find(change.from), std::string(change.from).size(), change.to);
        auto parsed = parseInfoFile(text);
        ASSERT_TRUE(parsed.ok()) << parsed.error().text();
        EXPECT_FALSE(verifySignature(key(), canonicalForm(parsed->info), parsed->signature));
    }
    // The files in another order are another announcement.
    auto parsed = parseInfoFile(signedFile());
    ASSERT_TRUE(parsed.ok());
    // canonicalForm writes the files in the order they are held, so swapping two entries changes
    // the signed text although no value differs.
    std::swap(parsed->info.files[0], parsed->info.files[1]);
    EXPECT_FALSE(verifySignature(key(), canonicalForm(parsed->info), parsed->signature));
}

// Catches files that could escape the program folder or overwrite the operator's own files,
// and announcements missing a part.
TEST(UpgradeInfo, MalformedFilesAreRefused)
{
    // Only the form matters here: 64 lower-case hexadecimal digits, the digest of no particular
    // file.
    const std::string sha(64, 'a');
    // Puts the line between the notes and the signature of an otherwise complete announcement, so
    // a refusal comes from that line. A case can pass more than one line by putting a line feed
    // inside the string.
    const auto withFile = [&](const std::string& line) {
        return "format=1\nversion=5.0.0.42\nnotes=\n" + line + "\nsignature=" + Signature + "\n";
    };
    // Each text breaks one rule and must give that rule's own code. A size may have neither a
    // leading zero nor a sign, and a digest must be 64 lower-case digits, so both 64 capitals and
    // 63 digits fail. a/telvarix and b/telvarix are duplicates although their paths differ,
    // because both would be installed as telvarix. The last two texts lack the signature and the
    // file line.
    const struct {
        std::string text;
        ErrorCode code;
    } cases[] = {
        { withFile("file=../telvarix 1 " + sha), platform::PlatformError::BadFile },
        { withFile("file=/etc/telvarix 1 " + sha), platform::PlatformError::BadFile },
        { withFile("file=a//telvarix 1 " + sha), platform::PlatformError::BadFile },
        { withFile("file=tel varix 1 " + sha), platform::PlatformError::BadFile },
        { withFile("file=telvarix 01 " + sha), platform::PlatformError::BadFile },
        { withFile("file=telvarix -1 " + sha), platform::PlatformError::BadFile },
        { withFile("file=telvarix 1 " + std::string(64, 'A')), platform::PlatformError::BadFile },
        { withFile("file=telvarix 1 " + sha.substr(1)), platform::PlatformError::BadFile },
        { withFile("file=prt_1302.fr5 1 " + sha), platform::PlatformError::ProtectedFile },
        { withFile("file=x/prth_1302.fr5 1 " + sha), platform::PlatformError::ProtectedFile },
        { withFile("file=telvarix.ini 1 " + sha), platform::PlatformError::ProtectedFile },
        { withFile("file=telvarix.deploy.ini 1 " + sha), platform::PlatformError::ProtectedFile },
        { withFile("file=a/telvarix 1 " + sha + "\nfile=b/telvarix 1 " + sha), platform::PlatformError::DuplicateFile },
        { withFile("file=telvarix 1 " + sha + "\nversion=5.0.0.43"), platform::PlatformError::DuplicateKey },
        { withFile("file=telvarix 1 " + sha + "\nchannel=beta"), platform::PlatformError::UnknownKey },
        { withFile("file=telvarix 1 " + sha + "\nsignature_extra"), platform::PlatformError::BadLine },
        { "format=2\nversion=5.0.0.42\nnotes=\nfile=telvarix 1 " + sha + "\nsignature=" + Signature, platform::PlatformError::BadFormat },
        { "format=1\nversion=5.0.42\nnotes=\nfile=telvarix 1 " + sha + "\nsignature=" + Signature, platform::PlatformError::BadVersion },
        { "format=1\nversion=5.0.0.42\nnotes=a\\tb\nfile=telvarix 1 " + sha + "\nsignature=" + Signature, platform::PlatformError::BadNotes },
        { "format=1\nversion=5.0.0.42\nnotes=\nfile=telvarix 1 " + sha + "\nsignature=AAAA", platform::PlatformError::BadSignature },
        { "format=1\nversion=5.0.0.42\nnotes=\nfile=telvarix 1 " + sha + "\n", platform::PlatformError::Incomplete },
        { "format=1\nversion=5.0.0.42\nnotes=\nsignature=" + Signature, platform::PlatformError::Incomplete },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        auto parsed = parseInfoFile(c.text);
        ASSERT_FALSE(parsed.ok());
        EXPECT_EQ(parsed.error().code, c.code) << parsed.error().text();
    }
}

// Catches names compared with their letter case ("TELVARIX.INI" and "prt_1302.Fr5" went through,
// and on Windows they are the settings and a template), files the program keeps for itself
// (the print journal, the history database, the key and lock files) left open to an update,
// and anything but the program's executables and libraries being installed.
TEST(UpgradeInfo, AnUpdateBringsOnlyProgramFiles)
{
    // Names the program keeps for itself give ProtectedFile, and other names that are no program
    // file give NotProgramFile, so a new case needs the right one of the two. A known beginning is
    // not enough: tarnvel-designer passes and tarnvel-sandbox does not. After ".so" only numbers
    // separated by dots may follow, so ".so.6.4.2" passes while ".so.5." and ".so.5a" fail, and a
    // bare ".so" or ".dll" has no name in front.
    const struct {
        const char* name;
        ErrorCode code; // none when the update may bring the file
    } cases[] = {
        { "telvarix", {} },
        { "bin/telvarix-cli", {} },
        { "TELVARIX-CLI", {} },
        { "tarnvel-designer", {} },
        { "Telvarix.EXE", {} },
        { "libQt6Core.so.6", {} },
        { "libQt6Core.so.6.4.2", {} },
        { "libzint.so", {} },
        { "QT6CORE.DLL", {} },
        { "telvarix.ini", platform::PlatformError::ProtectedFile },
        { "TELVARIX.INI", platform::PlatformError::ProtectedFile },
        { "Telvarix.Deploy.Ini", platform::PlatformError::ProtectedFile },
        { "prt_1302.Fr5", platform::PlatformError::ProtectedFile },
        { "PRTH_1302.FR5", platform::PlatformError::ProtectedFile },
        { "telvarix.journal", platform::PlatformError::ProtectedFile },
        { "TELVARIX.JOURNAL.NEW", platform::PlatformError::ProtectedFile },
        { "telvarix.history.db", platform::PlatformError::ProtectedFile },
        { "telvarix.history.db-wal", platform::PlatformError::ProtectedFile },
        { "telvarix.history.db-shm", platform::PlatformError::ProtectedFile },
        { "telvarix.history.db-journal", platform::PlatformError::ProtectedFile },
        { "telvarix.key", platform::PlatformError::ProtectedFile },
        { "telvarix.lock", platform::PlatformError::ProtectedFile },
        { "telvarix-root.lock", platform::PlatformError::ProtectedFile },
        { "telvarix.lock.rmlock", platform::PlatformError::ProtectedFile },
        { "readme.txt", platform::PlatformError::NotProgramFile },
        { "telvarix.inf", platform::PlatformError::NotProgramFile },
        { "telvarix.bak", platform::PlatformError::NotProgramFile },
        { "telvarix.upgrade-new", platform::PlatformError::NotProgramFile },
        { "telvarix-cli.sh", platform::PlatformError::NotProgramFile },
        { "tarnvel-sandbox", platform::PlatformError::NotProgramFile },
        { "libzint.so.bak", platform::PlatformError::NotProgramFile },
        { "libzint.so.5.", platform::PlatformError::NotProgramFile },
        { "libzint.so.5a", platform::PlatformError::NotProgramFile },
        { ".so", platform::PlatformError::NotProgramFile },
        { ".dll", platform::PlatformError::NotProgramFile },
    };
    const std::string sha(64, 'a');
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto parsed = parseInfoFile(
            "format=1\nversion=5.0.0.42\nnotes=\nfile=" + std::string(c.name) + " 1 " + sha + "\nsignature=" + Signature + "\n");
        // An empty code marks a name that must be accepted; such a case has no error to compare.
        if (c.code.empty()) {
            EXPECT_TRUE(parsed.ok()) << parsed.error().text();
            continue;
        }
        ASSERT_FALSE(parsed.ok());
        EXPECT_EQ(parsed.error().code, c.code) << parsed.error().text();
        // The format, version and notes lines come first, so the file line is the fourth, counting
        // from one.
        EXPECT_EQ(parsed.error().where, "line 4");
    }
}

// Catches versions compared as text (5.0.0.100 < 5.0.0.41) and loose version syntax.
TEST(UpgradeInfo, VersionsCompareByNumber)
{
    const struct {
        const char* left;
        const char* right;
        int order; // sign of left <=> right
    } cases[] = {
        { "5.0.0.42", "5.0.0.41", 1 },
        { "5.0.0.100", "5.0.0.41", 1 },
        { "5.1.0.0", "5.0.9.99", 1 },
        { "10.0.0.0", "9.9.9.9", 1 },
        { "5.0.0.41", "5.0.0.41", 0 },
        { "5.0.0.041", "5.0.0.41", 0 },
        { "4.9.9.999", "5.0.0.41", -1 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.left) + " vs " + c.right);
        const auto left = Version::parse(c.left);
        const auto right = Version::parse(c.right);
        ASSERT_TRUE(left && right);
        // Each pair goes through all three operators, so they cannot contradict one another: for
        // order 1, > must hold while == and < must not.
        EXPECT_EQ(*left > *right, c.order > 0);
        EXPECT_EQ(*left == *right, c.order == 0);
        EXPECT_EQ(*left < *right, c.order < 0);
    }
    // A version is exactly four parts of digits, with no empty part, sign or space. The last entry
    // has a ten-digit part that would still fit a 32-bit int, so the limit on a part is tighter
    // than that type's range.
    for (const char* bad : { "", "5.0.0", "5.0.0.41.1", "5.0.0.a", "5..0.41", "5.0.0.41 ", "+5.0.0.41",
             "5.0.0.1234567890" }) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(Version::parse(bad).has_value());
    }
}

} // namespace
} // namespace tarnvel::upgrade
