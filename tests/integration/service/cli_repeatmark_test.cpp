// A kill aimed between a receipt printer taking the last byte of a job and the journal's
// "printed": the headless runner prints the receipt (1201) to a stand-in ESC/POS printer on
// 127.0.0.1 that takes every byte and then keeps its answers back, so that the runner waits in
// its checks after the document while the test kills it.

#include "tests/integration/service/cli_station.h"
#include "tests/unit/engine/rawdecoder.h"

#include <poll.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <thread>

namespace {

using namespace tarnvel;
using namespace tarnvel::clitest;

// Answers the status requests (DLE EOT n: "ready") a job starts with; once `holdAfterCut` and
// the document's cut has come, it answers nothing more. Keeps the bytes of each connection.
class StandInPrinter {
public:
    explicit StandInPrinter(bool holdAfterCut)
        : m_hold(holdAfterCut)
    {
        m_listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof address;
        if (m_listener < 0 || ::bind(m_listener, reinterpret_cast<sockaddr*>(&address), size) != 0
            || ::listen(m_listener, 4) != 0 || ::getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &size) != 0)
            return;
        m_port = ntohs(address.sin_port);
        m_thread = std::thread([this] { serve(); });
    }
    ~StandInPrinter()
    {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
        if (m_listener >= 0)
            ::close(m_listener);
    }

    int port() const { return m_port; }
    bool cutSeen() const { return m_cut; }
    std::vector<std::string> connections() const
    {
        std::lock_guard lock(m_mutex);
        return m_connections;
    }

private:
    void serve()
    {
        std::vector<int> clients;
        while (!m_stop) {
            std::vector<pollfd> fds { { m_listener, POLLIN, 0 } };
            for (const int c : clients)
                fds.push_back({ c, POLLIN, 0 });
            if (::poll(fds.data(), fds.size(), 50) <= 0)
                continue;
            if (fds[0].revents & POLLIN) {
                const int c = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
                if (c >= 0) {
                    clients.push_back(c);
                    std::lock_guard lock(m_mutex);
                    m_connections.emplace_back();
                }
            }
            for (std::size_t i = 1; i < fds.size(); ++i) {
                if (!(fds[i].revents & (POLLIN | POLLHUP)))
                    continue;
                char buffer[65536];
                const ssize_t n = ::read(fds[i].fd, buffer, sizeof buffer);
                if (n <= 0) {
                    ::close(clients[i - 1]);
                    clients[i - 1] = -1; // left out of the poll from now on
                    continue;
                }
                std::lock_guard lock(m_mutex);
                std::string& all = m_connections[i - 1];
                const std::size_t before = all.size();
                all.append(buffer, static_cast<std::size_t>(n));
                // The document's cut (GS V), looked for in all that came now: on a slow machine
                // the cut and the requests after it arrive in one read. A GS V inside the picture
                // is harmless here, since nothing is asked while the picture comes.
                if (all.find("\x1d\x56", before > 0 ? before - 1 : 0) != std::string::npos)
                    m_cut = true;
                // A request waits for its answer: it is the last thing received.
                const bool request = all.size() >= 3 && all[all.size() - 3] == '\x10' && all[all.size() - 2] == '\x04';
                if (request && !(m_hold && m_cut))
                    (void)::send(fds[i].fd, "\x12", 1, MSG_NOSIGNAL);
            }
        }
        for (const int c : clients)
            if (c >= 0)
                ::close(c);
    }

    bool m_hold;
    int m_listener = -1;
    int m_port = 0;
    std::atomic<bool> m_stop { false };
    std::atomic<bool> m_cut { false };
    mutable std::mutex m_mutex;
    std::vector<std::string> m_connections;
    std::thread m_thread;
};

std::string fileText(const QString& path)
{
    std::ifstream in(path.toStdString(), std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The shipped receipt template, printing to `address`.
void useReceiptPrinter(const Station& station, const std::string& address)
{
    std::string file = fileText(QStringLiteral(TARNVEL_TEMPLATES_DIR "/prt_1201.fr5"));
    const std::size_t page = file.find("\"page\"");
    ASSERT_NE(page, std::string::npos);
    file.insert(file.find('{', page) + 1, "\"printer\":\"" + address + "\",");
    std::ofstream(station.path("prt_1201.fr5").toStdString(), std::ios::trunc) << file;
}

const engine::testing::DecodedJob* documentOf(const std::vector<engine::testing::DecodedJob>& jobs)
{
    for (const auto& job : jobs)
        if (!job.pages.empty())
            return &job;
    return nullptr;
}

// Catches a receipt printed a second time in silence after a kill between the printer's last
// byte and the journal's "printed" (every one of 64 aimed kills printed the job again): the job
// is "sent" in the journal the moment the printer took the last byte; the next run prints it
// once more, with "重打" above the receipt and "可能重复打印 <number>" in the log, acknowledges it
// and leaves the journal empty.
TEST(ServiceCliRepeats, AKillAfterTheLastByteReprintsOnlyWithTheMark)
{
    testsupport::SandboxFixture cloud;
    ASSERT_TRUE(cloud.ok()) << cloud.error();
    Station station(cloud);
    const auto login = station.run(loginArgs(station, cloud.firstPrintPort()), "123456\n");
    ASSERT_EQ(login.exitCode, 0) << login.out << login.err;
    const auto job = cloud.enqueue({ .progid = 1201 });
    ASSERT_TRUE(job.ok());
    const QString journalFile = station.path("telvarix.journal");

    std::vector<engine::testing::DecodedJob> first;
    {
        StandInPrinter holding(true);
        ASSERT_GT(holding.port(), 0);
        useReceiptPrinter(station, "escpos://127.0.0.1:" + std::to_string(holding.port()));
        QProcess process;
        station.start(process, { QStringLiteral("run"), QStringLiteral("--dir"), station.folder() });
        // Aimed: the printer has the whole receipt and the runner waits for its answer.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (fileText(journalFile).find("\tsent\t") == std::string::npos && process.state() == QProcess::Running
            && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        process.kill();
        ASSERT_TRUE(process.waitForFinished(10000));
        EXPECT_TRUE(holding.cutSeen()) << "killed before the last byte";
        const std::string journal = fileText(journalFile);
        EXPECT_TRUE(journal.starts_with(std::to_string(job->id) + "\t" + job->noteno + "\t")) << journal;
        EXPECT_NE(journal.find("\tsent\t"), std::string::npos) << journal;
        for (const std::string& bytes : holding.connections())
            first.push_back(engine::testing::decodeEscPos(bytes));
    }
    ASSERT_EQ(cloud.queue().size(), 1u) << "acknowledged although the runner never knew the end";

    StandInPrinter answering(false);
    useReceiptPrinter(station, "escpos://127.0.0.1:" + std::to_string(answering.port()) + "?pidwait=0");
    const auto again = station.run({ QStringLiteral("run"), QStringLiteral("--once"), QStringLiteral("--dir"), station.folder() });
    EXPECT_EQ(again.exitCode, 0) << again.out << again.err;
    EXPECT_NE(again.out.find("可能重复打印 " + job->noteno + "\n"), std::string::npos) << again.out;
    EXPECT_NE(again.out.find("正在打印 " + job->noteno + " ... ok"), std::string::npos) << again.out;
    EXPECT_TRUE(cloud.queue().empty()) << again.out;
    EXPECT_EQ(fileText(journalFile), "");

    // On the paper: the same receipt under one more line, the mark.
    std::vector<engine::testing::DecodedJob> second;
    for (const std::string& bytes : answering.connections())
        second.push_back(engine::testing::decodeEscPos(bytes));
    const auto* original = documentOf(first);
    const auto* copy = documentOf(second);
    ASSERT_TRUE(original && copy);
    ASSERT_EQ(copy->pages.size(), 1u);
    EXPECT_EQ(copy->pages[0].width, original->pages[0].width);
    EXPECT_GE(copy->pages[0].height - original->pages[0].height, 24) << "no line above the copy";
}

} // namespace
