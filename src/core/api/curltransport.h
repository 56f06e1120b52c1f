#pragma once

#include "core/api/transport.h"
#include "core/common/result.h"

#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

namespace tarnvel::api {

// Transport over libcurl: one easy handle per call, with its own time-outs and its own error,
// the form body of the envelope, no retry of a call that reached the server. The connections
// are kept: every call of one transport goes through one connection cache (HTTP/1.1
// keep-alive), and name look-ups and TLS sessions are shared between the calls, so a station
// that has run opens a new connection only when the server closed the last one. A kept
// connection that the server closed is replaced by a new one without the caller noticing; a
// call sent with postOnce() is not sent again on the new one (it fails instead), because the
// closed connection may have carried it to the server.
//
// The body is decoded from the charset that the response's Content-Type declares (UTF-8 when
// none). Every failure comes back as the {"syserror1":"<message>"} text. Besides the time-outs,
// an answer larger than MaxAnswerBytes and one that stalls (less than a byte a second over
// StallSeconds) fail, and the interrupt ends a call that has not ended on its own half a second
// later, checked about once a second while the call waits.
//
// Calls started ahead are under way together while any answer is waited for. One thread at a
// time uses a transport; the calls are serialised by a lock.
class CurlTransport final : public Transport {
public:
    static constexpr long DefaultConnectTimeoutMs = 180000;
    static constexpr long DefaultResponseTimeoutMs = 180000;
    // The largest document's answer is a few megabytes; an endless one must not fill the memory.
    static constexpr std::size_t MaxAnswerBytes = 64 * 1024 * 1024;
    static constexpr long StallSeconds = 30;
    // Idle connections kept for later calls; more than the most calls ever in flight.
    static constexpr long KeptConnections = 32;

    // What the transport did since it was made.
    struct Stats {
        std::uint64_t calls = 0;       // calls that ended, whatever their outcome
        std::uint64_t connections = 0; // new connections opened for them
        int mostInFlight = 0;          // the most calls under way at one moment
    };

    // The whole exchange is bounded by connect + response time-out: at most the first to
    // connect and then at most the second to send and read the answer.
    explicit CurlTransport(long connectTimeoutMs = DefaultConnectTimeoutMs,
        long responseTimeoutMs = DefaultResponseTimeoutMs);
    ~CurlTransport() override;
    CurlTransport(const CurlTransport&) = delete;
    CurlTransport& operator=(const CurlTransport&) = delete;

    std::string post(const std::string& url, const std::vector<FormField>& fields) override;
    std::string postOnce(const std::string& url, const std::vector<FormField>& fields) override;
    Ticket start(const std::string& url, const std::vector<FormField>& fields, int inFlight) override;
    std::string take(Ticket ticket) override;
    bool ready(Ticket ticket) override;
    void drop(Ticket ticket) override;
    void setInterrupt(std::function<bool()> interrupted) override;

    Stats stats() const;

private:
    struct Calls;
    // A new call, begun at once (`first`) or in its turn; the lock is held.
    Ticket begin(const std::string& url, const std::vector<FormField>& fields, int inFlight, bool once, bool first);

    long m_connectTimeoutMs;
    long m_responseTimeoutMs;
    mutable std::mutex m_mutex;
    std::unique_ptr<Calls> m_calls;
};

// The transport failure object: {"syserror1":"<message>"}, message escaped.
std::string transportFailure(const std::string& message);
// The charset parameter of a Content-Type value ("text/html; charset=GBK" -> "GBK"), or empty.
std::string charsetOf(const std::string& contentType);
// `bytes` in `charset` converted to UTF-8; an error names the charset.
Result<std::string> toUtf8(const std::string& bytes, const std::string& charset);

} // namespace tarnvel::api
