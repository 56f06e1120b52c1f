#include "core/api/curltransport.h"

#include "core/api/curlsetup.h"
#include "core/api/envelope.h"
#include "core/common/coreerror.h"

#include <curl/curl.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cassert>
#include <cerrno>
#include <cstring>
#include <deque>
#include <map>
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

// State of one call, shared by post and both callbacks through libcurl's user pointers; each call
// starts with an empty body and its own grace period.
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
    // The subtraction cannot wrap, since the body never grows past the limit.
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
    // The function stays empty until setInterrupt provides one, and calling an empty std::function
    // throws.
    if (!answer->interrupted || !*answer->interrupted || !(*answer->interrupted)())
        return 0;
    const auto now = std::chrono::steady_clock::now();
    // The grace period runs from the first check that sees the interrupt. Seen at 0 ms and checked
    // again at 1000 ms, the call is cut off then, since 1000 is not below 500.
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
    // The replace handler turns invalid UTF-8 in the message into U+FFFD, where the default
    // handler would throw.
    return nlohmann::json { { "syserror1", message } }.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::string charsetOf(const std::string& contentType)
{
    // The lower-case copy has the same length, so positions found in it also fit contentType, from
    // which the value is cut in its original case.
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
        // In "text/html; x-charset=a; charset=GBK" the first hit follows "-" and is passed over;
        // the second follows "; " and yields "GBK".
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



namespace {

// One call: its easy handle and everything libcurl reads or writes while it is under way.
struct Exchange {
    Transport::Ticket ticket = 0;
    std::unique_ptr<CURL, EasyFree> easy;
    std::unique_ptr<curl_slist, SlistFree> headers;
    std::string url;
    std::string body;
    std::string noProxy;
    bool once = false;
    std::size_t bodySent = 0; // how much of the body a once-only call has handed over
    int inFlight = 0;         // the most calls under way for it to start; 0: no bound
    Answer answer;
    char errorBuffer[CURL_ERROR_SIZE] = {};
    bool running = false;
    bool done = false;
    std::string result;
};

// Hands a once-only call's body to libcurl. There is no seek function: a request that libcurl
// would send again on a new connection (the kept one closed without an answer) cannot be
// rewound, and the call fails instead of reaching the server twice.
std::size_t readBody(char* buffer, std::size_t size, std::size_t count, void* user)
{
    auto* exchange = static_cast<Exchange*>(user);
    const std::size_t bytes = std::min(size * count, exchange->body.size() - exchange->bodySent);
    std::memcpy(buffer, exchange->body.data() + exchange->bodySent, bytes);
    exchange->bodySent += bytes;
    return bytes;
}

// The easy handle of one call, or the failure that prevents it.
std::optional<std::string> prepare(Exchange& x, CURLSH* share, long connectTimeoutMs, long responseTimeoutMs)
{
    x.easy.reset(curl_easy_init());
    if (!x.easy)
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
    x.headers.reset(rawHeaders);

    CURL* h = x.easy.get();
    curl_easy_setopt(h, CURLOPT_PRIVATE, &x);
    curl_easy_setopt(h, CURLOPT_URL, x.url.c_str());
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(h, CURLOPT_POST, 1L);
    if (x.once) {
        curl_easy_setopt(h, CURLOPT_READFUNCTION, readBody);
        curl_easy_setopt(h, CURLOPT_READDATA, &x);
    } else {
        curl_easy_setopt(h, CURLOPT_POSTFIELDS, x.body.c_str());
    }
    curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(x.body.size()));
    curl_easy_setopt(h, CURLOPT_HTTPHEADER, x.headers.get());
    curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, connectTimeoutMs);
    curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, connectTimeoutMs + responseTimeoutMs);
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(h, CURLOPT_TCP_KEEPALIVE, 1L);
    x.noProxy = noProxyList();
    curl_easy_setopt(h, CURLOPT_NOPROXY, x.noProxy.c_str());
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, appendBody);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &x.answer);
    curl_easy_setopt(h, CURLOPT_ERRORBUFFER, x.errorBuffer);
    curl_easy_setopt(h, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(h, CURLOPT_LOW_SPEED_TIME, CurlTransport::StallSeconds);
    curl_easy_setopt(h, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(CurlTransport::MaxAnswerBytes));
    curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, progress);
    curl_easy_setopt(h, CURLOPT_XFERINFODATA, &x.answer);
    curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
    if (share)
        curl_easy_setopt(h, CURLOPT_SHARE, share);
    return std::nullopt;
}

// What the caller gets for a transfer that ended with `rc`.
std::string outcome(Exchange& x, CURLcode rc)
{
    if (x.answer.wasInterrupted)
        return transportFailure("the call was interrupted: the program is ending");
    if (x.answer.tooLarge || rc == CURLE_FILESIZE_EXCEEDED)
        return transportFailure("the answer is larger than " + std::to_string(CurlTransport::MaxAnswerBytes / (1024 * 1024)) + " MB");
    if (rc == CURLE_SEND_FAIL_REWIND && x.once)
        return transportFailure("the connection closed before the answer came; the call is not sent again");
    if (rc != CURLE_OK)
        return transportFailure(x.errorBuffer[0] != '\0' ? std::string(x.errorBuffer) : curl_easy_strerror(rc));

    // The HTTP status is not examined: the API reports failures in the body.
    char* contentType = nullptr;
    curl_easy_getinfo(x.easy.get(), CURLINFO_CONTENT_TYPE, &contentType);
    auto decoded = toUtf8(x.answer.body, contentType ? charsetOf(contentType) : std::string());
    if (!decoded)
        return transportFailure(decoded.error().text());
    return std::move(*decoded);
}

} // namespace

// The calls of one transport and the libcurl handles they share: the multi handle (which holds
// the connection cache) and a share handle for TLS sessions.
struct CurlTransport::Calls {
    CURLM* multi = nullptr;
    CURLSH* share = nullptr;
    std::map<Ticket, std::unique_ptr<Exchange>> calls;
    std::deque<Ticket> waiting; // started, not yet under way, in their turn
    int running = 0;
    Ticket nextTicket = 1;
    std::function<bool()> interrupted;
    Stats stats;

    Calls()
    {
        if (curlGlobalInit() != CURLE_OK)
            return;
        multi = curl_multi_init();
        if (multi)
            curl_multi_setopt(multi, CURLMOPT_MAXCONNECTS, CurlTransport::KeptConnections);
        share = curl_share_init();
        if (share)
            curl_share_setopt(share, CURLSHOPT_SHARE, CURL_LOCK_DATA_SSL_SESSION);
    }

    ~Calls()
    {
        for (auto& entry : calls) {
            if (entry.second->running)
                curl_multi_remove_handle(multi, entry.second->easy.get());
        }
        calls.clear();
        if (multi)
            curl_multi_cleanup(multi);
        if (share)
            curl_share_cleanup(share);
    }

    void end(Exchange& x, std::string result)
    {
        x.result = std::move(result);
        x.done = true;
        x.running = false;
        // The connection stays in the multi handle's cache; the handle itself is not needed.
        x.easy.reset();
        x.headers.reset();
    }

    void begin(Exchange& x)
    {
        if (const CURLMcode rc = curl_multi_add_handle(multi, x.easy.get()); rc != CURLM_OK) {
            end(x, transportFailure(curl_multi_strerror(rc)));
            return;
        }
        x.running = true;
        ++running;
        stats.mostInFlight = std::max(stats.mostInFlight, running);
    }

    // Starts the waiting calls whose bound allows it, in their turn.
    void admit()
    {
        while (!waiting.empty()) {
            Exchange& x = *calls.at(waiting.front());
            if (x.inFlight > 0 && running >= x.inFlight)
                return;
            waiting.pop_front();
            begin(x);
        }
    }

    void finish(Exchange& x, CURLcode rc)
    {
        curl_multi_remove_handle(multi, x.easy.get());
        --running;
        ++stats.calls;
        long connects = 0;
        if (curl_easy_getinfo(x.easy.get(), CURLINFO_NUM_CONNECTS, &connects) == CURLE_OK && connects > 0)
            stats.connections += static_cast<std::uint64_t>(connects);
        end(x, outcome(x, rc));
    }

    void collect()
    {
        int left = 0;
        while (CURLMsg* message = curl_multi_info_read(multi, &left)) {
            if (message->msg != CURLMSG_DONE)
                continue;
            void* user = nullptr;
            curl_easy_getinfo(message->easy_handle, CURLINFO_PRIVATE, &user);
            finish(*static_cast<Exchange*>(user), message->data.result);
        }
    }

    Ticket add(std::unique_ptr<Exchange> x, bool first)
    {
        const Ticket ticket = nextTicket++;
        x->ticket = ticket;
        Exchange& call = *x;
        calls.emplace(ticket, std::move(x));
        if (!call.done) {
            if (first)
                waiting.push_front(ticket);
            else
                waiting.push_back(ticket);
            admit();
        }
        return ticket;
    }

    // Moves every call under way as far as it goes without waiting: a request started ahead
    // goes on the wire now, not when an answer is next waited for.
    void kick()
    {
        int stillRunning = 0;
        if (curl_multi_perform(multi, &stillRunning) == CURLM_OK)
            collect();
    }

    // Drives every call under way until `ticket` has its answer.
    std::string await(Ticket ticket)
    {
        const auto found = calls.find(ticket);
        assert(found != calls.end());
        if (found == calls.end())
            return transportFailure("no such call");
        Exchange& x = *found->second;
        while (!x.done) {
            admit();
            int stillRunning = 0;
            if (const CURLMcode rc = curl_multi_perform(multi, &stillRunning); rc != CURLM_OK) {
                failAll(curl_multi_strerror(rc));
                break;
            }
            collect();
            if (x.done)
                break;
            // A call that ended made room: the next in turn starts at once, not after the wait.
            const int before = running;
            admit();
            if (running > before)
                continue;
            // Woken by any socket activity; at least once a second for the interrupt and the
            // stall checks of the progress function.
            long wait = 1000;
            if (curl_multi_timeout(multi, &wait) != CURLM_OK || wait < 0 || wait > 1000)
                wait = 1000;
            if (wait > 0)
                curl_multi_poll(multi, nullptr, 0, static_cast<int>(wait), nullptr);
        }
        std::string result = std::move(x.result);
        calls.erase(found);
        return result;
    }

    void failAll(const std::string& message)
    {
        for (auto& entry : calls) {
            Exchange& x = *entry.second;
            if (x.running) {
                curl_multi_remove_handle(multi, x.easy.get());
                --running;
            }
            if (!x.done)
                end(x, transportFailure(message));
        }
        waiting.clear();
    }

    void forget(Ticket ticket)
    {
        const auto found = calls.find(ticket);
        if (found == calls.end())
            return;
        Exchange& x = *found->second;
        if (x.running) {
            curl_multi_remove_handle(multi, x.easy.get());
            --running;
        }
        std::erase(waiting, ticket);
        calls.erase(found);
        admit();
    }
};

CurlTransport::CurlTransport(long connectTimeoutMs, long responseTimeoutMs)
    : m_connectTimeoutMs(connectTimeoutMs)
    , m_responseTimeoutMs(responseTimeoutMs)
    , m_calls(std::make_unique<Calls>())
{
}

CurlTransport::~CurlTransport() = default;

void CurlTransport::setInterrupt(std::function<bool()> interrupted)
{
    const std::lock_guard lock(m_mutex);
    m_calls->interrupted = std::move(interrupted);
}

CurlTransport::Stats CurlTransport::stats() const
{
    const std::lock_guard lock(m_mutex);
    return m_calls->stats;
}

Transport::Ticket CurlTransport::begin(const std::string& url, const std::vector<FormField>& fields, int inFlight,
    bool once, bool first)
{
    auto x = std::make_unique<Exchange>();
    x->url = url;
    x->body = formEncode(fields);
    x->once = once;
    x->inFlight = inFlight;
    x->answer.interrupted = &m_calls->interrupted;
    if (const CURLcode init = curlGlobalInit(); init != CURLE_OK) {
        x->result = transportFailure(curl_easy_strerror(init));
        x->done = true;
    } else if (!m_calls->multi) {
        x->result = transportFailure("cannot create an HTTP client");
        x->done = true;
    } else if (auto failed = prepare(*x, m_calls->share, m_connectTimeoutMs, m_responseTimeoutMs)) {
        x->result = std::move(*failed);
        x->done = true;
    }
    return m_calls->add(std::move(x), first);
}

std::string CurlTransport::post(const std::string& url, const std::vector<FormField>& fields)
{
    const std::lock_guard lock(m_mutex);
    return m_calls->await(begin(url, fields, 0, false, true));
}

std::string CurlTransport::postOnce(const std::string& url, const std::vector<FormField>& fields)
{
    const std::lock_guard lock(m_mutex);
    return m_calls->await(begin(url, fields, 0, true, true));
}

Transport::Ticket CurlTransport::start(const std::string& url, const std::vector<FormField>& fields, int inFlight)
{
    const std::lock_guard lock(m_mutex);
    const Ticket ticket = begin(url, fields, std::max(inFlight, 1), false, false);
    if (m_calls->multi)
        m_calls->kick();
    return ticket;
}

std::string CurlTransport::take(Ticket ticket)
{
    const std::lock_guard lock(m_mutex);
    return m_calls->await(ticket);
}

bool CurlTransport::ready(Ticket ticket)
{
    const std::lock_guard lock(m_mutex);
    if (m_calls->multi)
        m_calls->kick();
    const auto found = m_calls->calls.find(ticket);
    return found != m_calls->calls.end() && found->second->done;
}

void CurlTransport::drop(Ticket ticket)
{
    const std::lock_guard lock(m_mutex);
    m_calls->forget(ticket);
}

} // namespace tarnvel::api
