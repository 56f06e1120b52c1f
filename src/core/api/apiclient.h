#pragma once

#include "core/api/deployconfig.h"
#include "core/api/envelope.h"
#include "core/api/session.h"
#include "core/api/transport.h"
#include "core/common/clock.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace tarnvel::api {

// Action names are ASCII lower-case letters; nothing else may reach the URL's query.
bool isActionName(std::string_view action);

// Whether the server may receive the action twice without harm. Only the acknowledgement
// changes the queue; everything else reads.
bool isRepeatable(std::string_view action);

// Makes one API call: signature block, key, encrypted payload, POST to
// httphead + "/morvane/api?action=" + action. Reads the session at the moment of the call.
//
// A call can also be sent ahead (prefetch): it goes out at once, beside others sent ahead, and
// a later call() of the same action with the same payload takes its answer instead of sending
// it again. What the caller sees is then the same as without the prefetch, in the same order;
// only the waiting overlaps. Answers sent ahead and not taken are dropped with dropAhead().
class ApiClient {
public:
    ApiClient(Transport& transport, Session& session, ProtocolConstants constants, const Clock& clock);
    ~ApiClient();
    ApiClient(const ApiClient&) = delete;
    ApiClient& operator=(const ApiClient&) = delete;

    // Returns the response body as text (the syserror1 object on a transport failure).
    std::string call(std::string_view action, std::string_view payload, BlockForm form);
    // A payload that the builder refused is returned as that error; nothing is sent.
    Result<std::string> call(std::string_view action, const PayloadBuilder& payload, BlockForm form);

    // Sends a session-form call ahead, at most `inFlight` of them under way at once; nothing
    // when the same call is already ahead for the same owner. call() takes the earliest. Only repeatable actions go ahead.
    // `owner` names the job the call is for (its queue id), for dropAheadOf().
    void prefetch(std::string_view action, std::string_view payload, int inFlight, std::int64_t owner = 0);
    // A payload that the builder refused is not sent ahead: the call itself tells it.
    void prefetch(std::string_view action, const PayloadBuilder& payload, int inFlight, std::int64_t owner = 0);
    // The answer of a call sent ahead for `owner`, waited for (or only when it is in already),
    // left for call() to take; nothing when the call was not sent ahead for it.
    enum class Wait { Yes, No };
    std::optional<std::string> peek(std::string_view action, std::string_view payload, std::int64_t owner = 0,
        Wait wait = Wait::Yes);
    // Forgets every call sent ahead and not taken (one under way is cut off); those of one
    // owner; those of every owner but one.
    void dropAhead();
    void dropAheadOf(std::int64_t owner);
    void dropAheadBut(std::int64_t owner);
    bool hasAhead() const { return !m_ahead.empty(); }

    Session& session() { return m_session; }
    const ProtocolConstants& constants() const { return m_constants; }

private:
    struct Ahead {
        Transport::Ticket ticket = 0;
        std::optional<std::string> answer; // once peeked
        std::int64_t owner = 0;
    };
    template<typename Drop>
    void dropAheadIf(Drop drop);
    std::vector<FormField> fieldsOf(std::string_view payload, BlockForm form) const;
    std::string urlOf(std::string_view action) const;

    Transport& m_transport;
    Session& m_session;
    ProtocolConstants m_constants;
    const Clock& m_clock;
    // By action, a zero byte, payload; the same call sent ahead for two jobs (a document queued
    // twice) is held twice, the earlier first.
    std::multimap<std::string, Ahead, std::less<>> m_ahead;
};

} // namespace tarnvel::api
