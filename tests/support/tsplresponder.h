#pragma once

#include <gtest/gtest.h>

#ifdef _WIN32
#include <winsock2.h>
#include <ws2tcpip.h>
#else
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
using ResponderSocket = SOCKET;
inline int pollSockets(WSAPOLLFD* p, int timeoutMs) { return ::WSAPoll(p, 1, timeoutMs); }
inline void closeSocket(SOCKET s) { ::closesocket(s); }
inline int sendBytes(SOCKET s, const char* b, int n) { return ::send(s, b, n, 0); }
inline int readBytes(SOCKET s, char* b, int n) { return ::recv(s, b, n, 0); }
using ResponderPoll = WSAPOLLFD;
using ResponderSize = int;
#else
using ResponderSocket = int;
inline int pollSockets(pollfd* p, int timeoutMs) { return ::poll(p, 1, timeoutMs); }
inline void closeSocket(int s) { ::close(s); }
inline int sendBytes(int s, const char* b, int n) { return static_cast<int>(::write(s, b, static_cast<std::size_t>(n))); }
inline int readBytes(int s, char* b, int n) { return static_cast<int>(::read(s, b, static_cast<std::size_t>(n))); }
using ResponderPoll = pollfd;
using ResponderSize = socklen_t;
#endif

class TsplResponder {
public:
    explicit TsplResponder(char status)
        : m_status(status)
    {
#ifdef _WIN32
        WSADATA data;
        ::WSAStartup(MAKEWORD(2, 2), &data);
#endif
        m_listener = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a {};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        EXPECT_EQ(::bind(m_listener, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
        EXPECT_EQ(::listen(m_listener, 4), 0);
        ResponderSize size = sizeof a;
        ::getsockname(m_listener, reinterpret_cast<sockaddr*>(&a), &size);
        port = ntohs(a.sin_port);
        m_thread = std::thread([this] { serve(); });
    }
    ~TsplResponder()
    {
        m_stop = true;
        m_thread.join();
        closeSocket(m_listener);
    }
    int port = 0;
    std::atomic<bool> printed { false }; // a PRINT command came

private:
    void serve()
    {
        while (!m_stop) {
            ResponderPoll p { m_listener, POLLIN, 0 };
            if (pollSockets(&p, 50) <= 0)
                continue;
            const ResponderSocket fd = ::accept(m_listener, nullptr, nullptr);
            std::string got;
            while (!m_stop) {
                ResponderPoll r { fd, POLLIN, 0 };
                if (pollSockets(&r, 50) <= 0)
                    continue;
                char buffer[256];
                const int n = readBytes(fd, buffer, sizeof buffer);
                if (n <= 0)
                    break;
                got.append(buffer, static_cast<std::size_t>(n));
                if (got.find("PRINT 1,") != std::string::npos)
                    printed = true;
                for (std::size_t at; (at = got.find("\x1b!?")) != std::string::npos;) {
                    got.erase(0, at + 3);
                    (void)sendBytes(fd, &m_status, 1);
                }
            }
            closeSocket(fd);
        }
    }

    char m_status;
    ResponderSocket m_listener {};
    std::atomic<bool> m_stop { false };
    std::thread m_thread;
};

} // namespace tarnvel::testsupport
