#include "core/api/curltransport.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// How the transport keeps, replaces and shares connections, against a server on raw sockets
// that can do what an HTTP library would not: keep a connection and close it silently, or read
// a request and close without answering.
namespace tarnvel::api {
namespace {

enum class Reply {
    Answer,        // answers and keeps the connection
    AnswerAndClose, // answers and closes without saying so in the headers
    Vanish,        // reads the request and closes without a byte of answer
};

class RawServer {
public:
    // Decides the reply to each request from its connection's number (from 0), the request's
    // number on that connection (from 0) and its body.
    using Script = std::function<Reply(int connection, int request, const std::string& body)>;

    explicit RawServer(Script script, std::chrono::milliseconds delay = {})
        : m_script(std::move(script))
        , m_delay(delay)
    {
        m_listener = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof address);
        ::listen(m_listener, 64);
        socklen_t length = sizeof address;
        ::getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length);
        m_port = ntohs(address.sin_port);
        m_acceptor = std::thread([this] { acceptLoop(); });
    }

    ~RawServer()
    {
        m_ending = true;
        ::shutdown(m_listener, SHUT_RDWR);
        m_acceptor.join();
        ::close(m_listener);
        {
            const std::lock_guard lock(m_mutex);
            for (const int fd : m_open)
                ::shutdown(fd, SHUT_RDWR);
        }
        for (std::thread& t : m_connections)
            t.join();
    }

    std::string url() const { return "http://127.0.0.1:" + std::to_string(m_port) + "/morvane/api?action=x"; }
    int connections() const { return m_accepted; }
    // Waits (two seconds at most) until the server has closed `count` connections.
    bool waitClosed(int count) const
    {
        for (int i = 0; i < 2000 && m_closed < count; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return m_closed >= count;
    }
    int mostAtOnce() const { return m_mostAtOnce; }
    // The bodies read, in the order they came, over every connection.
    std::vector<std::string> received() const
    {
        const std::lock_guard lock(m_mutex);
        return m_received;
    }

private:
    void acceptLoop()
    {
        for (;;) {
            const int fd = ::accept(m_listener, nullptr, nullptr);
            if (fd < 0 || m_ending) {
                if (fd >= 0)
                    ::close(fd);
                return;
            }
            const int number = m_accepted++;
            const std::lock_guard lock(m_mutex);
            m_open.push_back(fd);
            m_connections.emplace_back([this, fd, number] { serve(fd, number); });
        }
    }

    // One request: headers up to the blank line, then Content-Length bytes; false at the end.
    static bool readRequest(int fd, std::string& pending, std::string& body)
    {
        for (;;) {
            const std::size_t end = pending.find("\r\n\r\n");
            if (end != std::string::npos) {
                const std::size_t lengthAt = pending.find("Content-Length: ");
                const std::size_t length = lengthAt < end ? std::stoul(pending.substr(lengthAt + 16)) : 0;
                if (pending.size() >= end + 4 + length) {
                    body = pending.substr(end + 4, length);
                    pending.erase(0, end + 4 + length);
                    return true;
                }
            }
            char buffer[4096];
            const ssize_t got = ::recv(fd, buffer, sizeof buffer, 0);
            if (got <= 0)
                return false;
            pending.append(buffer, static_cast<std::size_t>(got));
        }
    }

    void serve(int fd, int connection)
    {
        std::string pending;
        std::string body;
        for (int request = 0; readRequest(fd, pending, body); ++request) {
            const int busy = ++m_busy;
            for (int most = m_mostAtOnce; busy > most && !m_mostAtOnce.compare_exchange_weak(most, busy);)
                ;
            {
                const std::lock_guard lock(m_mutex);
                m_received.push_back(body);
            }
            const Reply reply = m_script(connection, request, body);
            if (reply == Reply::Vanish) {
                --m_busy;
                break;
            }
            std::this_thread::sleep_for(m_delay);
            const std::string answer = nlohmann::json { { "echo", body } }.dump();
            const std::string response = "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: "
                + std::to_string(answer.size()) + "\r\n\r\n" + answer;
            --m_busy;
            if (::send(fd, response.data(), response.size(), MSG_NOSIGNAL) < 0 || reply == Reply::AnswerAndClose)
                break;
        }
        ::shutdown(fd, SHUT_RDWR);
        ++m_closed;
        // Closed once the peer has seen the end, so that a late request meets a reset.
        char drain[256];
        while (::recv(fd, drain, sizeof drain, 0) > 0)
            ;
        const std::lock_guard lock(m_mutex);
        std::erase(m_open, fd);
        ::close(fd);
    }

    Script m_script;
    std::chrono::milliseconds m_delay;
    int m_listener = -1;
    int m_port = 0;
    std::atomic<bool> m_ending { false };
    std::atomic<int> m_accepted { 0 };
    std::atomic<int> m_closed { 0 };
    std::atomic<int> m_busy { 0 };
    std::atomic<int> m_mostAtOnce { 0 };
    mutable std::mutex m_mutex;
    std::vector<int> m_open;
    std::vector<std::string> m_received;
    std::thread m_acceptor;
    std::vector<std::thread> m_connections;
};

std::vector<FormField> form(const std::string& value) { return { FormField { "data", value } }; }
std::string echoed(const std::string& value) { return nlohmann::json { { "echo", "data=" + value } }.dump(); }

bool failed(const std::string& answer)
{
    const auto parsed = nlohmann::json::parse(answer, nullptr, false);
    return parsed.is_object() && parsed.contains("syserror1");
}

// Catches a connection per call (every call paying a new handshake) and a cache that does not
// outlive the call: calls one after another, and calls started ahead, share one connection.
TEST(CurlConnections, OneConnectionCarriesTheCallsOneAfterAnother)
{
    RawServer server([](int, int, const std::string&) { return Reply::Answer; });
    CurlTransport transport(5000, 5000);
    for (const char* value : { "a", "b", "c" })
        EXPECT_EQ(transport.post(server.url(), form(value)), echoed(value));
    const Transport::Ticket ahead = transport.start(server.url(), form("d"), 4);
    EXPECT_EQ(transport.take(ahead), echoed("d"));
    EXPECT_EQ(transport.postOnce(server.url(), form("e")), echoed("e"));
    EXPECT_EQ(server.connections(), 1);
    EXPECT_EQ(transport.stats().connections, 1u);
    EXPECT_EQ(transport.stats().calls, 5u);
}

// A server that closes a kept connection, between calls or with a request on it: the caller
// sees nothing of it, except that a call that must not reach the server twice fails rather
// than being sent again.
TEST(CurlConnections, ClosedConnectionsAreReplacedWithoutSendingAnAcknowledgementTwice)
{
    struct Case {
        const char* name;
        Reply second;  // what the first connection does with the second request
        bool once;     // the second call is sent with postOnce
        bool answered; // the second call has its answer
        std::vector<std::string> received;
        int connections;
    };
    const std::vector<Case> cases {
        { "closed between calls", Reply::AnswerAndClose, false, true, { "data=1", "data=2", "data=3" }, 2 },
        { "closed between calls, once-only call", Reply::AnswerAndClose, true, true, { "data=1", "data=2", "data=3" }, 2 },
        // libcurl sends a request again on a new connection when the kept one closed without
        // a byte of answer: a read may come twice, the acknowledgement may not.
        { "closed with a read on it", Reply::Vanish, false, true, { "data=1", "data=2", "data=2", "data=3" }, 2 },
        // The new connection libcurl opened to send it again is given up with the call.
        { "closed with the acknowledgement on it", Reply::Vanish, true, false, { "data=1", "data=2", "data=3" }, 3 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const bool vanish = c.second == Reply::Vanish;
        RawServer server([&](int connection, int request, const std::string&) {
            if (connection == 0 && request == (vanish ? 1 : 0))
                return c.second;
            return Reply::Answer;
        });
        CurlTransport transport(5000, 5000);
        EXPECT_EQ(transport.post(server.url(), form("1")), echoed("1"));
        // Between calls: the server's end of the connection is closed before the next call.
        // (Were the next request already on its way, it would be that of the vanishing cases.)
        if (!vanish) {
            ASSERT_TRUE(server.waitClosed(1));
        }
        const std::string second = c.once ? transport.postOnce(server.url(), form("2")) : transport.post(server.url(), form("2"));
        if (c.answered) {
            EXPECT_EQ(second, echoed("2"));
        } else {
            EXPECT_TRUE(failed(second)) << second;
            EXPECT_NE(second.find("not sent again"), std::string::npos) << second;
        }
        EXPECT_EQ(transport.post(server.url(), form("3")), echoed("3"));
        EXPECT_EQ(server.received(), c.received);
        EXPECT_EQ(server.connections(), c.connections);
    }
}

// Catches calls started ahead that wait for each other, a bound that is not kept, answers
// handed to the wrong ticket when they come back in another order, and a dropped call that
// blocks the ones behind it.
TEST(CurlConnections, CallsStartedAheadRunTogetherWithinTheirBound)
{
    RawServer server([](int, int, const std::string&) { return Reply::Answer; }, std::chrono::milliseconds(50));
    CurlTransport transport(5000, 5000);
    std::vector<Transport::Ticket> tickets;
    for (int i = 0; i < 9; ++i)
        tickets.push_back(transport.start(server.url(), form(std::to_string(i)), 3));
    transport.drop(tickets[5]); // waiting its turn
    for (int i = 8; i >= 0; --i) {
        if (i != 5) {
            EXPECT_EQ(transport.take(tickets[static_cast<std::size_t>(i)]), echoed(std::to_string(i)));
        }
    }
    EXPECT_EQ(server.mostAtOnce(), 3);
    EXPECT_EQ(transport.stats().mostInFlight, 3);
    EXPECT_EQ(server.connections(), 3);

    // A call cut off under way holds up neither the one beside it nor the next.
    const Transport::Ticket cut = transport.start(server.url(), form("cut"), 3);
    const Transport::Ticket beside = transport.start(server.url(), form("beside"), 3);
    transport.drop(cut);
    EXPECT_EQ(transport.take(beside), echoed("beside"));
    EXPECT_EQ(transport.post(server.url(), form("next")), echoed("next"));
}

} // namespace
} // namespace tarnvel::api
