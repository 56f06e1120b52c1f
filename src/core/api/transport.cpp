#include "core/api/transport.h"

#include <cassert>

namespace tarnvel::api {

Transport::Ticket Transport::start(const std::string& url, const std::vector<FormField>& fields, int inFlight)
{
    (void)inFlight;
    const Ticket ticket = m_nextTicket++;
    m_deferred.emplace(ticket, Deferred { url, fields });
    return ticket;
}

std::string Transport::take(Ticket ticket)
{
    const auto found = m_deferred.find(ticket);
    assert(found != m_deferred.end());
    if (found == m_deferred.end())
        return {};
    const Deferred call = std::move(found->second);
    m_deferred.erase(found);
    return post(call.url, call.fields);
}

void Transport::drop(Ticket ticket) { m_deferred.erase(ticket); }

} // namespace tarnvel::api
