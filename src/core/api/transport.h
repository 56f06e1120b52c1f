#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace tarnvel::api {

struct FormField {
    std::string name;
    std::string value;
};

// One HTTP POST of form fields. Returns the response body decoded to UTF-8; a failure of the
// exchange itself comes back as the text {"syserror1":"<message>"}. Never throws.
//
// Besides the call that waits for its answer, a call may be started ahead (start) and its
// answer taken later (take); calls started ahead may be under way together. A transport that
// cannot do that sends a call started ahead only when its answer is taken, so its calls go out
// one after another in the order their answers are asked for.
class Transport {
public:
    using Ticket = std::uint64_t;

    virtual ~Transport() = default;
    virtual std::string post(const std::string& url, const std::vector<FormField>& fields) = 0;
    // A call that changes the server's state: it reaches the server at most once. Where the
    // transport cannot tell whether a request that went out on a connection found closed was
    // received, the call fails instead of being sent again.
    virtual std::string postOnce(const std::string& url, const std::vector<FormField>& fields)
    {
        return post(url, fields);
    }
    // Starts a call whose answer is taken with take(); at most `inFlight` of the calls started
    // ahead are under way at once, the others wait their turn in the order started.
    virtual Ticket start(const std::string& url, const std::vector<FormField>& fields, int inFlight);
    // The answer of a started call, waiting for it when it has not come yet; the ticket is spent.
    virtual std::string take(Ticket ticket);
    // Whether a started call's answer is in, without waiting for it. A transport that sends a
    // call only when its answer is taken says no.
    virtual bool ready(Ticket ticket)
    {
        (void)ticket;
        return false;
    }
    // Forgets a started call whose answer is not wanted; one under way is cut off.
    virtual void drop(Ticket ticket);
    // Asked while a call waits; true ends the call in hand as a failed exchange. Set by the
    // program that owns the transport before its calls begin; a transport that cannot be
    // interrupted ignores it.
    virtual void setInterrupt(std::function<bool()> interrupted) { (void)interrupted; }

private:
    struct Deferred {
        std::string url;
        std::vector<FormField> fields;
    };
    std::map<Ticket, Deferred> m_deferred;
    Ticket m_nextTicket = 1;
};

} // namespace tarnvel::api
