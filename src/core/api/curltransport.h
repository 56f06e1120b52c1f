#pragma once

#include "core/api/transport.h"
#include "core/common/result.h"

#include <cstddef>
#include <functional>
#include <string>

namespace tarnvel::api {

// Transport over libcurl: one easy handle per call, the form body of the envelope, no retry.
// The body is decoded from the charset that the response's Content-Type declares (UTF-8 when
// none). Every failure comes back as the {"syserror1":"<message>"} text. Besides the time-outs,
// an answer larger than MaxAnswerBytes and one that stalls (less than a byte a second over
// StallSeconds) fail, and the interrupt ends a call that has not ended on its own half a second
// later, checked about once a second while the call waits.
class CurlTransport final : public Transport {
public:
    static constexpr long DefaultConnectTimeoutMs = 180000;
    static constexpr long DefaultResponseTimeoutMs = 180000;
    // The largest document's answer is a few megabytes; an endless one must not fill the memory.
    static constexpr std::size_t MaxAnswerBytes = 64 * 1024 * 1024;
    static constexpr long StallSeconds = 30;

    // The whole exchange is bounded by connect + response time-out: at most the first to
    // connect and then at most the second to send and read the answer.
    explicit CurlTransport(long connectTimeoutMs = DefaultConnectTimeoutMs,
        long responseTimeoutMs = DefaultResponseTimeoutMs);

    std::string post(const std::string& url, const std::vector<FormField>& fields) override;
    void setInterrupt(std::function<bool()> interrupted) override { m_interrupted = std::move(interrupted); }

private:
    long m_connectTimeoutMs;
    long m_responseTimeoutMs;
    std::function<bool()> m_interrupted;
};

// The transport failure object: {"syserror1":"<message>"}, message escaped.
std::string transportFailure(const std::string& message);
// The charset parameter of a Content-Type value ("text/html; charset=GBK" -> "GBK"), or empty.
std::string charsetOf(const std::string& contentType);
// `bytes` in `charset` converted to UTF-8; an error names the charset.
Result<std::string> toUtf8(const std::string& bytes, const std::string& charset);

} // namespace tarnvel::api
