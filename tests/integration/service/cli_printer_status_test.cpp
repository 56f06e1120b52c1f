// telvarix-cli printer-status against a label printer on a loopback port.

#include <QProcess>
#include <QStringList>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <string>
#include <thread>

#ifndef TELVARIX_CLI
#define TELVARIX_CLI "telvarix-cli"
#endif

namespace {

// Answers every TSPL status request (<ESC>!?) with one status byte, for as many connections as
// come until it is destroyed.
class TsplResponder {
public:
    explicit TsplResponder(char status)
        : m_status(status)
    {
        m_listener = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a {};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        EXPECT_EQ(::bind(m_listener, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
        EXPECT_EQ(::listen(m_listener, 4), 0);
        socklen_t size = sizeof a;
        ::getsockname(m_listener, reinterpret_cast<sockaddr*>(&a), &size);
        port = ntohs(a.sin_port);
        m_thread = std::thread([this] { serve(); });
    }
    ~TsplResponder()
    {
        m_stop = true;
        m_thread.join();
        ::close(m_listener);
    }
    int port = 0;

private:
    void serve()
    {
        while (!m_stop) {
            pollfd p { m_listener, POLLIN, 0 };
            if (::poll(&p, 1, 50) <= 0)
                continue;
            const int fd = ::accept(m_listener, nullptr, nullptr);
            std::string got;
            while (!m_stop) {
                pollfd r { fd, POLLIN, 0 };
                if (::poll(&r, 1, 50) <= 0)
                    continue;
                char buffer[256];
                const ssize_t n = ::read(fd, buffer, sizeof buffer);
                if (n <= 0)
                    break;
                got.append(buffer, static_cast<std::size_t>(n));
                for (std::size_t at; (at = got.find("\x1b!?")) != std::string::npos;) {
                    got.erase(0, at + 3);
                    (void)::write(fd, &m_status, 1);
                }
            }
            ::close(fd);
        }
    }

    char m_status;
    int m_listener = -1;
    std::atomic<bool> m_stop { false };
    std::thread m_thread;
};

struct Outcome {
    int exitCode = -1;
    std::string out;
};

Outcome printerStatus(const QStringList& args)
{
    QProcess process;
    process.start(QStringLiteral(TELVARIX_CLI), QStringList { QStringLiteral("printer-status") } + args);
    EXPECT_TRUE(process.waitForFinished(20000));
    return { process.exitCode(), process.readAllStandardOutput().toStdString() + process.readAllStandardError().toStdString() };
}

} // namespace

// Support staff read the printer's state in words; scripts read the exit code.
TEST(PrinterStatusCli, TellsTheStateInWordsAndByExitCode)
{
    TsplResponder ready('\x00'), paperOut('\x04'), open('\x01');
    int refused;
    {
        TsplResponder gone('\x00');
        refused = gone.port;
    }
    const auto at = [](int port) { return QStringLiteral("tspl://127.0.0.1:%1").arg(port); };
    const struct {
        const char* name;
        QStringList args;
        int exitCode;
        const char* words;
    } cases[] = {
        { "ready", { at(ready.port) }, 0, "打印机就绪" },
        { "paper out", { at(paperOut.port) }, 1, "打印机缺纸" },
        { "cover open", { at(open.port) }, 1, "打印机盖未关" },
        { "switched off", { at(refused) }, 1, "打印机离线" },
        { "no address", {}, 2, "usage: telvarix-cli printer-status ADDRESS" },
        { "bad address", { QStringLiteral("tspl://127.0.0.1?dpi=150") }, 2, "dpi must be 203 or 300" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Outcome outcome = printerStatus(c.args);
        EXPECT_EQ(outcome.exitCode, c.exitCode);
        EXPECT_NE(outcome.out.find(c.words), std::string::npos) << outcome.out;
    }
}
