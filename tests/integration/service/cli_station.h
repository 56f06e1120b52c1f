#pragma once

#include "core/settings/inidocument.h"
#include "platform/passwordprotector.h"
#include "tests/integration/sandbox_fixture.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>
#include <string>

#ifndef _WIN32
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

// What the tests of telvarix-cli run as a process share: a program folder pointed at the
// sandbox, the command started without a display, and waits on its output.
#ifndef TELVARIX_CLI
#define TELVARIX_CLI "telvarix-cli"
#endif

namespace tarnvel::clitest {

// A program folder whose settings point at the sandbox, with a user configuration folder of its
// own for the key that protects the password hash.
struct Station {
    explicit Station(const testsupport::SandboxFixture& cloud)
    {
        EXPECT_TRUE(cloud.writeProgramFolder(folder().toStdString()).ok());
    }

    QString folder() const { return dir.filePath(QStringLiteral("station")); }
    QString path(const char* name) const { return QDir(folder()).filePath(QString::fromUtf8(name)); }

    void setOption(const std::string& key, const std::string& value) const
    {
        QFile file(path("telvarix.ini"));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        auto doc = settings::IniDocument::parse(file.readAll().toStdString());
        file.close();
        doc.set("option", key, value);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(QByteArray::fromStdString(doc.text()));
    }

    std::string option(const std::string& key) const
    {
        QFile file(path("telvarix.ini"));
        if (!file.open(QIODevice::ReadOnly))
            return "<no file>";
        return settings::IniDocument::parse(file.readAll().toStdString()).value("option", key).value_or("<absent>");
    }

    platform::PasswordProtector protector() const
    {
        return platform::PasswordProtector(dir.filePath(QStringLiteral("config/tarnvel/telvarix.key")));
    }

    // The command without a display and without a chosen Qt platform: it must pick its own.
    void start(QProcess& process, const QStringList& args) const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove(QStringLiteral("QT_QPA_PLATFORM"));
        env.remove(QStringLiteral("DISPLAY"));
        env.remove(QStringLiteral("WAYLAND_DISPLAY"));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), dir.filePath(QStringLiteral("config")));
        process.setProcessEnvironment(env);
        process.start(QStringLiteral(TELVARIX_CLI), args);
        ASSERT_TRUE(process.waitForStarted(10000));
    }

    struct Outcome {
        int exitCode = -1;
        std::string out;
        std::string err;
    };

    Outcome run(const QStringList& args, const QByteArray& input = {}) const
    {
        QProcess process;
        start(process, args);
        process.write(input);
        process.closeWriteChannel();
        EXPECT_TRUE(process.waitForFinished(120000));
        return { process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            process.readAllStandardOutput().toStdString(), process.readAllStandardError().toStdString() };
    }

    QTemporaryDir dir;
};

inline QStringList loginArgs(const Station& station, const std::string& port = {})
{
    QStringList args { QStringLiteral("login"), QStringLiteral("--account"), QStringLiteral("demo"),
        QStringLiteral("--employee"), QStringLiteral("001"), QStringLiteral("--password-stdin"), QStringLiteral("--dir"),
        station.folder() };
    if (!port.empty())
        args << QStringLiteral("--port") << QString::fromStdString(port);
    return args;
}

// A loopback port that refuses connections for the lifetime of this object: bound, never
// listening, so that no other server can take it meanwhile.
struct ClosedPort {
    ClosedPort()
    {
#ifndef _WIN32
        fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof address;
        if (fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr*>(&address), size) == 0
            && ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) == 0)
            port = ntohs(address.sin_port);
#endif
    }
    ~ClosedPort()
    {
#ifndef _WIN32
        if (fd >= 0)
            ::close(fd);
#endif
    }
    ClosedPort(const ClosedPort&) = delete;
    ClosedPort& operator=(const ClosedPort&) = delete;
    int fd = -1;
    int port = 0;
};

inline const QRegularExpression Stamped(QStringLiteral("^\\d{4}-\\d{2}-\\d{2} \\d{2}:\\d{2}:\\d{2} "));

// Waits until the process has written `needle` to standard output `times` times.
inline bool waitForOutput(QProcess& process, std::string& out, const std::string& needle, int times)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < deadline) {
        process.waitForReadyRead(200);
        out += process.readAllStandardOutput().toStdString();
        int found = 0;
        for (std::size_t at = out.find(needle); at != std::string::npos; at = out.find(needle, at + 1))
            ++found;
        if (found >= times)
            return true;
        if (process.state() == QProcess::NotRunning)
            return false;
    }
    return false;
}

} // namespace tarnvel::clitest
