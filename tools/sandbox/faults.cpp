/*
 * Decides which installed fault hits a call and carries it out on the answer. nextFault runs
 * first, counts the call and returns at most one fault; applyFault then changes either the JSON
 * answer or the HTTP response, depending on the kind. The call counters and the random draws live
 * in the shared ServerState, so each query for a fault moves them on.
 */
#include "tools/sandbox/state.h"

namespace tarnvel::sandbox {

namespace {

const char* const listMembers[] = { "rows", "PAYLIST", "XSLIST", "PAYCURRLIST", "FYLIST" };

// A value of another JSON type than `value`, for the wrong-type fault.
Json otherType(const Json& value)
{
    // Each branch returns a type different from the one it tested, so the result cannot match the
    // original type by accident.
    if (value.is_string())
        return Json { { "wrong", "type" } };
    if (value.is_number() || value.is_boolean())
        return "wrong type";
    if (value.is_null())
        return Json::array();
    return 0; // array or object
}

// Applies `change` to the member at the top level when it is there, else to the member of
// every element (or of element `row`) of the top-level lists, string-held ones included.
template <typename Change> void changeMember(Json& answer, const Fault& fault, Change change)
{
    if (!answer.is_object())
        return;
    // A top-level member takes precedence; the lists are then left alone and fault.row has no
    // effect.
    if (answer.contains(fault.member)) {
        change(answer, fault.member);
        return;
    }
    for (const char* name : listMembers) {
        auto it = answer.find(name);
        if (it == answer.end())
            continue;
        bool asText = it->is_string();
        // Parsing without exceptions gives a discarded value for text that is not JSON, which the
        // array test below skips.
        Json list = asText ? Json::parse(it->get<std::string>(), nullptr, false) : *it;
        if (!list.is_array())
            continue;
        for (std::size_t i = 0; i < list.size(); ++i) {
            // A negative row means every element; otherwise it is a zero-based position.
            if (fault.row >= 0 && static_cast<std::size_t>(fault.row) != i)
                continue;
            if (list[i].is_object() && list[i].contains(fault.member))
                change(list[i], fault.member);
        }
        *it = asText ? Json(list.dump()) : list;
    }
}

} // namespace

std::optional<Fault> nextFault(ServerState& state, const std::string& action)
{
    std::optional<Fault> chosen;
    for (InstalledFault& installed : state.faults) {
        const Fault& f = installed.fault;
        if (f.action != "*" && f.action != action)
            continue;
        // Counted for each matching fault, even when an earlier one is already chosen, so every
        // window follows the real number of calls. This is why the loop does not stop at the first
        // hit.
        int call = ++installed.seen;
        // With firstCall 3 and calls 2 the window covers calls 3 and 4; calls 0 leaves it
        // open-ended.
        bool inWindow = call >= f.firstCall && (f.calls == 0 || call < f.firstCall + f.calls);
        // A random number is drawn only when it can decide something. The draw is below 1, so a
        // rate of 1 needs none, and a rate of 0 does not fire.
        if (inWindow && !chosen && f.rate < 1.0)
            inWindow = std::uniform_real_distribution<double>(0.0, 1.0)(state.faultDraws) < f.rate;
        if (inWindow && !chosen)
            chosen = f;
    }
    return chosen;
}

void applyFault(const Fault& fault, Json& answer, ApiResponse& response)
{
    switch (fault.kind) {
    case FaultKind::HttpStatus:
        response.status = fault.status;
        // Without a body of its own the fault changes the status and keeps the response's body.
        if (!fault.body.empty())
            response.body = fault.body;
        break;
    case FaultKind::NotJson:
        response.contentType = "text/html; charset=utf-8";
        response.body = fault.body.empty()
            ? "<html><head><title>502 Bad Gateway</title></head><body>502 Bad Gateway</body></html>"
            : fault.body;
        break;
    case FaultKind::MissingMember:
        changeMember(
            answer, fault, [](Json& object, const std::string& key) { object.erase(key); });
        break;
    case FaultKind::WrongType:
        changeMember(answer, fault, [&](Json& object, const std::string& key) {
            // A value given with the fault wins; otherwise one of another type is derived from the
            // current value.
            object[key] = fault.value ? *fault.value : otherType(object[key]);
        });
        break;
    case FaultKind::Delay:
        response.delayMs = fault.delayMs;
        break;
    case FaultKind::Syserror:
    case FaultKind::SyserrorEmpty:
    case FaultKind::SyserrorNull:
    case FaultKind::Drop:
        break; // answered before the action runs
    }
}

} // namespace tarnvel::sandbox
