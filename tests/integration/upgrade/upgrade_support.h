#pragma once

#include "core/api/envelope.h"
#include "platform/upgrade/upgrader.h"
#include "tools/release/releasekey.h"
#include "tools/sandbox/upgradehost.h"
#include "tests/support/files.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <string>

namespace tarnvel::upgradetest {

// Two Ed25519 keys made for these tests only: the publisher's and a stranger's.
inline constexpr const char* OurKeyPem = "-----BEGIN PRIVATE KEY-----\n"
                                         "MC4CAQAwBQYDK2VwBCIEIL1YXOe9LPF9UeJlTESJ2CV8RPfQT+ypDpJ9Gqt6mrUd\n"
                                         "-----END PRIVATE KEY-----\n";
inline constexpr const char* OtherKeyPem = "-----BEGIN PRIVATE KEY-----\n"
                                           "MC4CAQAwBQYDK2VwBCIEINUXLyGBAUUpdDqWkgWEpUAPtSi0b0k/HoQREeZkLGDk\n"
                                           "-----END PRIVATE KEY-----\n";
inline constexpr const char* Running = "5.0.0.41";

// A program that says which version it is: what "the program still starts" is checked with.
inline QByteArray programText(const std::string& version)
{
    return QByteArray::fromStdString("#!/bin/sh\necho " + version + "\n");
}

using tarnvel::testing::readFile;
using tarnvel::testing::writeFile;

// A station on the running version and the sandbox's upgrade host serving a publish folder.
struct UpgradeRig {
    UpgradeRig()
        : host(dir.filePath(QStringLiteral("host")).toStdString())
    {
        QDir(dir.path()).mkpath(QStringLiteral("host"));
        QDir(dir.path()).mkpath(QStringLiteral("station"));
        EXPECT_TRUE(writeFile(keyPath("ours"), OurKeyPem));
        EXPECT_TRUE(writeFile(keyPath("other"), OtherKeyPem));
        EXPECT_TRUE(installProgram("telvarix", programText(Running)));
        EXPECT_TRUE(installProgram("telvarix-cli", programText(Running)));
        auto bound = host.start();
        EXPECT_TRUE(bound.ok()) << (bound ? "" : bound.error().text());
    }

    QString keyPath(const char* name) const { return dir.filePath(QString::fromUtf8(name) + QStringLiteral(".pem")); }
    QString station() const { return dir.filePath(QStringLiteral("station")) + QLatin1Char('/'); }
    QString stationFile(const QString& name) const { return station() + name; }

    bool installProgram(const char* name, const QByteArray& bytes) const
    {
        const QString path = stationFile(QString::fromUtf8(name));
        return writeFile(path, bytes)
            && QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    // The public key the station trusts.
    std::string publicKey(const char* name = "ours") const
    {
        auto key = release::ReleaseKey::load(keyPath(name).toStdString());
        EXPECT_TRUE(key.ok());
        return key ? api::base64Encode(key->publicKey()) : std::string();
    }

    upgrade::UpgradeSetup setup() const
    {
        upgrade::UpgradeSetup s;
        s.hostUrl = host.url();
        s.publicKey = publicKey();
        s.programFolder = station();
        s.running = *upgrade::Version::parse(Running);
        return s;
    }

    // Publishes `version` of both programs (each prints its version) signed with `keyName`.
    void publish(const std::string& version, const char* keyName = "ours", const std::string& notes = "修复若干问题")
    {
        upgrade::UpgradeInfo info;
        info.version = *upgrade::Version::parse(version);
        info.notes = notes;
        for (const char* name : { "telvarix", "telvarix-cli" }) {
            // Large enough to come in many pieces, so that a download can be cut or cancelled.
            QByteArray bytes = programText(version) + "# " + QByteArray(256 * 1024, 'x') + "\n";
            ASSERT_TRUE(writeFile(dir.filePath(QStringLiteral("host/") + QString::fromUtf8(name)), bytes));
            info.files.push_back({ name, static_cast<std::uint64_t>(bytes.size()), upgrade::sha256Hex(bytes.toStdString()) });
        }
        auto key = release::ReleaseKey::load(keyPath(keyName).toStdString());
        ASSERT_TRUE(key.ok());
        auto signature = key->sign(upgrade::canonicalForm(info));
        ASSERT_TRUE(signature.ok());
        ASSERT_TRUE(writeFile(dir.filePath(QStringLiteral("host/telvarix.inf")),
            QByteArray::fromStdString(upgrade::writeInfoFile(info, *signature))));
    }

    // What the station's program prints when it is started; empty when it does not start.
    QString runProgram(const char* name = "telvarix") const
    {
        QProcess process;
        process.start(stationFile(QString::fromUtf8(name)), {});
        if (!process.waitForFinished(10000) || process.exitCode() != 0)
            return {};
        return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
    }

    // Files in the station other than the two programs and their backups.
    QStringList leftovers() const
    {
        QStringList names = QDir(station()).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot);
        names.removeAll(QStringLiteral("telvarix"));
        names.removeAll(QStringLiteral("telvarix-cli"));
        names.removeAll(QStringLiteral("telvarix.bak"));
        names.removeAll(QStringLiteral("telvarix-cli.bak"));
        names.removeAll(QStringLiteral("telvarix.deploy.ini"));
        return names;
    }

    QTemporaryDir dir;
    sandbox::UpgradeHost host;
};

} // namespace tarnvel::upgradetest
