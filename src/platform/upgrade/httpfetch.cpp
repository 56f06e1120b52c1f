/*
 * Runs one blocking HTTP GET through libcurl and turns its outcome into a FetchResult. httpGet
 * keeps a Transfer on its stack and hands it to two callbacks: onData passes body bytes to the
 * caller's sink, and onProgress polls the cancel flag. Either one stops the transfer by its return
 * value and first notes the reason in the Transfer, since libcurl reports just a generic error for
 * such a stop. Afterwards those notes are read before the HTTP status, and the status before
 * libcurl's own code.
 */
#include "platform/upgrade/httpfetch.h"

#include "core/api/curlsetup.h"

#include <curl/curl.h>

#include <cstdlib>
#include <memory>

namespace tarnvel::upgrade {

namespace {

// The pointers are borrowed from httpGet's arguments, which outlive the blocking curl_easy_perform
// call.
struct Transfer {
    const FetchLimits* limits = nullptr;
    const std::function<bool(std::string_view)>* sink = nullptr;
    const std::function<void(std::uint64_t)>* progress = nullptr;
    const std::atomic<bool>* cancel = nullptr;
    std::uint64_t received = 0;
    bool tooLarge = false;
    bool sinkFailed = false;
    bool cancelled = false;
};

std::size_t onData(char* data, std::size_t size, std::size_t count, void* user)
{
    auto& t = *static_cast<Transfer*>(user);
    const std::size_t bytes = size * count;
    // Checked before the sink runs, so a block that would pass the limit is refused whole: with a
    // limit of 100 and 90 received, a block of 20 never reaches the sink. A limit of zero turns
    // the check off.
    if (t.limits->maxBytes > 0 && t.received + bytes > t.limits->maxBytes) {
        t.tooLarge = true;
        return 0;
    }
    if (!(*t.sink)(std::string_view(data, bytes))) {
        t.sinkFailed = true;
        return 0;
    }
    t.received += bytes;
    if (*t.progress)
        (*t.progress)(t.received);
    return bytes;
}

int onProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    auto& t = *static_cast<Transfer*>(user);
    if (t.cancel && t.cancel->load()) {
        t.cancelled = true;
        return 1;
    }
    return 0;
}

} // namespace

FetchResult httpGet(const std::string& url, const FetchLimits& limits,
    const std::function<bool(std::string_view)>& sink, const std::function<void(std::uint64_t)>& progress,
    const std::atomic<bool>* cancel)
{
    if (const CURLcode init = api::curlGlobalInit(); init != CURLE_OK)
        return { FetchEnd::Unreachable, curl_easy_strerror(init) };
    std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), curl_easy_cleanup);
    if (!curl)
        return { FetchEnd::Unreachable, "cannot create an HTTP client" };

    Transfer transfer { &limits, &sink, &progress, cancel };
    char errorBuffer[CURL_ERROR_SIZE] = {};
    CURL* h = curl.get();
    const std::string noProxy = api::noProxyList();
    curl_easy_setopt(h, CURLOPT_URL, url.c_str());
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
    // Redirects are not followed, so a 301 or 302 ends as HttpStatus.
    curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, limits.connectTimeoutMs);
    curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, limits.totalTimeoutMs);
    curl_easy_setopt(h, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(h, CURLOPT_LOW_SPEED_TIME, limits.stallSeconds);
    // Keeps libcurl's timeouts off process-wide signals, which do not mix with transfers on worker
    // threads.
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(h, CURLOPT_NOPROXY, noProxy.c_str());
    // An error status does not fail the transfer, so the body of a 404 page reaches the sink too;
    // the sink's data is usable only after Complete.
    curl_easy_setopt(h, CURLOPT_FAILONERROR, 0L);
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, onData);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &transfer);
    curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, onProgress);
    curl_easy_setopt(h, CURLOPT_XFERINFODATA, &transfer);
    curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(h, CURLOPT_ERRORBUFFER, errorBuffer);

    const CURLcode rc = curl_easy_perform(h);
    long status = 0;
    curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);
    const std::string words = errorBuffer[0] != '\0' ? std::string(errorBuffer) : curl_easy_strerror(rc);
    if (transfer.cancelled)
        return { FetchEnd::Cancelled, url };
    if (transfer.tooLarge)
        return { FetchEnd::TooLarge, url };
    if (transfer.sinkFailed)
        return { FetchEnd::SinkFailed, url };
    if (status != 0 && status != 200)
        return { FetchEnd::HttpStatus, url + ": HTTP " + std::to_string(status) };
    switch (rc) {
    case CURLE_OK:
        return { FetchEnd::Complete, url };
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
    case CURLE_COULDNT_CONNECT:
        return { FetchEnd::Unreachable, url + ": " + words };
    case CURLE_OPERATION_TIMEDOUT:
        // Without a status no answer arrived, so the server counts as unreachable. A timeout after
        // a 200 leaves a partial body and counts as cut short.
        return { status == 0 ? FetchEnd::Unreachable : FetchEnd::CutShort, url + ": " + words };
    default:
        return { status == 0 ? FetchEnd::Unreachable : FetchEnd::CutShort, url + ": " + words };
    }
}

} // namespace tarnvel::upgrade
