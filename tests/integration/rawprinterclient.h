#pragma once

#include <arpa/inet.h>
#include <chrono>
#include <netinet/in.h>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>

// A client of a raw printer port on 127.0.0.1, as the service is one: connect, send bytes,
// wait a bounded time for the printer's answers.
namespace tarnvel::testsupport {

class RawPrinterClient {
public:
    explicit RawPrinterClient(int port)
    {
        m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(static_cast<std::uint16_t>(port));
        if (m_fd >= 0
            && ::connect(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
            ::close(m_fd);
            m_fd = -1;
        }
    }
    ~RawPrinterClient() { close(); }
    RawPrinterClient(const RawPrinterClient&) = delete;
    RawPrinterClient& operator=(const RawPrinterClient&) = delete;

    bool connected() const { return m_fd >= 0; }

    // False when the printer closed the connection before it took every byte.
    bool send(const std::string& bytes)
    {
        std::size_t sent = 0;
        while (m_fd >= 0 && sent < bytes.size()) {
            const ssize_t n = ::send(m_fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
            if (n <= 0)
                return false;
            sent += static_cast<std::size_t>(n);
        }
        return m_fd >= 0;
    }

    // What the printer answers within `timeoutMs`, until `count` bytes came or it closed.
    std::string receive(std::size_t count, int timeoutMs = 2000)
    {
        std::string out;
        const auto deadline
            = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        while (m_fd >= 0 && out.size() < count) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now())
                                  .count();
            pollfd readable { m_fd, POLLIN, 0 };
            if (left <= 0 || ::poll(&readable, 1, static_cast<int>(left)) <= 0)
                break;
            char buffer[4096];
            const ssize_t n = ::recv(m_fd, buffer, std::min(sizeof buffer, count - out.size()), 0);
            if (n <= 0) {
                m_closedByPrinter = true;
                break;
            }
            out.append(buffer, static_cast<std::size_t>(n));
        }
        return out;
    }

    // True once a receive() saw the printer end the connection.
    bool closedByPrinter() const { return m_closedByPrinter; }

    void close()
    {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = -1;
    }

private:
    int m_fd = -1;
    bool m_closedByPrinter = false;
};

} // namespace tarnvel::testsupport
