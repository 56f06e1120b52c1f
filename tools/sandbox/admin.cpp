/*
 * Registers the /admin HTTP routes through which a test steers and inspects the sandbox while it
 * runs. A request with a body takes one path: bodyOf parses the JSON, a converter checks it and
 * makes a typed value, the Sandbox or its UpgradeHost acts on that, and the outcome goes back as
 * JSON. What is refused on the way is answered with status 400 and an "error" member. The handlers
 * keep no state of their own but hold a reference to the Sandbox, which therefore has to outlive
 * the server's use of them.
 */
#include "tools/sandbox/admin.h"

#include "tools/sandbox/sandbox.h"
#include "tools/sandbox/sandboxerror.h"
#ifdef TARNVEL_PRINTER_SIMULATORS
#include "tools/sandbox/simulatedprinter.h"
#endif
#include "tools/sandbox/upgradehost.h"

#include <httplib.h>
#include <map>

namespace tarnvel::sandbox {

namespace {

using Json = nlohmann::json;

// The single table of spellings, read forwards by faultFromJson and backwards by toJson, so a new
// kind has to be entered here to be accepted and listed. The static map is built on the first
// call, and C++ guarantees that this happens once even when handlers on several threads arrive
// together.
const std::map<std::string, FaultKind>& faultKinds()
{
    static const std::map<std::string, FaultKind> kinds {
        { "syserror", FaultKind::Syserror },
        { "syserror-empty", FaultKind::SyserrorEmpty },
        { "syserror-null", FaultKind::SyserrorNull },
        { "http-status", FaultKind::HttpStatus },
        { "not-json", FaultKind::NotJson },
        { "missing-member", FaultKind::MissingMember },
        { "wrong-type", FaultKind::WrongType },
        { "delay", FaultKind::Delay },
        { "drop", FaultKind::Drop },
    };
    return kinds;
}

void reply(httplib::Response& res, const Json& body, int status = 200)
{
    res.status = status;
    res.set_content(body.dump(), "application/json; charset=utf-8");
}

// Returns nothing, which lets a void handler refuse and leave in one statement, `return
// fail(...)`.
void fail(httplib::Response& res, const std::string& message)
{
    reply(res, Json { { "error", message } }, 400);
}

// The request's JSON body; an empty body is an empty object.
bool bodyOf(const httplib::Request& req, httplib::Response& res, Json& body)
{
    // With exceptions turned off, malformed text parses to a discarded value, which the next test
    // catches together with arrays and plain values. On false the 400 answer is already written
    // and the caller only has to return.
    body = req.body.empty() ? Json::object() : Json::parse(req.body, nullptr, false);
    if (body.is_discarded() || !body.is_object()) {
        fail(res, "the body is not a JSON object");
        return false;
    }
    return true;
}

// Reads a member leniently: absent or null gives an empty string, a string its content, and other
// values their JSON text, so {"noteid": 42} yields "42". A caller cannot tell a missing member
// from an empty one.
std::string textOf(const Json& j, const char* key)
{
    auto it = j.find(key);
    if (it == j.end() || it->is_null())
        return {};
    return it->is_string() ? it->get<std::string>() : it->dump();
}

} // namespace

// Only action and kind are required for every fault. {"action": "*", "kind": "drop"} is accepted
// and gets firstCall 1, calls 0, row -1, delayMs 0 and rate 1.0. The limits are checked after all
// members are read, so whatever this returns has passed them.
Result<Fault> faultFromJson(const Json& j)
{
    if (!j.is_object())
        return makeError(SandboxError::Fault, "a fault is a JSON object");
    Fault f;
    f.action = textOf(j, "action");
    if (f.action.empty())
        return makeError(SandboxError::Fault, "a fault names its action (or \"*\")", "action");
    auto kind = faultKinds().find(textOf(j, "kind"));
    if (kind == faultKinds().end())
        return makeError(SandboxError::Fault, "unknown fault kind", "kind");
    f.kind = kind->second;
    // value() falls back to the default only for an absent member; one of the wrong type, such as
    // "calls": "3", throws. The catch turns that into an ordinary refusal, so callers have just
    // the Result to look at.
    try {
        f.firstCall = j.value("firstCall", 1);
        f.calls = j.value("calls", 0);
        f.member = j.value("member", std::string());
        f.row = j.value("row", -1);
        // Left unset when absent, in which case toJson leaves it out again.
        if (j.contains("value"))
            f.value = j.at("value");
        f.status = j.value("status", 500);
        f.body = j.value("body", std::string());
        f.delayMs = j.value("delayMs", 0);
        f.rate = j.value("rate", 1.0);
    } catch (const Json::exception& e) {
        return makeError(
            SandboxError::Fault, std::string("a member of the fault has the wrong type: ") + e.what());
    }
    if (f.firstCall < 1 || f.calls < 0)
        return makeError(SandboxError::Fault, "firstCall counts from 1 and calls is not negative", "firstCall");
    if ((f.kind == FaultKind::MissingMember || f.kind == FaultKind::WrongType) && f.member.empty())
        return makeError(SandboxError::Fault, "this kind of fault names a member", "member");
    if (f.kind == FaultKind::HttpStatus && (f.status < 100 || f.status > 599))
        return makeError(SandboxError::Fault, "not an HTTP status", "status");
    // Zero is refused, while 1, the default, passes. Written as a negated range it also turns away
    // NaN, for which both comparisons are false.
    if (!(f.rate > 0.0 && f.rate <= 1.0))
        return makeError(SandboxError::Fault, "the rate is above 0 and at most 1", "rate");
    // The same bound as for the delay of the upgrade host: 600000 ms is ten minutes.
    if (f.delayMs < 0 || f.delayMs > 600000)
        return makeError(SandboxError::Fault, "the delay is 0 to 600000 ms", "delayMs");
    return f;
}

// Leaves out what does not bear on the fault: row appears only beside a member, status only for
// http-status, and rate only below 1. A plain drop fault thus shows just action, kind, firstCall
// and calls, and a row posted without a member is not echoed.
Json toJson(const Fault& f)
{
    std::string kind;
    // Searches the table by value. Each kind has one spelling there, so at most one entry matches.
    for (const auto& [name, k] : faultKinds())
        if (k == f.kind)
            kind = name;
    Json j { { "action", f.action }, { "kind", kind }, { "firstCall", f.firstCall },
        { "calls", f.calls } };
    if (!f.member.empty()) {
        j["member"] = f.member;
        j["row"] = f.row;
    }
    if (f.value)
        j["value"] = *f.value;
    if (f.kind == FaultKind::HttpStatus)
        j["status"] = f.status;
    if (!f.body.empty())
        j["body"] = f.body;
    if (f.kind == FaultKind::Delay || f.delayMs > 0)
        j["delayMs"] = f.delayMs;
    if (f.rate < 1.0)
        j["rate"] = f.rate;
    return j;
}

Json toJson(const QueuedJob& job)
{
    return { { "id", job.id }, { "progid", job.progid }, { "noteid", job.noteid },
        { "noteno", job.noteno }, { "houseid", job.houseid }, { "prtid", job.prtid } };
}

Json toJson(const JournalEntry& e)
{
    return { { "seq", e.seq }, { "action", e.action }, { "block", e.block },
        { "payload", e.payload }, { "accepted", e.accepted }, { "refusal", e.refusal } };
}

Json toJson(const DocumentInfo& d)
{
    return { { "progid", d.progid }, { "noteid", d.noteid }, { "noteno", d.noteno },
        { "houseid", d.houseid }, { "lines", d.lines }, { "acrossLines", d.acrossLines } };
}

// Checks the shape only. progid has to be a JSON integer, so "12" and 12.0 are both refused; the
// other members go through textOf and may be missing, arriving as empty strings for
// Sandbox::enqueue to judge.
Result<JobRequest> jobRequestFromJson(const Json& j)
{
    if (!j.is_object())
        return makeError(SandboxError::Job, "a job is a JSON object");
    JobRequest r;
    auto progid = j.find("progid");
    if (progid == j.end() || !progid->is_number_integer())
        return makeError(SandboxError::Job, "progid is an integer", "progid");
    r.progid = progid->get<std::int64_t>();
    r.noteid = textOf(j, "noteid");
    r.noteno = textOf(j, "noteno");
    r.houseid = textOf(j, "houseid");
    r.prtid = textOf(j, "prtid");
    return r;
}

// Matches the exact lower-case words. A body without "mode" arrives here as an empty string and is
// refused like an unknown word.
Result<ListMode> listModeFromText(const std::string& text)
{
    if (text == "mixed")
        return ListMode::Mixed;
    if (text == "arrays")
        return ListMode::Arrays;
    if (text == "strings")
        return ListMode::Strings;
    return makeError(SandboxError::Lists, "list mode is mixed, arrays or strings", text);
}

namespace {

Json upgradeState(const UpgradeHost& host)
{
    // Fetched once, so that the kind and the delay in the answer come from the same call.
    const UpgradeFault fault = host.fault();
    return { { "url", host.url() }, { "fault", upgradeFaultText(fault.kind) }, { "delayMs", fault.delayMs },
        { "infoRequests", host.requests("/telvarix.inf") } };
}

void installUpgradeRoutes(httplib::Server& server, Sandbox& sandbox)
{
    server.Get("/admin/upgrade", [&sandbox](const httplib::Request&, httplib::Response& res) {
        // Null when the sandbox runs without an upgrade host. The routes exist either way, so a
        // test gets an explanation instead of a 404.
        UpgradeHost* host = sandbox.upgradeHost();
        if (!host)
            return fail(res, "no upgrade host (start with --upgrade-dir)");
        reply(res, upgradeState(*host));
    });
    server.Post("/admin/upgrade", [&sandbox](const httplib::Request& req, httplib::Response& res) {
        UpgradeHost* host = sandbox.upgradeHost();
        if (!host)
            return fail(res, "no upgrade host (start with --upgrade-dir)");
        Json body;
        if (!bodyOf(req, res, body))
            return;
        auto kind = upgradeFaultFromText(textOf(body, "fault"));
        if (!kind)
            return fail(res, kind.error().text());
        // A post replaces the whole fault: a body without delayMs sets the delay to 0 and does not
        // keep the earlier one.
        UpgradeFault fault { *kind, 0 };
        const auto delay = body.find("delayMs");
        // The type is tested first because the JSON library orders values of different types by
        // type, not by content, so the range tests mean something only for a number. A null
        // delayMs is refused here, unlike a null text member. What passes fits an int, as get<int>
        // below needs.
        if (delay != body.end() && (!delay->is_number_integer() || *delay < 0 || *delay > 600000))
            return fail(res, "delayMs is 0 to 600000");
        if (delay != body.end())
            fault.delayMs = delay->get<int>();
        if (auto done = host->setFault(fault); !done)
            return fail(res, done.error().text());
        reply(res, upgradeState(*host));
    });
}

} // namespace

// httplib runs handlers on its worker threads, so the calls into the Sandbox made below can
// overlap.
void installAdminRoutes(httplib::Server& server, Sandbox& sandbox)
{
    installUpgradeRoutes(server, sandbox);
#ifdef TARNVEL_PRINTER_SIMULATORS
    installPrinterRoutes(server, sandbox);
#endif
    server.Get("/admin/info", [&sandbox](const httplib::Request&, httplib::Response& res) {
        // Stays an empty object in a build without the simulators, so the answer has the same
        // members in both builds.
        Json printers = Json::object(); // the simulated printers' addresses by command set
#ifdef TARNVEL_PRINTER_SIMULATORS
        for (const SimulatedPrinter* printer : sandbox.printers())
            printers[printersim::protocolName(printer->protocol())] = printer->address();
#endif
        reply(res,
            {
                { "url", sandbox.url() },
                { "seed", sandbox.options().seed },
                { "account", DemoAccount },
                { "epno", DemoEmployee },
                { "password", DemoPassword },
                { "tenPortAccount", TenPortAccount },
                { "noPortAccount", NoPortAccount },
                { "firstPrintPort", sandbox.firstPrintPort() },
                { "printers", printers },
            });
    });
    server.Get("/admin/queue", [&sandbox](const httplib::Request& req, httplib::Response& res) {
        Json jobs = Json::array();
        // Without a prtid in the query httplib gives an empty string, which is passed on as it is.
        for (const QueuedJob& job : sandbox.queue(req.get_param_value("prtid")))
            jobs.push_back(toJson(job));
        reply(res, jobs);
    });
    server.Post("/admin/enqueue", [&sandbox](const httplib::Request& req, httplib::Response& res) {
        Json body;
        if (!bodyOf(req, res, body))
            return;
        // A job can be refused twice: here for its shape, and by enqueue below. On success the
        // answer is the queued job, including the id it was given.
        auto request = jobRequestFromJson(body);
        if (!request)
            return fail(res, request.error().text());
        auto job = sandbox.enqueue(*request);
        if (!job)
            return fail(res, job.error().text());
        reply(res, toJson(*job));
    });
    server.Get("/admin/journal", [&sandbox](const httplib::Request& req, httplib::Response& res) {
        std::string action = req.get_param_value("action");
        Json entries = Json::array();
        // The whole journal is fetched and filtered here. The action has to match exactly, and
        // without one every entry is returned.
        for (const JournalEntry& e : sandbox.journal())
            if (action.empty() || e.action == action)
                entries.push_back(toJson(e));
        reply(res, entries);
    });
    server.Delete("/admin/journal", [&sandbox](const httplib::Request&, httplib::Response& res) {
        sandbox.clearJournal();
        reply(res, Json::object());
    });
    server.Post("/admin/reset", [&sandbox](const httplib::Request&, httplib::Response& res) {
        sandbox.reset();
        reply(res, Json::object());
    });
    server.Delete("/admin/sessions", [&sandbox](const httplib::Request&, httplib::Response& res) {
        sandbox.forgetSessions();
        reply(res, Json::object());
    });
    server.Get("/admin/faults", [&sandbox](const httplib::Request&, httplib::Response& res) {
        Json faults = Json::array();
        for (const Fault& f : sandbox.faults())
            faults.push_back(toJson(f));
        reply(res, faults);
    });
    server.Post("/admin/faults", [&sandbox](const httplib::Request& req, httplib::Response& res) {
        Json body;
        if (!bodyOf(req, res, body))
            return;
        auto fault = faultFromJson(body);
        if (!fault)
            return fail(res, fault.error().text());
        sandbox.addFault(*fault);
        // Echoes the fault as it was understood, defaults included: a body without firstCall comes
        // back with firstCall 1.
        reply(res, toJson(*fault));
    });
    server.Delete("/admin/faults", [&sandbox](const httplib::Request&, httplib::Response& res) {
        sandbox.clearFaults();
        reply(res, Json::object());
    });
    server.Post("/admin/lists", [&sandbox](const httplib::Request& req, httplib::Response& res) {
        Json body;
        if (!bodyOf(req, res, body))
            return;
        auto mode = listModeFromText(textOf(body, "mode"));
        if (!mode)
            return fail(res, mode.error().text());
        sandbox.setListMode(*mode);
        reply(res, Json::object());
    });
    server.Get("/admin/documents", [&sandbox](const httplib::Request& req, httplib::Response& res) {
        std::int64_t progid = 0;
        // stoll throws for text that is not a number and for one beyond 64 bits; both end in the
        // same 400. An absent progid is passed on as 0.
        try {
            std::string text = req.get_param_value("progid");
            progid = text.empty() ? 0 : std::stoll(text);
        } catch (const std::exception&) {
            return fail(res, "progid is an integer");
        }
        Json docs = Json::array();
        for (const DocumentInfo& d : sandbox.documents(progid))
            docs.push_back(toJson(d));
        reply(res, docs);
    });
    server.Post("/admin/session", [&sandbox](const httplib::Request& req, httplib::Response& res) {
        Json body;
        if (!bodyOf(req, res, body))
            return;
        std::string account = textOf(body, "account");
        std::string epno = textOf(body, "epno");
        // Absent, null and empty members fall back to the demo values, so posting {} opens a
        // session for the demo employee of the demo account.
        auto session = sandbox.openSession(
            account.empty() ? DemoAccount : account, epno.empty() ? DemoEmployee : epno);
        if (!session)
            return fail(res, session.error().text());
        // The access key is the secret of the session; tests that drive an executable need it
        // to sign, and this interface listens on loopback only.
        reply(res,
            { { "httphead", session->httphead }, { "accid", session->pAccid },
                { "userid", session->pUserid }, { "accesskey", session->pAccesskey },
                { "houseid", session->pHouseid }, { "printid", session->pPrintidstr } });
    });
}

} // namespace tarnvel::sandbox
