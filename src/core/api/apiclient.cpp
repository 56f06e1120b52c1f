/*
 * Builds signed, encrypted calls and hands them to the transport, either at once or ahead of need.
 * A call sent ahead waits in m_ahead under its action and payload, first as a transport ticket
 * and, once peeked, as the answer itself. call() looks there before sending and removes the entry
 * it uses; the drop functions remove the rest. An entry without an answer still owns its ticket,
 * which has to be taken or dropped exactly once.
 */
#include "core/api/apiclient.h"

#include <algorithm>
#include <cassert>
#include <utility>

namespace tarnvel::api {

bool isActionName(std::string_view action)
{
    if (action.empty())
        return false;
    for (const char c : action) {
        if (c < 'a' || c > 'z')
            return false;
    }
    return true;
}

bool isRepeatable(std::string_view action) { return action != "overbackprint"; }

namespace {

std::string aheadKey(std::string_view action, std::string_view payload)
{
    std::string key(action);
    // The zero byte cannot occur in an action name, so "ab" with "c" and "a" with "bc" get
    // different keys.
    key += '\0';
    key += payload;
    return key;
}

} // namespace

ApiClient::ApiClient(Transport& transport, Session& session, ProtocolConstants constants, const Clock& clock)
    : m_transport(transport)
    , m_session(session)
    , m_constants(std::move(constants))
    , m_clock(clock)
{
}

ApiClient::~ApiClient() { dropAhead(); }

std::string ApiClient::urlOf(std::string_view action) const
{
    // Action names are fixed by the callers; one that could change the URL is a programming error.
    assert(isActionName(action));
    return m_session.httphead + "/morvane/api?action=" + std::string(action);
}

std::vector<FormField> ApiClient::fieldsOf(std::string_view payload, BlockForm form) const
{
    const std::string timestamp = signatureTimestamp(m_clock.now());
    // One block serves both fields: the key that encrypts the data is derived from it, and "sign"
    // carries the same block. Building it twice could give two timestamps and a key that does not
    // match.
    const std::string block = form == BlockForm::Session
        ? GenerateseSignature(m_session, m_constants, m_session.pUserid, timestamp)
        : loginBlock(timestamp);
    const std::string key = deriveKey(m_constants, block);

    std::vector<FormField> fields;
    fields.push_back(FormField { "data", encryptPayload(payload, key) });
    fields.push_back(FormField { "sign", myBase64Encode(block) });
    return fields;
}

std::string ApiClient::call(std::string_view action, std::string_view payload, BlockForm form)
{
    // Only session-form calls are sent ahead, so a login call goes straight to the transport.
    if (form == BlockForm::Session) {
        const std::string key = aheadKey(action, payload);
        // Equal keys stay in the order they were inserted, and lower_bound() gives the first, so
        // the earliest call sent ahead is used; find() could give any of them.
        if (const auto ahead = m_ahead.lower_bound(key); ahead != m_ahead.end() && ahead->first == key) {
            std::string answer = ahead->second.answer ? std::move(*ahead->second.answer)
                                                      : m_transport.take(ahead->second.ticket);
            // An answer serves one call. The same call made again uses the next equal entry, or is
            // sent anew.
            m_ahead.erase(ahead);
            return answer;
        }
    }
    const std::string url = urlOf(action);
    const std::vector<FormField> fields = fieldsOf(payload, form);
    return isRepeatable(action) ? m_transport.post(url, fields) : m_transport.postOnce(url, fields);
}

void ApiClient::prefetch(std::string_view action, std::string_view payload, int inFlight, std::int64_t owner)
{
    if (!isRepeatable(action))
        return;
    std::string key = aheadKey(action, payload);
    const auto [first, last] = m_ahead.equal_range(key);
    // Another owner's entry does not count: each job gets its own, so dropping one job's calls
    // leaves the other's in place.
    if (std::any_of(first, last, [owner](const auto& entry) { return entry.second.owner == owner; }))
        return;
    // The fields are built now, so the request carries the session and time of this moment, not
    // those of the later call().
    const Transport::Ticket ticket = m_transport.start(urlOf(action), fieldsOf(payload, BlockForm::Session), inFlight);
    m_ahead.emplace(std::move(key), Ahead { ticket, std::nullopt, owner });
}

std::optional<std::string> ApiClient::peek(std::string_view action, std::string_view payload, std::int64_t owner,
    Wait wait)
{
    const auto [first, last] = m_ahead.equal_range(aheadKey(action, payload));
    const auto ahead = std::find_if(first, last, [owner](const auto& entry) { return entry.second.owner == owner; });
    if (ahead == last)
        return std::nullopt;
    // Without waiting, an unfinished call looks the same to the caller as one never sent ahead.
    if (!ahead->second.answer && wait == Wait::No && !m_transport.ready(ahead->second.ticket))
        return std::nullopt;
    // Taking uses up the ticket, so the answer is stored in the entry, and a copy is returned for
    // call() to find the original later.
    if (!ahead->second.answer)
        ahead->second.answer = m_transport.take(ahead->second.ticket);
    return ahead->second.answer;
}

void ApiClient::prefetch(std::string_view action, const PayloadBuilder& payload, int inFlight, std::int64_t owner)
{
    if (const auto text = payload.text())
        prefetch(action, *text, inFlight, owner);
}

template<typename Drop>
void ApiClient::dropAheadIf(Drop drop)
{
    for (auto it = m_ahead.begin(); it != m_ahead.end();) {
        if (!drop(it->second)) {
            ++it;
            continue;
        }
        // A peeked entry has no ticket left to drop.
        if (!it->second.answer)
            m_transport.drop(it->second.ticket);
        // erase() returns the next entry; the iterator to the removed one is no longer valid.
        it = m_ahead.erase(it);
    }
}

void ApiClient::dropAhead()
{
    dropAheadIf([](const Ahead&) { return true; });
}

void ApiClient::dropAheadOf(std::int64_t owner)
{
    dropAheadIf([owner](const Ahead& ahead) { return ahead.owner == owner; });
}

void ApiClient::dropAheadBut(std::int64_t owner)
{
    dropAheadIf([owner](const Ahead& ahead) { return ahead.owner != owner; });
}

Result<std::string> ApiClient::call(std::string_view action, const PayloadBuilder& payload, BlockForm form)
{
    auto text = payload.text();
    if (!text)
        return text.error();
    return call(action, *text, form);
}

} // namespace tarnvel::api
