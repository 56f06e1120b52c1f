#include "core/api/curltransport.h"

#include "core/api/curlsetup.h"
#include "core/api/envelope.h"
#include "core/common/coreerror.h"

#include <curl/curl.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <optional>

namespace tarnvel::api {

namespace {

struct EasyFree {
    void operator()(CURL* curl) const { curl_easy_cleanup(curl); }
};
struct SlistFree {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

struct Answer {
    std::string body;
    bool tooLarge = false;
    const std::function<bool()>* interrupted = nullptr;
    std::optional<std::chrono::steady_clock::time_point> interruptSeen;
    bool wasInterrupted = false;
};

// A call under way when the interrupt comes, or one begun after it (the acknowledgement of the
// job in hand), may still end on its own in this time; a slow one is cut off then.
constexpr auto InterruptGrace = std::chrono::milliseconds(500);

std::size_t appendBody(char* data, std::size_t size, std::size_t count, void* user)
{
    auto* answer = static_cast<Answer*>(user);
    const std::size_t bytes = size * count;
    if (bytes > CurlTransport::MaxAnswerBytes - answer->body.size()) {
        answer->tooLarge = true;
        return 0; // fewer bytes taken than given: the transfer fails
    }
    answer->body.append(data, bytes);
    return bytes;
}

// Called about once a second while nothing moves, more often while bytes flow.
int progress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    auto* answer = static_cast<Answer*>(user);
    if (!answer->interrupted || !*answer->interrupted || !(*answer->interrupted)())
        return 0;
    const auto now = std::chrono::steady_clock::now();
    if (!answer->interruptSeen)
        answer->interruptSeen = now;
    if (now - *answer->interruptSeen < InterruptGrace)
        return 0;
    answer->wasInterrupted = true;
    return 1;
}

char lowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

std::string lowerAscii(std::string_view text)
{
    std::string out(text);
    for (char& c : out)
        c = lowerAscii(c);
    return out;
}

} // namespace

std::string transportFailure(const std::string& message)
{
    return nlohmann::json { { "syserror1", message } }.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::string charsetOf(const std::string& contentType)
{
    const std::string lower = lowerAscii(contentType);
    std::size_t pos = 0;
    while ((pos = lower.find("charset", pos)) != std::string::npos) {
        // Only a parameter counts: "charset" must follow ";" (after optional spaces).
        std::size_t before = pos;
        while (before > 0 && (lower[before - 1] == ' ' || lower[before - 1] == '\t'))
            --before;
        std::size_t after = pos + 7;
        while (after < lower.size() && (lower[after] == ' ' || lower[after] == '\t'))
            ++after;
        if (before == 0 || lower[before - 1] != ';' || after >= lower.size() || lower[after] != '=') {
            pos += 7;
            continue;
        }
        ++after;
        while (after < lower.size() && (lower[after] == ' ' || lower[after] == '\t'))
            ++after;
        std::string value;
        if (after < contentType.size() && contentType[after] == '"') {
            const std::size_t close = contentType.find('"', after + 1);
            value = contentType.substr(after + 1, close == std::string::npos ? std::string::npos : close - after - 1);
        } else {
            const std::size_t end = contentType.find_first_of("; \t", after);
            value = contentType.substr(after, end == std::string::npos ? std::string::npos : end - after);
        }
        return value;
    }
    return {};
}

CurlTransport::CurlTransport(long connectTimeoutMs, long responseTimeoutMs)
    : m_connectTimeoutMs(connectTimeoutMs)
    , m_responseTimeoutMs(responseTimeoutMs)
{
}

std::string CurlTransport::post(const std::string& url, const std::vector<FormField>& fields)
{
    if (const CURLcode init = curlGlobalInit(); init != CURLE_OK)
        return transportFailure(curl_easy_strerror(init));
    std::unique_ptr<CURL, EasyFree> curl(curl_easy_init());
    if (!curl)
        return transportFailure("cannot create an HTTP client");

    curl_slist* rawHeaders = nullptr;
    for (const char* header : { "Accept-Charset: utf-8",
             "Content-Type: application/x-www-form-urlencoded; charset=UTF-8", "Expect:" }) {
        curl_slist* next = curl_slist_append(rawHeaders, header);
        if (!next) {
            curl_slist_free_all(rawHeaders);
            return transportFailure("out of memory");
        }
        rawHeaders = next;
    }
    std::unique_ptr<curl_slist, SlistFree> headers(rawHeaders);

    const std::string body = formEncode(fields);
    Answer response;
    response.interrupted = &m_interrupted;
    char errorBuffer[CURL_ERROR_SIZE] = {};
    CURL* h = curl.get();
    curl_easy_setopt(h, CURLOPT_URL, url.c_str());
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(h, CURLOPT_POST, 1L);
    curl_easy_setopt(h, CURLOPT_POSTFIELDS, body.c_str());
    curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
    curl_easy_setopt(h, CURLOPT_HTTPHEADER, headers.get());
    curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, m_connectTimeoutMs);
    curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, m_connectTimeoutMs + m_responseTimeoutMs);
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    const std::string noProxy = noProxyList();
    curl_easy_setopt(h, CURLOPT_NOPROXY, noProxy.c_str());
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, appendBody);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &response);
    curl_easy_setopt(h, CURLOPT_ERRORBUFFER, errorBuffer);
    curl_easy_setopt(h, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(h, CURLOPT_LOW_SPEED_TIME, StallSeconds);
    curl_easy_setopt(h, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(MaxAnswerBytes));
    curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, progress);
    curl_easy_setopt(h, CURLOPT_XFERINFODATA, &response);
    curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);

    const CURLcode rc = curl_easy_perform(h);
    if (response.wasInterrupted)
        return transportFailure("the call was interrupted: the program is ending");
    if (response.tooLarge || rc == CURLE_FILESIZE_EXCEEDED)
        return transportFailure("the answer is larger than " + std::to_string(MaxAnswerBytes / (1024 * 1024)) + " MB");
    if (rc != CURLE_OK)
        return transportFailure(errorBuffer[0] != '\0' ? std::string(errorBuffer) : curl_easy_strerror(rc));

    // The HTTP status is not examined: the API reports failures in the body.
    char* contentType = nullptr;
    curl_easy_getinfo(h, CURLINFO_CONTENT_TYPE, &contentType);
    auto decoded = toUtf8(response.body, contentType ? charsetOf(contentType) : std::string());
    if (!decoded)
        return transportFailure(decoded.error().text());
    return std::move(*decoded);
}

} // namespace tarnvel::api
