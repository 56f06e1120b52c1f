#pragma once

#include <gtest/gtest.h>

#ifndef _WIN32
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

#include <atomic>
#include <string>
#include <thread>

namespace tarnvel::testsupport {

// A TSPL label printer on a loopback port, as far as its status goes: answers every status
// request (<ESC>!?) with one status byte and takes whatever else comes, for as many connections
// as come until it is destroyed.
#ifdef _WIN32
// Raw printer links are not built for Windows yet: the tests that talk to this printer are
// skipped there, and this stand-in only keeps them compiling.
class TsplResponder {
public:
    explicit TsplResponder(char) { }
    int port = 0;
    bool printed = false;
};
#else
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
    std::atomic<bool> printed { false }; // a PRINT command came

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
                if (got.find("PRINT 1,") != std::string::npos)
                    printed = true;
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

#endif

} // namespace tarnvel::testsupport
