// Fault injection, per action and per call, switched through the admin HTTP interface and
// through direct calls; every kind must reach the client as the fault it stands for.

#include "core/api/envelope.h"
#include "core/api/reading.h"
#include "tests/integration/sandbox_client.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace tarnvel::testsupport {
namespace {

using api::PayloadBuilder;
using nlohmann::json;
namespace read = api::read;

// Runs the client against the sandbox with faults switched on and checks what each fault looks
// like once the answer has been parsed. SetUp opens a session and queues one job, so an
// undisturbed queue call finds one row, and the tests build on that. Faults go in either over HTTP
// through admin or directly on cloud, and both routes change the same sandbox state. A fault stays
// until it is cleared, so a test that goes on to make ordinary calls clears it first.
class SandboxFaults : public ::testing::Test {
protected:
    // The client is built here, not with the fixture, because its session comes from a cloud that
    // must first be known to have started.
    void SetUp() override
    {
        ASSERT_TRUE(cloud.ok()) << cloud.error();
        client = std::make_unique<SandboxClient>(cloud, cloud.session());
        ASSERT_TRUE(cloud.enqueue({ .progid = 1302 }).ok());
    }

    // Every fault aimed at "backprintlist" is observed through this call. It asks for the port the
    // job from SetUp is expected on.
    json queuePage()
    {
        PayloadBuilder p;
        p.bare("rows", 10).bare("page", 1).bare("prtid", cloud.firstPrintPort());
        return client->call("backprintlist", p);
    }

    // A failed request is recorded as a test failure and yields a null json, so the test carries
    // on. Checks that expect a refusal call adminRequest directly instead.
    json admin(const std::string& method, const std::string& path, const json& body = nullptr)
    {
        auto answer = adminRequest(cloud.url(), method, path, body);
        EXPECT_TRUE(answer.ok()) << (answer.ok() ? "" : answer.error().text());
        return answer.ok() ? *answer : json();
    }

    SandboxFixture cloud;
    std::unique_ptr<SandboxClient> client;
};

// Each kind, installed over HTTP for the queue action, and what the client then sees.
TEST_F(SandboxFaults, EveryKindReachesTheClient)
{
    struct Case {
        const char* name;
        // Holds no action; the loop adds the same one to each case.
        json fault;
        // Gets the raw body as well as the parsed answer, because some faults can only be told
        // apart by the exact text.
        std::function<void(const json& answer, const std::string& body)> check;
    };
    const std::vector<Case> cases {
        { "syserror", { { "kind", "syserror" } },
            [](const json& a, const std::string&) { EXPECT_TRUE(read::hasSyserror(a)); } },
        { "syserror empty", { { "kind", "syserror-empty" } },
            [](const json& a, const std::string& b) {
                // The member's presence marks the error, even when its message is empty.
                EXPECT_TRUE(read::hasSyserror(a));
                EXPECT_EQ(b, R"({"syserror":""})");
            } },
        { "syserror null", { { "kind", "syserror-null" } },
            [](const json& a, const std::string&) {
                EXPECT_TRUE(read::hasSyserror(a));
                EXPECT_TRUE(a["syserror"].is_null());
            } },
        { "http status with a JSON body", { { "kind", "http-status" }, { "status", 503 } },
            [](const json& a, const std::string&) {
                // The total of 1 is the job from SetUp, so the body was read normally despite the
                // 503.
                EXPECT_EQ(read::strictTotal(a).valueOr(-1), 1); // the status is not examined
            } },
        { "not JSON", { { "kind", "not-json" } },
            [](const json& a, const std::string& b) {
                // A discarded value is how the JSON library reports a failed parse without
                // throwing.
                EXPECT_TRUE(a.is_discarded());
                EXPECT_FALSE(read::object(b).ok());
            } },
        { "missing total", { { "kind", "missing-member" }, { "member", "total" } },
            [](const json& a, const std::string&) {
                EXPECT_FALSE(read::strictTotal(a).ok());
                EXPECT_TRUE(a.contains("rows"));
            } },
        { "missing row member", { { "kind", "missing-member" }, { "member", "PROGID" } },
            [](const json& a, const std::string&) {
                // Row 0 exists because SetUp queued a job; only the named member is gone from it.
                EXPECT_FALSE(read::list(a, "rows")->at(0).contains("PROGID"));
            } },
        { "PROGID of the wrong form",
            { { "kind", "wrong-type" }, { "member", "PROGID" }, { "value", "1302.0" } },
            [](const json& a, const std::string&) {
                // "1302.0" is a whole number by value, but the strict reader refuses the form.
                EXPECT_FALSE(read::strictInteger(read::list(a, "rows")->at(0), "PROGID").ok());
            } },
        { "rows of the wrong type", { { "kind", "wrong-type" }, { "member", "rows" } },
            [](const json& a, const std::string&) { EXPECT_FALSE(read::list(a, "rows").ok()); } },
        { "dropped connection", { { "kind", "drop" } },
            [](const json& a, const std::string&) {
                // No answer arrived, so this member comes from the client's side; its name differs
                // from the server's "syserror".
                EXPECT_TRUE(a.contains("syserror1")) << a.dump();
            } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        json fault = c.fault;
        fault["action"] = "backprintlist";
        admin("POST", "/admin/faults", fault);
        json answer = queuePage();
        // Must run before the next queuePage call, as lastBody belongs to the latest call.
        c.check(answer, client->lastBody());
        admin("DELETE", "/admin/faults");
        EXPECT_FALSE(read::hasSyserror(queuePage())) << "the fault stays until it is cleared";
    }
    // A syserror or a dropped answer is not carried out: the job is still queued.
    EXPECT_EQ(cloud.queue().size(), 1u);
}

// firstCall and calls pick the calls of one action; other actions are untouched.
TEST_F(SandboxFaults, FaultsCountTheCallsOfTheirAction)
{
    sandbox::Fault fault;
    fault.action = "backprintlist";
    fault.kind = sandbox::FaultKind::Syserror;
    // Calls count from 1, so a first call of 2 and a length of 2 hit calls 2 and 3.
    fault.firstCall = 2;
    fault.calls = 2;
    cloud.addFault(fault);
    std::vector<bool> refused;
    for (int i = 0; i < 5; ++i) {
        refused.push_back(read::hasSyserror(queuePage()));
        // A call to another action sits between the queue calls. If it were counted too, the
        // second queue call would be number 3 and the third number 5, and only the second would be
        // refused.
        PayloadBuilder p;
        p.bare("classid", 501);
        EXPECT_FALSE(read::hasSyserror(client->call("houseworktotalx", p)));
    }
    EXPECT_EQ(refused, (std::vector<bool> { false, true, true, false, false }));
}

// A fault with a rate hits about that share of its calls; a forgotten session is refused as a
// restarted cloud refuses it.
TEST_F(SandboxFaults, RatedFaultsAndForgottenSessions)
{
    const auto hits = [this] {
        cloud.clearFaults();
        cloud.addFault({ .action = "backprintlist", .kind = sandbox::FaultKind::Syserror, .rate = 0.25 });
        std::vector<bool> refused;
        for (int i = 0; i < 200; ++i)
            refused.push_back(read::hasSyserror(queuePage()));
        return refused;
    };
    const std::vector<bool> first = hits();
    const auto count = std::count(first.begin(), first.end(), true);
    // At a rate of 0.25, 200 calls give about 50 hits; the wide bounds leave room for chance.
    EXPECT_GT(count, 25);
    EXPECT_LT(count, 80);
    EXPECT_EQ(admin("GET", "/admin/faults").at(0).at("rate"), 0.25);
    EXPECT_FALSE(adminRequest(cloud.url(), "POST", "/admin/faults", { { "action", "*" }, { "kind", "drop" }, { "rate", 0 } }).ok());
    // Without this, the next call could still be refused by the rated fault, one time in four.
    cloud.clearFaults();

    // Shows the session works just before it is dropped, so the refusal that follows comes from
    // the deletion.
    EXPECT_FALSE(read::hasSyserror(queuePage()));
    admin("DELETE", "/admin/sessions");
    EXPECT_TRUE(read::hasSyserror(queuePage()));
}

// A delay holds the answer back but delivers it; a missing member can hit one row only.
TEST_F(SandboxFaults, DelayAndSingleRowFaults)
{
    cloud.addFault(
        { .action = "backprintlist", .kind = sandbox::FaultKind::Delay, .delayMs = 300 });
    auto begin = std::chrono::steady_clock::now();
    json delayed = queuePage();
    EXPECT_GE(std::chrono::steady_clock::now() - begin, std::chrono::milliseconds(300));
    EXPECT_EQ(read::strictTotal(delayed).valueOr(-1), 1);
    cloud.clearFaults();

    // A second job gives the page rows 0 and 1, so one row can be hit and the other left whole.
    ASSERT_TRUE(cloud.enqueue({ .progid = 1201 }).ok());
    cloud.addFault({ .action = "backprintlist",
        .kind = sandbox::FaultKind::MissingMember,
        .member = "NOTENO",
        .row = 1 });
    auto rows = read::list(queuePage(), "rows");
    ASSERT_TRUE(rows.ok());
    EXPECT_TRUE(rows->at(0).contains("NOTENO"));
    EXPECT_FALSE(rows->at(1).contains("NOTENO"));
}

// The admin interface: queue, enqueue, journal, documents, reset and its refusals.
TEST_F(SandboxFaults, AdminInterfaceOverHttp)
{
    json job = admin("POST", "/admin/enqueue", { { "progid", 1015 } });
    EXPECT_EQ(job["noteid"], "10011");
    EXPECT_EQ(admin("GET", "/admin/queue?prtid=" + cloud.firstPrintPort()).size(), 2u);
    // Makes the single "backprintlist" entry that the filtered journal must show.
    queuePage();
    json journal = admin("GET", "/admin/journal?action=backprintlist");
    ASSERT_EQ(journal.size(), 1u);
    EXPECT_EQ(journal[0]["accepted"], true);
    EXPECT_FALSE(admin("GET", "/admin/documents?progid=1302").empty());
    EXPECT_EQ(admin("GET", "/admin/info")["account"], "DEMO");

    // The bodies fail in turn on an unknown kind, a missing-member fault that names no member, a
    // progid sent as text, a port that is not accepted and an unknown mode.
    for (const auto& [path, body] : std::vector<std::pair<std::string, json>> {
             { "/admin/faults", { { "action", "x" }, { "kind", "nonsense" } } },
             { "/admin/faults", { { "action", "x" }, { "kind", "missing-member" } } },
             { "/admin/enqueue", { { "progid", "1302" } } },
             { "/admin/enqueue", { { "progid", 1302 }, { "prtid", "9" } } },
             { "/admin/lists", { { "mode", "sometimes" } } } }) {
        SCOPED_TRACE(path + " " + body.dump());
        EXPECT_FALSE(adminRequest(cloud.url(), "POST", path, body).ok());
    }
    // With this fault, two queued jobs and a journal entry in place, the empty lists below prove
    // that reset cleared each of them.
    admin("POST", "/admin/faults", { { "action", "*" }, { "kind", "syserror" } });
    admin("POST", "/admin/reset");
    EXPECT_TRUE(admin("GET", "/admin/queue").empty());
    EXPECT_TRUE(admin("GET", "/admin/journal").empty());
    EXPECT_TRUE(admin("GET", "/admin/faults").empty());
}

} // namespace
} // namespace tarnvel::testsupport
