#pragma once

#include "core/api/deployconfig.h"
#include "core/api/envelope.h"
#include "core/api/session.h"
#include "core/api/transport.h"
#include "core/common/clock.h"

#include <string>
#include <string_view>

namespace tarnvel::api {

// Action names are ASCII lower-case letters; nothing else may reach the URL's query.
bool isActionName(std::string_view action);

// Makes one API call: signature block, key, encrypted payload, POST to
// httphead + "/morvane/api?action=" + action. Reads the session at the moment of the call.
class ApiClient {
public:
    ApiClient(Transport& transport, Session& session, ProtocolConstants constants, const Clock& clock);

    // Returns the response body as text (the syserror1 object on a transport failure).
    std::string call(std::string_view action, std::string_view payload, BlockForm form);
    // A payload that the builder refused is returned as that error; nothing is sent.
    Result<std::string> call(std::string_view action, const PayloadBuilder& payload, BlockForm form);

    Session& session() { return m_session; }
    const ProtocolConstants& constants() const { return m_constants; }

private:
    Transport& m_transport;
    Session& m_session;
    ProtocolConstants m_constants;
    const Clock& m_clock;
};

} // namespace tarnvel::api
