#pragma once

#include "core/api/deployconfig.h"
#include "core/api/envelope.h"
#include "core/api/transport.h"
#include "core/common/clock.h"
#include "core/common/logsink.h"
#include "tests/support/recordinglog.h"

#include <gtest/gtest.h>

#include <deque>
#include <map>
#include <string>
#include <vector>

namespace tarnvel::fakes {

inline api::ProtocolConstants testConstants()
{
    return { "salt-011-ab", "kpre-07", "ksuffix-10", "pwpre6", "device-pre-13", "cs-05" };
}

// Answers each action with the bodies queued for it, in order; the last body of an action
// repeats. Records every request with its payload decrypted, so tests see what was sent.
class ScriptedTransport final : public api::Transport {
public:
    struct Request {
        std::string action;
        std::string block;
        std::string payload;
    };

    explicit ScriptedTransport(api::ProtocolConstants constants)
        : m_constants(std::move(constants))
    {
    }

    void answer(const std::string& action, std::string body) { m_answers[action].push_back(std::move(body)); }
    // From now on `action` is answered with `body` alone, whatever was queued before.
    void answerOnly(const std::string& action, std::string body) { m_answers[action] = { std::move(body) }; }

    std::string post(const std::string& url, const std::vector<api::FormField>& fields) override
    {
        Request request;
        // Takes everything after "action=" to the end of the URL, so the action must come last for
        // the text to match a queue name.
        request.action = url.substr(url.find("action=") + 7);
        // The first value is the encrypted payload, the second the base64 block its key is derived
        // from. With another field count, or a value that does not decode, the request is still
        // recorded, with the unread parts left empty.
        if (fields.size() == 2) {
            const auto block = api::base64Decode(fields[1].value);
            if (block) {
                request.block = *block;
                const auto payload = api::decryptPayload(fields[0].value, api::deriveKey(m_constants, *block));
                if (payload)
                    request.payload = *payload;
            }
        }
        requests.push_back(request);
        // An unknown action gets an empty queue here and so ends in the failure below.
        auto& queue = m_answers[request.action];
        if (queue.empty()) {
            ADD_FAILURE() << "no answer scripted for " << request.action;
            return R"({"syserror1":"no answer scripted"})";
        }
        std::string body = queue.front();
        // Bodies X and Y answer three posts as X, Y, Y.
        if (queue.size() > 1)
            queue.pop_front();
        return body;
    }

    std::vector<std::string> actions() const
    {
        std::vector<std::string> out;
        for (const auto& r : requests)
            out.push_back(r.action);
        return out;
    }

    std::vector<Request> requests;

private:
    api::ProtocolConstants m_constants;
    std::map<std::string, std::deque<std::string>> m_answers;
};

using testsupport::RecordingLog;

class FixedClock final : public Clock {
public:
    DateTime now() const override { return time; }
    // Public and not const, so a test moves time by assigning to it.
    DateTime time { 2026, 3, 5, 9, 7, 3, 0 };
};

class RecordingSleeper final : public Sleeper {
public:
    void sleepMs(int milliseconds) override { pauses.push_back(milliseconds); }
    std::vector<int> pauses;
};

} // namespace tarnvel::fakes
