// The sandbox over real HTTP through the client's envelope: login, print ports, and the checks
// that refuse requests the real server would refuse.

#include "core/api/envelope.h"
#include "core/api/reading.h"
#include "tests/integration/sandbox_client.h"

#include <gtest/gtest.h>
#include <regex>

namespace tarnvel::testsupport {
namespace {

using api::BlockForm;
using api::PayloadBuilder;
using nlohmann::json;

class SandboxEnvelope : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(cloud.ok()) << cloud.error(); }

    std::string hash(const std::string& text, bool device = false)
    {
        const auto& c = cloud.constants();
        return api::StrMD5((device ? c.devicePrefix : c.passwordPrefix) + text + c.commonSuffix);
    }

    PayloadBuilder login(
        const std::string& accid, const std::string& epno, const std::string& password)
    {
        PayloadBuilder p;
        p.str("accid", accid)
            .str("epno", epno)
            .str("password", hash(password))
            .str("deviceno", hash(epno, true));
        p.str("devicetype", "PRT").bare("all", 1);
        return p;
    }

    static PayloadBuilder portPage(int page)
    {
        PayloadBuilder p;
        p.bare("page", page).bare("rows", 10).str("fieldlist", "prtid,prtname");
        return p;
    }

    // The print-port pages as the client reads them: while total >= page * 10.
    std::vector<json> allPorts(SandboxClient& client, int& requests)
    {
        std::vector<json> ports;
        requests = 0;
        for (int page = 1;; ++page) {
            json answer = client.call("printsetlistx", portPage(page));
            ++requests;
            auto total = api::read::total(answer);
            auto rows = api::read::list(answer, "rows");
            if (!total || !rows)
                break;
            for (const json& row : *rows)
                ports.push_back(row);
            if (*total == 0 || *total < page * 10)
                break;
        }
        return ports;
    }

    SandboxFixture cloud;
};

// A whole login as the service makes it, over HTTP: a wrong member type, a key derived from the
// wrong block or a session the server does not know would each break one of these steps.
TEST_F(SandboxEnvelope, LoginSequenceRoundTripsThroughTheEnvelope)
{
    SandboxClient client(cloud, api::Session {});
    PayloadBuilder lookup;
    lookup.str("accname", "DEMO").str("fieldlist", "accid").bare("all", 1);
    json account = client.call("getaccregbyname", lookup, BlockForm::Login);
    ASSERT_TRUE(account.is_object()) << client.lastBody();
    EXPECT_EQ(api::read::text(account, "total").valueOr(""), "1");
    ASSERT_TRUE(account["rows"].is_array()); // the look-up's rows are always a real array
    client.session().pAccid = api::read::text(account["rows"][0], "ACCID").valueOr("");
    EXPECT_EQ(client.session().pAccid, "1001");

    int requests = 0;
    std::vector<json> ports = allPorts(client, requests); // before login: account id only
    EXPECT_EQ(ports.size(), 25u);
    EXPECT_EQ(requests, 3);

    json answer = client.call(
        "employelogin", login(client.session().pAccid, "001", "123456"), BlockForm::Login);
    ASSERT_TRUE(answer.is_object()) << client.lastBody();
    EXPECT_NE(api::read::text(answer, "result").valueOr("0"), "0") << client.lastBody();
    for (const char* key :
        { "QXPUBLIC", "ACCESSKEY", "ACCESSKEY0", "EPID", "LEVELID", "HOUSEID", "EPNAME" })
        EXPECT_TRUE(answer.contains(key)) << key;
    EXPECT_TRUE(api::read::strictInteger(answer, "HOUSEID").ok());
    EXPECT_TRUE(
        std::regex_match(answer["ACCESSKEY"].get<std::string>(), std::regex("[0-9A-F]{32}")));
    EXPECT_EQ(answer["EPNAME"], "张敏");

    client.session().pUserid = api::read::text(answer, "EPID").valueOr("");
    client.session().pAccesskey = api::read::text(answer, "ACCESSKEY").valueOr("");
    PayloadBuilder queue;
    queue.bare("rows", 10).bare("page", 1).bare("prtid", 3001);
    json page = client.call("backprintlist", queue);
    EXPECT_FALSE(api::read::hasSyserror(page)) << client.lastBody();
    EXPECT_EQ(api::read::strictTotal(page).valueOr(-1), 0);

    // The journal keeps every decrypted request in order, with its block and payload text.
    auto journal = cloud.journal();
    ASSERT_EQ(journal.size(), 6u);
    EXPECT_EQ(journal[0].action, "getaccregbyname");
    EXPECT_TRUE(
        std::regex_match(journal[0].block, std::regex(R"(\{"timestamp":"261214103005"\})")));
    EXPECT_EQ(journal[0].payload,
        R"({"quvesh":"20150107","accname":"DEMO","fieldlist":"accid","all":1})");
    EXPECT_EQ(journal[1].block.substr(0, 30), R"({"maccid":1001,"userid":0,"tim)");
    EXPECT_EQ(journal[4].action, "employelogin");
    EXPECT_EQ(journal[5].payload, R"({"quvesh":"20150107","rows":10,"page":1,"prtid":3001})");
    for (const auto& entry : journal)
        EXPECT_TRUE(entry.accepted) << entry.action << ": " << entry.refusal;
}

// Refusals carry "result" 0 and a message: a server that let a wrong password, a disabled
// employee or a foreign device in would hide the client's failure path.
TEST_F(SandboxEnvelope, LoginRefusalsAnswerResultZeroWithAMessage)
{
    struct Case {
        const char* name;
        std::string accid;
        std::string epno;
        std::string password;
        std::string deviceno; // empty: the right one
        const char* msg;
    };
    const std::vector<Case> cases {
        { "wrong password", "1001", "001", "654321", "", "密码错误！" },
        { "unknown employee", "1001", "999", "123456", "", "职员编号不存在！" },
        { "disabled employee", "1001", "003", "123456", "", "该职员已停用！" },
        { "device of another employee", "1001", "001", "123456", hash("002", true),
            "设备号无效！" },
        { "unknown account", "4242", "001", "123456", "", "企业账号无效！" },
    };
    SandboxClient client(cloud, api::Session {});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PayloadBuilder p;
        p.str("accid", c.accid).str("epno", c.epno).str("password", hash(c.password));
        p.str("deviceno", c.deviceno.empty() ? hash(c.epno, true) : c.deviceno)
            .str("devicetype", "PRT")
            .bare("all", 1);
        json answer = client.call("employelogin", p, BlockForm::Login);
        EXPECT_EQ(api::read::text(answer, "result").valueOr(""), "0");
        EXPECT_EQ(answer.value("msg", ""), c.msg);
        EXPECT_FALSE(answer.contains("ACCESSKEY"));
    }
    // The password box forces upper case; the server holds the hash of the upper-case text.
    json ok = client.call("employelogin", login("1001", "004", "ABC123"), BlockForm::Login);
    EXPECT_EQ(api::read::text(ok, "result").valueOr(""), "1");
}

// Account look-up: exact match ignoring ASCII case, "total" 0 and an empty array otherwise.
TEST_F(SandboxEnvelope, AccountLookUpFindsAccountsByName)
{
    SandboxClient client(cloud, api::Session {});
    const std::vector<std::pair<std::string, std::string>> cases {
        { "DEMO", "1" },
        { "demo", "1" },
        { "TENPORT", "1" },
        { "NOPORT", "1" },
        { "NOSUCH", "0" },
        { "", "0" },
    };
    for (const auto& [name, total] : cases) {
        SCOPED_TRACE(name);
        PayloadBuilder p;
        p.str("accname", name).str("fieldlist", "accid").bare("all", 1);
        json answer = client.call("getaccregbyname", p, BlockForm::Login);
        EXPECT_EQ(api::read::text(answer, "total").valueOr(""), total);
        EXPECT_TRUE(answer["rows"].is_array());
    }
}

// The three port accounts the login tests rely on: 25 ports (3 pages), exactly 10 (a second,
// empty page) and none. Names and ids come as the client reads them.
TEST_F(SandboxEnvelope, PrintPortListsPageByTen)
{
    struct Case {
        const char* account;
        std::size_t ports;
        int requests;
    };
    for (const Case& c :
        { Case { "DEMO", 25, 3 }, Case { "TENPORT", 10, 2 }, Case { "NOPORT", 0, 1 } }) {
        SCOPED_TRACE(c.account);
        SandboxClient client(cloud, cloud.session(c.account, "001"));
        int requests = 0;
        std::vector<json> ports = allPorts(client, requests);
        EXPECT_EQ(ports.size(), c.ports);
        EXPECT_EQ(requests, c.requests);
        for (const json& port : ports) {
            EXPECT_TRUE(api::read::text(port, "PRTID").ok());
            EXPECT_FALSE(api::read::text(port, "PRTNAME").valueOr("").empty());
        }
    }
    // Two ports with one name are both listed, under different ids.
    SandboxClient demo(cloud, cloud.session());
    int requests = 0;
    int sameName = 0;
    for (const json& port : allPorts(demo, requests))
        sameName += port["PRTNAME"] == "仓库发货台" ? 1 : 0;
    EXPECT_EQ(sameName, 2);
}

// After a login the operator may change the account: the port list is then signed with the old
// session's user and key over the new account id, and must still be served.
TEST_F(SandboxEnvelope, PortListAfterAnAccountChangeIsServed)
{
    SandboxClient client(cloud, cloud.session("DEMO", "001"));
    client.session().pAccid = "1002";
    int requests = 0;
    EXPECT_EQ(allPorts(client, requests).size(), 10u);
}

// Requests the server must refuse with "syserror": each would let a client bug pass unseen.
TEST_F(SandboxEnvelope, RefusesRequestsThatFailTheEnvelopeChecks)
{
    api::Session good = cloud.session();
    const auto& constants = cloud.constants();
    const std::string payload = R"({"quvesh":"20150107","rows":10,"page":1,"prtid":3001})";
    const std::string timestamp = "261214103005";
    api::CurlTransport transport(5000, 10000);

    auto post = [&](const std::string& action, const std::string& block, const std::string& data) {
        std::vector<api::FormField> fields { { "data", data },
            { "sign", api::myBase64Encode(block) } };
        return json::parse(
            transport.post(cloud.url() + "/morvane/api?action=" + action, fields), nullptr, false);
    };
    auto sessionBlock = [&](api::Session s) {
        return api::GenerateseSignature(s, constants, s.pUserid, timestamp);
    };
    auto sealed = [&](const std::string& block, const std::string& text) {
        return api::encryptPayload(text, api::deriveKey(constants, block));
    };

    api::Session wrongKey = good;
    wrongKey.pAccesskey = api::StrMD5("not the key");
    api::Session otherAccount = good;
    otherAccount.pAccid = "1002";
    api::Session noSession;
    const std::string block = sessionBlock(good);

    struct Case {
        const char* name;
        std::string action;
        std::string block;
        std::string data;
    };
    const std::vector<Case> cases {
        { "signed with a key the server did not issue", "backprintlist", sessionBlock(wrongKey),
            sealed(sessionBlock(wrongKey), payload) },
        { "session of another account", "backprintlist", sessionBlock(otherAccount),
            sealed(sessionBlock(otherAccount), payload) },
        { "no session", "backprintlist", sessionBlock(noSession),
            sealed(sessionBlock(noSession), payload) },
        { "login block for a session action", "backprintlist", api::loginBlock(timestamp),
            sealed(api::loginBlock(timestamp), payload) },
        { "session block for the login", "employelogin", block,
            sealed(block, R"({"quvesh":"20150107","all":1})") },
        { "payload sealed under another key", "backprintlist", block,
            api::encryptPayload(payload, api::StrMD5("x")) },
        { "payload without the protocol tag", "backprintlist", block,
            sealed(block, R"({"rows":10,"page":1})") },
        { "block with spaces", "backprintlist", R"({"timestamp": "261214103005"})",
            sealed(block, payload) },
        { "unknown action", "deleteeverything", block, sealed(block, payload) },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        cloud.clearJournal();
        json answer = post(c.action, c.block, c.data);
        ASSERT_TRUE(answer.is_object());
        EXPECT_TRUE(api::read::hasSyserror(answer));
        EXPECT_FALSE(answer.contains("rows"));
        auto journal = cloud.journal();
        ASSERT_EQ(journal.size(), 1u);
        EXPECT_FALSE(journal[0].accepted);
        EXPECT_FALSE(journal[0].refusal.empty());
    }
    // The same request, correctly sealed, passes.
    EXPECT_FALSE(api::read::hasSyserror(post("backprintlist", block, sealed(block, payload))));
}

} // namespace
} // namespace tarnvel::testsupport
