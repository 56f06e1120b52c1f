#pragma once

#include "core/api/apiclient.h"
#include "core/api/curltransport.h"
#include "core/api/logincontroller.h"
#include "core/common/clock.h"
#include "tests/integration/sandbox_fixture.h"
#include "tests/unit/core/login/scriptedtransport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tarnvel::servicetest {

// The actions the sandbox received, in order.
inline std::vector<std::string> actions(const testsupport::SandboxFixture& cloud)
{
    std::vector<std::string> out;
    for (const auto& entry : cloud.journal())
        out.push_back(entry.action);
    return out;
}

struct RecordingEvents final : api::LoginEvents {
    void mysaveini(const settings::LoginKeys& keys) override { saves.push_back(keys); }
    void focusPortList() override { ++focus; }
    void startQueueTimer(int intervalMs) override { timerInterval = intervalMs; }
    std::vector<settings::LoginKeys> saves;
    int focus = 0;
    int timerInterval = 0;
};

// The real client (libcurl, the envelope) against the sandbox on a loopback port; the pauses
// between pages are recorded instead of slept.
struct ClientRig {
    ClientRig()
        : transport(5000, 30000)
        , api(transport, session, cloud.constants(), clock)
    {
        session.httphead = cloud.url();
    }

    testsupport::SandboxFixture cloud;
    api::CurlTransport transport;
    api::Session session;
    SystemClock clock;
    api::ApiClient api;
    fakes::RecordingSleeper sleeper;
    fakes::RecordingLog log;
};

} // namespace tarnvel::servicetest
