#pragma once

#include "core/api/apiclient.h"
#include "core/api/curltransport.h"
#include "core/common/clock.h"
#include "tests/integration/sandbox_fixture.h"

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

// A client of the sandbox through the real envelope and libcurl, with a fixed clock.
namespace tarnvel::testsupport {

class FixedClock final : public Clock {
public:
    DateTime now() const override { return DateTime { 2026, 12, 14, 10, 30, 5, 0 }; }
};

class SandboxClient {
public:
    SandboxClient(SandboxFixture& cloud, api::Session session)
        : m_session(std::move(session))
        , m_client(m_transport, m_session, cloud.constants(), m_clock)
    {
        if (m_session.httphead.empty())
            m_session.httphead = cloud.url();
    }

    // The answer parsed; a body that is not JSON gives a discarded value.
    nlohmann::json call(std::string_view action, const api::PayloadBuilder& payload,
        api::BlockForm form = api::BlockForm::Session)
    {
        auto body = m_client.call(action, payload, form);
        m_lastBody = body ? *body : std::string();
        return nlohmann::json::parse(m_lastBody, nullptr, false);
    }

    const std::string& lastBody() const { return m_lastBody; }
    api::Session& session() { return m_session; }

private:
    FixedClock m_clock;
    api::CurlTransport m_transport { 5000, 10000 };
    api::Session m_session;
    api::ApiClient m_client;
    std::string m_lastBody;
};

} // namespace tarnvel::testsupport
