#include "tools/sandbox/upgradehost.h"

#include "core/api/envelope.h"
#include "tools/sandbox/sandboxerror.h"

#include <httplib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>
#include <thread>

namespace tarnvel::sandbox {

namespace {

// Size of one piece of a slow answer. A file of 10000 bytes goes out as 4096, 4096 and 1808 bytes.
constexpr std::size_t Piece = 4096;

const std::map<std::string, UpgradeFaultKind>& faultNames()
{
    // Used for both directions, from text to kind and back, so each kind must appear under one
    // name only.
    static const std::map<std::string, UpgradeFaultKind> names {
        { "none", UpgradeFaultKind::None },
        { "unreachable", UpgradeFaultKind::Unreachable },
        { "slow", UpgradeFaultKind::Slow },
        { "cut-short", UpgradeFaultKind::CutShort },
        { "corrupt-byte", UpgradeFaultKind::CorruptByte },
        { "bad-signature", UpgradeFaultKind::BadSignature },
    };
    return names;
}

// Only plain relative paths inside the folder: no "..", no empty segments.
bool isServablePath(const std::string& path)
{
    if (path.size() < 2 || path.front() != '/')
        return false;
    // The first slash is cut off, so "//a" yields an empty first segment and is refused.
    // Backslashes are refused as well, because Windows treats them as separators.
    std::stringstream segments(path.substr(1));
    std::string segment;
    while (std::getline(segments, segment, '/'))
        if (segment.empty() || segment == "." || segment == ".." || segment.find('\\') != std::string::npos)
            return false;
    // std::getline gives no empty segment after a final slash, so "/a/" passes the loop and has to
    // be caught here.
    return path.back() != '/';
}

// The signature line's value with one bit of the signature changed; the text stays well formed.
std::string alterSignature(std::string text)
{
    // The leading line break ties the match to the start of a line. A signature on the very first
    // line is therefore not found, and the text is returned unchanged.
    const std::string key = "\nsignature=";
    const std::size_t at = text.find(key);
    if (at == std::string::npos)
        return text;
    const std::size_t start = at + key.size();
    const std::size_t end = text.find('\n', start);
    auto raw = api::base64Decode(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
    if (!raw || raw->empty())
        return text;
    (*raw)[raw->size() / 2] = static_cast<char>((*raw)[raw->size() / 2] ^ 0x01);
    // The altered bytes have the same count as before, so they encode to valid base64 that decodes
    // cleanly but differs in one bit.
    return text.replace(start, end == std::string::npos ? std::string::npos : end - start, api::base64Encode(*raw));
}

} // namespace

struct UpgradeHost::Impl {
    std::string folder;
    // Made anew by each listen() and released by close() once the thread has been joined.
    std::unique_ptr<httplib::Server> server;
    std::thread thread;
    std::atomic<bool> stopping { false };
    std::atomic<bool> listenEnded { false };
    int port = 0;
    mutable std::mutex mutex;
    UpgradeFault fault;
    std::map<std::string, int> requests;

    void serve(const httplib::Request& req, httplib::Response& res)
    {
        UpgradeFault current;
        {
            std::lock_guard lock(mutex);
            // Counted before the path is checked, so requests answered with 404 are included.
            ++requests[req.path];
            // The rest of the request works on this copy; a fault set meanwhile applies from the
            // next request on.
            current = fault;
        }
        if (!isServablePath(req.path)) {
            res.status = 404;
            return;
        }
        std::ifstream in(folder + req.path, std::ios::binary);
        if (!in) {
            res.status = 404;
            res.set_content("not found", "text/plain");
            return;
        }
        std::ostringstream bytes;
        bytes << in.rdbuf();
        // Shared because the content providers below run after serve() has returned and still need
        // the bytes.
        auto body = std::make_shared<std::string>(bytes.str());
        // The two content faults split on this: the signature fault touches this file alone, the
        // corrupt byte every other one.
        const bool info = req.path == "/telvarix.inf";

        if (current.kind == UpgradeFaultKind::BadSignature && info)
            *body = alterSignature(*body);
        // XOR with a non-zero value is sure to change the byte. In a 10-byte file it is the one at
        // index 5, and the length stays the same.
        if (current.kind == UpgradeFaultKind::CorruptByte && !info && !body->empty())
            (*body)[body->size() / 2] = static_cast<char>((*body)[body->size() / 2] ^ 0x5A);
        // This first pause comes before the response is handed over; the provider adds one before
        // each piece after the first. The 10000-byte file thus takes three pauses in all.
        if (current.kind == UpgradeFaultKind::Slow)
            pause(current.delayMs);

        const std::string type = info ? "text/plain; charset=utf-8" : "application/octet-stream";
        res.status = 200;
        if (current.kind == UpgradeFaultKind::CutShort) {
            // A 10-byte file is announced with 10 bytes, but the provider sends 5 and then gives
            // up.
            const std::size_t half = body->size() / 2;
            res.set_content_provider(body->size(), type,
                [body, half](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                    if (offset >= half)
                        return false; // the connection ends before the announced length
                    sink.write(body->data() + offset, half - offset);
                    return true;
                });
            return;
        }
        if (current.kind == UpgradeFaultKind::Slow) {
            const int delayMs = current.delayMs;
            res.set_content_provider(body->size(), type,
                [this, body, delayMs](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                    if (offset > 0)
                        pause(delayMs);
                    // pause() returns early when the host is stopping, so this is tested again
                    // before more is sent.
                    if (stopping)
                        return false;
                    // The last piece is shortened to what is left, so no byte past the end is
                    // read.
                    sink.write(body->data() + offset, std::min(Piece, body->size() - offset));
                    return true;
                });
            return;
        }
        res.set_content(*body, type);
    }

    // Waited out in small steps, so that stop() is not held up.
    void pause(int ms) const
    {
        for (int waited = 0; waited < ms && !stopping; waited += 10)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }

    Result<int> listen(int wanted)
    {
        server = std::make_unique<httplib::Server>();
        server->Get(R"(/.*)", [this](const httplib::Request& req, httplib::Response& res) { serve(req, res); });
        int bound = 0;
        if (wanted == 0)
            bound = server->bind_to_any_port("127.0.0.1");
        else if (server->bind_to_port("127.0.0.1", wanted))
            bound = wanted;
        if (bound <= 0)
            return makeError(SandboxError::Bind, "cannot listen on 127.0.0.1:" + std::to_string(wanted));
        port = bound;
        stopping = false;
        listenEnded = false;
        httplib::Server* s = server.get();
        thread = std::thread([this, s] {
            s->listen_after_bind();
            listenEnded = true;
        });
        while (!s->is_running() && !listenEnded)
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        return bound;
    }

    void close()
    {
        // Makes repeated calls harmless, including one before the first listen(), when server is
        // still null.
        if (!thread.joinable())
            return;
        // The order matters: the flag ends running pauses, stop() ends the accept loop, the join
        // waits for the thread, and only then may the server it uses be destroyed.
        stopping = true;
        server->stop();
        thread.join();
        server.reset();
    }
};

UpgradeHost::UpgradeHost(std::string folder)
    : m_impl(std::make_unique<Impl>())
{
    m_impl->folder = std::move(folder);
}

UpgradeHost::~UpgradeHost()
{
    stop();
}

Result<int> UpgradeHost::start(int port)
{
    if (m_impl->thread.joinable())
        return makeError(SandboxError::Running, "the upgrade host is already running", url());
    return m_impl->listen(port);
}

void UpgradeHost::stop()
{
    m_impl->close();
}

int UpgradeHost::port() const
{
    return m_impl->port;
}

std::string UpgradeHost::url() const
{
    return "http://" + hostAndPort();
}

std::string UpgradeHost::hostAndPort() const
{
    return "127.0.0.1:" + std::to_string(m_impl->port);
}

const std::string& UpgradeHost::folder() const
{
    return m_impl->folder;
}

Result<void> UpgradeHost::setFault(UpgradeFault fault)
{
    {
        // Released before close() below. That call waits for handlers, which take this mutex in
        // serve(), so holding it there could block both sides forever.
        std::lock_guard lock(m_impl->mutex);
        m_impl->fault = fault;
    }
    if (fault.kind == UpgradeFaultKind::Unreachable) {
        m_impl->close();
        return {};
    }
    // Listens again when the host is down but has had a port before. One that was never started
    // has port 0 and just remembers the fault.
    if (!m_impl->thread.joinable() && m_impl->port != 0) {
        auto bound = m_impl->listen(m_impl->port);
        if (!bound)
            return bound.error();
    }
    return {};
}

UpgradeFault UpgradeHost::fault() const
{
    std::lock_guard lock(m_impl->mutex);
    return m_impl->fault;
}

int UpgradeHost::requests(const std::string& path) const
{
    std::lock_guard lock(m_impl->mutex);
    // Looked up with find() because operator[] would add an entry, which a const method cannot do;
    // a path not yet requested gives 0.
    const auto it = m_impl->requests.find(path);
    return it == m_impl->requests.end() ? 0 : it->second;
}

Result<UpgradeFaultKind> upgradeFaultFromText(const std::string& text)
{
    const auto it = faultNames().find(text);
    if (it == faultNames().end())
        return makeError(SandboxError::Fault, "upgrade faults: none, unreachable, slow, cut-short, corrupt-byte, bad-signature", text);
    return it->second;
}

std::string upgradeFaultText(UpgradeFaultKind kind)
{
    for (const auto& [name, k] : faultNames())
        if (k == kind)
            return name;
    // Reached for a value that has no name in the table.
    return {};
}

} // namespace tarnvel::sandbox
