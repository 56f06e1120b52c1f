/*
 * Turns an action and a payload into one signed, encrypted POST and hands back the response body.
 * The signature block is built first, the key is derived from it, and the payload is encrypted
 * with that key; the PayloadBuilder overload resolves its text and then joins the same path.
 */
#include "core/api/apiclient.h"

#include <cassert>
#include <utility>

namespace tarnvel::api {

// An empty name is refused too: "login" passes, "Login" and "a&b" do not.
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

ApiClient::ApiClient(Transport& transport, Session& session, ProtocolConstants constants, const Clock& clock)
    : m_transport(transport)
    , m_session(session)
    , m_constants(std::move(constants))
    , m_clock(clock)
{
}

std::string ApiClient::call(std::string_view action, std::string_view payload, BlockForm form)
{
    // Action names are fixed by the callers; one that could change the URL is a programming error.
    assert(isActionName(action));

    const std::string url = m_session.httphead + "/morvane/api?action=" + std::string(action);
    const std::string timestamp = signatureTimestamp(m_clock.now());
    const std::string block = form == BlockForm::Session
        ? GenerateseSignature(m_session, m_constants, m_session.pUserid, timestamp)
        : loginBlock(timestamp);
    const std::string key = deriveKey(m_constants, block);

    std::vector<FormField> fields;
    fields.push_back(FormField { "data", encryptPayload(payload, key) });
    // Must be the very block the key was derived from, as it travels beside the data encrypted
    // with that key.
    fields.push_back(FormField { "sign", myBase64Encode(block) });
    return m_transport.post(url, fields);
}

Result<std::string> ApiClient::call(std::string_view action, const PayloadBuilder& payload, BlockForm form)
{
    auto text = payload.text();
    if (!text)
        return text.error();
    // A transport failure therefore arrives as a successful Result holding the syserror1 text.
    return call(action, *text, form);
}

} // namespace tarnvel::api
