#pragma once

#include "tools/sandbox/sandbox.h"

#include <nlohmann/json.hpp>

#include <string>
#include <utility>

// The sandbox's faults as the tests of printing, the journal and the history ask for them: on
// every call of one action unless the caller narrows them (firstCall, calls).
namespace tarnvel::testsupport::faults {

// The answer carries "syserror" (or another kind that needs nothing more).
inline sandbox::Fault failing(std::string action, sandbox::FaultKind kind = sandbox::FaultKind::Syserror)
{
    return sandbox::Fault { .action = std::move(action), .kind = kind };
}

// A member of the answer's records replaced by `value`.
inline sandbox::Fault replacing(std::string action, std::string member, nlohmann::json value)
{
    return sandbox::Fault { .action = std::move(action), .kind = sandbox::FaultKind::WrongType, .member = std::move(member),
        .value = std::move(value) };
}

// A body that is not JSON.
inline sandbox::Fault notJson(std::string action, std::string body)
{
    return sandbox::Fault { .action = std::move(action), .kind = sandbox::FaultKind::NotJson, .body = std::move(body) };
}

// A member missing from the answer's records.
inline sandbox::Fault missing(std::string action, std::string member)
{
    return sandbox::Fault { .action = std::move(action), .kind = sandbox::FaultKind::MissingMember, .member = std::move(member) };
}

// The call is taken and its answer held back `delayMs`, then dropped: the client hears nothing.
inline sandbox::Fault heldThenDropped(std::string action, int delayMs, int calls = 1)
{
    return sandbox::Fault { .action = std::move(action), .kind = sandbox::FaultKind::Drop, .calls = calls, .delayMs = delayMs };
}

} // namespace tarnvel::testsupport::faults
