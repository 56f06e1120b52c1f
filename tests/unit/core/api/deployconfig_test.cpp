#include "core/api/deployconfig.h"
#include "core/common/coreerror.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>

namespace tarnvel::api {
namespace {

// Mixes CRLF and LF endings on purpose, and gives values leading or trailing spaces, "=", ";", "#"
// and quotes, which must all survive. Other tests search this text for exact pieces, line endings
// included, so an edit here must keep those pieces.
const std::string ValidFile = "[server]\r\n"
                              "api_host=api.example.test\r\n"
                              "upgrade_host=127.0.0.1\r\n"
                              "[protocol]\n"
                              "; comment lines are skipped\n"
                              "signature_salt= a;b#c\"d'ef\n"
                              "key_prefix=k=p;re \n"
                              "key_suffix=0123456789\n"
                              "password_prefix=pw#Pre\n"
                              "device_prefix=TarnvelDev-01\n"
                              "common_suffix=C;s 5\n"
                              "[upgrade]\n"
                              "public_key=\n";

// Catches trimmed values, values cut at ";" or "#", splitting at the last "=", CR left on
// values, and keys read from the wrong section.
TEST(DeployConfig, ValuesAreLiteral)
{
    // Only the first "=" separates: "key_prefix=k=p;re " gives "k=p;re ", with its final space.
    auto config = DeployConfig::parse(ValidFile);
    ASSERT_TRUE(config.ok()) << config.error().text();
    EXPECT_EQ(config->apiHost, "api.example.test");
    EXPECT_EQ(config->upgradeHost, "127.0.0.1");
    EXPECT_EQ(config->protocol.signatureSalt, " a;b#c\"d'ef");
    EXPECT_EQ(config->protocol.keyPrefix, "k=p;re ");
    EXPECT_EQ(config->protocol.keySuffix, "0123456789");
    EXPECT_EQ(config->protocol.commonSuffix, "C;s 5");
    EXPECT_EQ(config->upgradePublicKey, "");
}

// Catches errors that do not name the key, and values of the wrong length or alphabet accepted.
TEST(DeployConfig, ErrorsNameTheKey)
{
    // Works on a fresh copy, so the cases do not affect each other. A piece that is not found is
    // reported first, since replace then throws std::out_of_range for the position npos.
    const auto replaced = [](const std::string& from, const std::string& to) {
        std::string text = ValidFile;
        const std::size_t pos = text.find(from);
        EXPECT_NE(pos, std::string::npos) << from;
        return text.replace(pos, from.size(), to);
    };
    // Lengths are exact: dropping the final space of key_prefix leaves six characters instead of
    // seven, and an eleventh character in key_suffix is one too many. Ports 0 and 65536 lie just
    // outside the valid range, and an IPv6 address without brackets is refused. A key repeated in
    // a reopened section is an error, not an override. A broken section header has no key to name,
    // so its line is given, counted from 1.
    const struct {
        std::string text;
        std::string where;
    } cases[] = {
        { replaced("key_prefix=k=p;re \n", ""), "protocol.key_prefix" },
        { replaced("key_prefix=k=p;re \n", "key_prefix=k=p;re\n"), "protocol.key_prefix" },
        { replaced("key_suffix=0123456789", "key_suffix=0123456789A"), "protocol.key_suffix" },
        { replaced("password_prefix=pw#Pre", "password_prefix=pw\tPre"), "protocol.password_prefix" },
        { replaced("common_suffix=C;s 5", "common_suffix=C;s 密"), "protocol.common_suffix" },
        { replaced("api_host=api.example.test", "api_host="), "server.api_host" },
        { replaced("api_host=api.example.test", "api_host=evil/path?x"), "server.api_host" },
        { replaced("upgrade_host=127.0.0.1\r\n", ""), "server.upgrade_host" },
        { replaced("upgrade_host=127.0.0.1", "upgrade_host=127.0.0.1:0"), "server.upgrade_host" },
        { replaced("upgrade_host=127.0.0.1", "upgrade_host=127.0.0.1:65536"), "server.upgrade_host" },
        { replaced("upgrade_host=127.0.0.1", "upgrade_host=127.0.0.1:"), "server.upgrade_host" },
        { replaced("upgrade_host=127.0.0.1", "upgrade_host=::1"), "server.upgrade_host" },
        { replaced("public_key=", "public_key=AAAA"), "upgrade.public_key" },
        { replaced("[upgrade]\npublic_key=\n", ""), "upgrade.public_key" },
        { ValidFile + "[protocol]\nkey_suffix=0123456789\n", "protocol.key_suffix" },
        { replaced("[protocol]\n", "[protocol\n"), "line 4" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.where);
        auto config = DeployConfig::parse(c.text);
        ASSERT_FALSE(config.ok());
        EXPECT_EQ(config.error().where, c.where) << config.error().text();
    }
}

// The 44 base64 characters with one "=" make 11 * 3 - 1 = 32 bytes. The config keeps the key as
// the base64 text, not as decoded bytes. The 11 below is the length of "public_key=".
TEST(DeployConfig, PublicKeyMustBe32Bytes)
{
    std::string text = ValidFile;
    text.replace(text.find("public_key="), 11, "public_key=AAECAwQFBgcICQoLDA0ODxAREhMUFRYXGBkaGxwdHh8=");
    auto config = DeployConfig::parse(text);
    ASSERT_TRUE(config.ok()) << config.error().text();
    EXPECT_EQ(config->upgradePublicKey, "AAECAwQFBgcICQoLDA0ODxAREhMUFRYXGBkaGxwdHh8=");
}

// Catches a missing file reported without its path, and the shipped file drifting from the rules.
TEST(DeployConfig, LoadNamesTheFileAndShippedFileParses)
{
    auto missing = DeployConfig::load("no-such-dir/telvarix.deploy.ini");
    ASSERT_FALSE(missing.ok());
    EXPECT_NE(missing.error().where.find("no-such-dir/telvarix.deploy.ini"), std::string::npos);

    // The path is joined from adjacent literals at compile time, so the macro must expand to a
    // string literal.
    auto shipped = DeployConfig::load(TARNVEL_SOURCE_DIR "/config/telvarix.deploy.ini");
    ASSERT_TRUE(shipped.ok()) << shipped.error().text();
    EXPECT_EQ(shipped->apiHost, "127.0.0.1");
}

// Catches a deployment file read whole whatever its size: beyond 1 MB it is refused with a code
// of its own and the file named, before it takes the memory; a device without end included.
TEST(DeployConfig, ALargerFileThanTheBoundIsRefused)
{
    const auto folder = std::filesystem::temp_directory_path() / ("deployconfig-" + std::to_string(std::random_device {}()));
    std::filesystem::create_directories(folder);
    const std::string padded = ValidFile + ";" + std::string(DeployConfig::MaxFileBytes - ValidFile.size() - 2, 'x') + "\n";
    ASSERT_EQ(padded.size(), DeployConfig::MaxFileBytes);
    const struct {
        const char* name;
        std::string text;
        ErrorCode code; // none for a file that is read
    } cases[] = {
        { "exactly the bound", padded, {} },
        { "one byte beyond", padded + ";", CoreError::TooLarge },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = (folder / c.name).string();
        std::ofstream(path, std::ios::binary) << c.text;
        const auto config = DeployConfig::load(path);
        if (c.code.empty()) {
            EXPECT_TRUE(config.ok()) << config.error().text();
            continue;
        }
        ASSERT_FALSE(config.ok());
        EXPECT_EQ(config.error().code, c.code);
        EXPECT_EQ(config.error().where, path);
    }
#ifndef _WIN32
    const auto endless = DeployConfig::load("/dev/zero");
    ASSERT_FALSE(endless.ok());
    EXPECT_EQ(endless.error().code, CoreError::TooLarge);
#endif
    std::filesystem::remove_all(folder);
}

// The flag picks port 62210 or 62211 for apiHost. A third argument that is not empty replaces the
// whole address, port included.
TEST(DeployConfig, ApiAddress)
{
    DeployConfig config;
    config.apiHost = "api.example.test";
    EXPECT_EQ(apiAddress(config, false, ""), "http://api.example.test:62210");
    EXPECT_EQ(apiAddress(config, true, ""), "http://api.example.test:62211");
    EXPECT_EQ(apiAddress(config, true, "http://10.1.2.3:8000"), "http://10.1.2.3:8000");
}

// Catches the default port lost, a named port doubled, and an IPv6 literal's colons taken for a port.
TEST(DeployConfig, UpgradeAddress)
{
    const struct {
        std::string host;
        std::string address;
    } cases[] = {
        { "upgrade.example.test", "http://upgrade.example.test:8080" },
        { "127.0.0.1:18080", "http://127.0.0.1:18080" },
        { "[::1]", "http://[::1]:8080" },
        { "[::1]:9000", "http://[::1]:9000" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.host);
        std::string text = ValidFile;
        text.replace(text.find("upgrade_host=127.0.0.1"), 22, "upgrade_host=" + c.host);
        auto config = DeployConfig::parse(text);
        ASSERT_TRUE(config.ok()) << config.error().text();
        EXPECT_EQ(upgradeAddress(*config), c.address);
    }
}

} // namespace
} // namespace tarnvel::api
