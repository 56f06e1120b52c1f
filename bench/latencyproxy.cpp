// tarnvel-latency-proxy: a TCP relay on 127.0.0.1 that delays every byte by a fixed time in
// each direction, as a shop's link to its cloud does, and logs what passes: connections opened
// and closed, and the start of every HTTP request with the action of its URL and the number of
// requests then waiting for an answer. A new connection also pays the handshake's round trip
// before its first byte goes on.
//
// usage: tarnvel-latency-proxy --target PORT [--delay-ms 25] [--port 0] [--log FILE]
// Prints "listening on 127.0.0.1:PORT" once it listens; runs until SIGINT or SIGTERM.
// Log lines: "<ms since start> open|close <connection>" and
// "<ms> request <connection> <action> <requests waiting for an answer>".

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <list>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

volatile std::sig_atomic_t g_ending = 0;
void onSignal(int) { g_ending = 1; }

struct Chunk {
    Clock::time_point due;
    std::string bytes;
    std::size_t sent = 0;
};

// One direction of a connection: bytes read from `from`, written to `to` once due.
struct Flow {
    int from = -1;
    int to = -1;
    std::deque<Chunk> chunks;
    bool ended = false;    // `from` reached its end
    bool shutDown = false; // the end was passed on to `to`
};

struct Link {
    int id = 0;
    Clock::time_point opened;
    Flow up;   // client -> cloud
    Flow down; // cloud -> client
    bool waiting = false; // a request went up, no answer came down yet
};

int connectTo(int port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    const int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    return fd;
}

std::string actionOf(const std::string& bytes)
{
    const std::size_t at = bytes.find("action=");
    if (at == std::string::npos || at > bytes.find("\r\n"))
        return "-";
    const std::size_t end = bytes.find_first_of(" &\r", at + 7);
    return bytes.substr(at + 7, end == std::string::npos ? std::string::npos : end - at - 7);
}

} // namespace

int main(int argc, char** argv)
{
    int target = 0;
    int port = 0;
    long delayMs = 25;
    const char* logPath = nullptr;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string arg = argv[i];
        if (arg == "--target")
            target = std::atoi(argv[i + 1]);
        else if (arg == "--delay-ms")
            delayMs = std::atol(argv[i + 1]);
        else if (arg == "--port")
            port = std::atoi(argv[i + 1]);
        else if (arg == "--log")
            logPath = argv[i + 1];
    }
    if (target <= 0) {
        std::fprintf(stderr, "usage: tarnvel-latency-proxy --target PORT [--delay-ms 25] [--port 0] [--log FILE]\n");
        return 2;
    }
    std::FILE* log = logPath ? std::fopen(logPath, "w") : stderr;
    if (!log)
        return 1;
    std::signal(SIGINT, onSignal);
    std::signal(SIGTERM, onSignal);
    std::signal(SIGPIPE, SIG_IGN);

    const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    const int one = 1;
    ::setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(listener, 128) != 0) {
        std::perror("listen");
        return 1;
    }
    socklen_t length = sizeof address;
    ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
    std::printf("listening on 127.0.0.1:%d\n", ntohs(address.sin_port));
    std::fflush(stdout);

    const auto delay = std::chrono::milliseconds(delayMs);
    const Clock::time_point start = Clock::now();
    const auto stamp = [&] { return std::chrono::duration<double, std::milli>(Clock::now() - start).count(); };
    std::list<Link> links;
    int nextId = 1;
    int waiting = 0;

    while (!g_ending) {
        std::vector<pollfd> fds { { listener, POLLIN, 0 } };
        std::vector<std::pair<Flow*, bool>> roles; // per fd after the listener: flow, is its reading end
        const Clock::time_point now = Clock::now();
        auto wake = now + std::chrono::seconds(1);
        for (Link& link : links) {
            for (Flow* flow : { &link.up, &link.down }) {
                if (!flow->ended) {
                    fds.push_back({ flow->from, POLLIN, 0 });
                    roles.emplace_back(flow, true);
                }
                if (!flow->chunks.empty()) {
                    if (flow->chunks.front().due <= now) {
                        fds.push_back({ flow->to, POLLOUT, 0 });
                        roles.emplace_back(flow, false);
                    } else if (flow->chunks.front().due < wake) {
                        wake = flow->chunks.front().due;
                    }
                }
            }
        }
        const auto timeout = std::chrono::duration_cast<std::chrono::milliseconds>(wake - now).count();
        if (::poll(fds.data(), fds.size(), static_cast<int>(std::max<long long>(timeout, 0))) < 0)
            continue;

        if (fds[0].revents & POLLIN) {
            const int client = ::accept(listener, nullptr, nullptr);
            const int cloud = client >= 0 ? connectTo(target) : -1;
            if (client >= 0 && cloud < 0)
                ::close(client);
            if (cloud >= 0) {
                ::setsockopt(client, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
                Link& link = links.emplace_back();
                link.id = nextId++;
                link.opened = Clock::now();
                link.up = Flow { client, cloud, {}, false, false };
                link.down = Flow { cloud, client, {}, false, false };
                std::fprintf(log, "%.3f open %d\n", stamp(), link.id);
            }
        }
        for (std::size_t i = 1; i < fds.size(); ++i) {
            Flow& flow = *roles[i - 1].first;
            Link* link = nullptr;
            for (Link& l : links) {
                if (&l.up == &flow || &l.down == &flow)
                    link = &l;
            }
            if (roles[i - 1].second && (fds[i].revents & (POLLIN | POLLHUP | POLLERR))) {
                char buffer[65536];
                const ssize_t got = ::recv(flow.from, buffer, sizeof buffer, 0);
                if (got <= 0) {
                    flow.ended = true;
                    continue;
                }
                std::string bytes(buffer, static_cast<std::size_t>(got));
                Clock::time_point due = Clock::now() + delay;
                if (&flow == &link->up) {
                    // The handshake's round trip comes first on a new connection.
                    due = std::max(Clock::now(), link->opened + 2 * delay) + delay;
                    if (!link->waiting) {
                        link->waiting = true;
                        ++waiting;
                        std::fprintf(log, "%.3f request %d %s %d\n", stamp(), link->id, actionOf(bytes).c_str(), waiting);
                    }
                } else if (link->waiting) {
                    link->waiting = false;
                    --waiting;
                }
                if (!flow.chunks.empty())
                    due = std::max(due, flow.chunks.back().due);
                flow.chunks.push_back({ due, std::move(bytes), 0 });
            } else if (!roles[i - 1].second && (fds[i].revents & (POLLOUT | POLLERR | POLLHUP))) {
                Chunk& chunk = flow.chunks.front();
                const ssize_t put = ::send(flow.to, chunk.bytes.data() + chunk.sent, chunk.bytes.size() - chunk.sent, MSG_NOSIGNAL);
                if (put < 0) {
                    flow.chunks.clear();
                    flow.ended = true;
                    continue;
                }
                chunk.sent += static_cast<std::size_t>(put);
                if (chunk.sent == chunk.bytes.size())
                    flow.chunks.pop_front();
            }
        }
        // An end passes on once the bytes before it did; a link ends when both ways ended.
        for (auto it = links.begin(); it != links.end();) {
            for (Flow* flow : { &it->up, &it->down }) {
                if (flow->ended && flow->chunks.empty() && !flow->shutDown) {
                    ::shutdown(flow->to, SHUT_WR);
                    flow->shutDown = true;
                }
            }
            if (it->up.shutDown && it->down.shutDown) {
                if (it->waiting)
                    --waiting;
                ::close(it->up.from);
                ::close(it->down.from);
                std::fprintf(log, "%.3f close %d\n", stamp(), it->id);
                it = links.erase(it);
            } else {
                ++it;
            }
        }
        std::fflush(log);
    }
    return 0;
}
