#include "core/api/apiclient.h"

#include <gtest/gtest.h>

namespace tarnvel::api {
namespace {

// Keeps the arguments of the latest post only; calls tells a post that never happened from one
// with empty fields.
class RecordingTransport final : public Transport {
public:
    std::string post(const std::string& url, const std::vector<FormField>& fields) override
    {
        lastUrl = url;
        lastFields = fields;
        ++calls;
        return reply;
    }

    std::string reply = R"({"total":0})";
    std::string lastUrl;
    std::vector<FormField> lastFields;
    int calls = 0;
};

// A standing clock makes the timestamp predictable: 2026-03-14 09:15:30 becomes "260314091530" in
// the signed block.
class FixedClock final : public Clock {
public:
    DateTime now() const override { return DateTime { 2026, 3, 14, 9, 15, 30, 0 }; }
};

ProtocolConstants fixedConstants()
{
    return ProtocolConstants { "SaltSalt123", "KeyPre7", "KeySuffix0", "PwPre6", "DevicePrefix1", "Suff5" };
}

// Catches a call whose pieces do not fit together: wrong URL, fields out of order, a key that
// the receiver cannot derive from sign, or a session that is read before the call instead of at it.
TEST(ApiClient, SessionCallCarriesDecryptablePayload)
{
    RecordingTransport transport;
    Session session;
    session.httphead = "http://127.0.0.1:62211";
    FixedClock clock;
    ApiClient client(transport, session, fixedConstants(), clock);
    // Filled in after the client is built, so a client that copied the session in its constructor
    // would sign empty values.
    session.pAccid = "1001";
    session.pUserid = "42";
    session.pAccesskey = "AK9";

    const std::string payload = R"({"quvesh":"20150107","rows":10,"page":1})";
    EXPECT_EQ(client.call("backprintlist", payload, BlockForm::Session), transport.reply);
    EXPECT_EQ(transport.lastUrl, "http://127.0.0.1:62211/morvane/api?action=backprintlist");
    ASSERT_EQ(transport.lastFields.size(), 2u);
    EXPECT_EQ(transport.lastFields[0].name, "data");
    EXPECT_EQ(transport.lastFields[1].name, "sign");

    // A failed decode becomes empty text, which the comparison below then reports.
    const std::string block = base64Decode(transport.lastFields[1].value).valueOr("");
    EXPECT_EQ(block,
        R"({"maccid":1001,"userid":42,"timestamp":"260314091530","signature":"FBFF1CF3244A4951C4D4993C82F99247"})");
    EXPECT_EQ(decryptPayload(transport.lastFields[0].value, "E037D2FD0102EC2807C903AABFA7B5E1").valueOr(""), payload);
}

// Catches the login form sending session fields, and pAccid being touched by a login-form call.
TEST(ApiClient, LoginFormCallLeavesSessionAlone)
{
    RecordingTransport transport;
    Session session;
    session.httphead = "http://h";
    FixedClock clock;
    ApiClient client(transport, session, fixedConstants(), clock);

    (void)client.call("getaccregbyname", R"({"quvesh":"20150107"})", BlockForm::Login);
    EXPECT_EQ(base64Decode(transport.lastFields[1].value).valueOr(""), R"({"timestamp":"260314091530"})");
    EXPECT_EQ(session.pAccid, "");

    (void)client.call("printsetlistx", R"({"quvesh":"20150107"})", BlockForm::Session);
    EXPECT_EQ(session.pAccid, "0");
}

// Catches a refused payload being sent anyway.
TEST(ApiClient, RefusedPayloadIsNotSent)
{
    RecordingTransport transport;
    Session session;
    FixedClock clock;
    ApiClient client(transport, session, fixedConstants(), clock);
    auto result = client.call("overbackprint", PayloadBuilder().bare("id", "1 or 1=1"), BlockForm::Session);
    ASSERT_FALSE(result.ok());
    // The builder's refusal comes back through call, naming the field whose bare value was not
    // accepted.
    EXPECT_EQ(result.error().where, "id");
    EXPECT_EQ(transport.calls, 0);
}

TEST(ApiClient, ActionNamesAreLowerCaseLetters)
{
    EXPECT_TRUE(isActionName("loadprintnotenox"));
    for (const std::string_view bad : { "", "Backprintlist", "a&b=c", "list#x", "get list", "x1" }) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(isActionName(bad));
    }
}

// A transport that answers with the payload's own number and records which way each call went.
class NumberingTransport final : public Transport {
public:
    std::string post(const std::string&, const std::vector<FormField>&) override { return answer("post"); }
    std::string postOnce(const std::string&, const std::vector<FormField>&) override { return answer("once"); }

    std::vector<std::string> ways;

private:
    std::string answer(const char* way)
    {
        ways.emplace_back(way);
        return std::to_string(ways.size());
    }
};

// Catches an answer sent ahead handed to another call or to the wrong one of two jobs with the
// same document, answers kept past their drop, and the acknowledgement sent ahead or sent in a
// way that may repeat it.
TEST(ApiClient, CallsSentAheadAreTakenByTheSameCallInTurn)
{
    NumberingTransport transport;
    Session session;
    FixedClock clock;
    ApiClient client(transport, session, fixedConstants(), clock);
    const std::string page = R"({"quvesh":"20150107","page":1})";
    const std::string other = R"({"quvesh":"20150107","page":2})";

    client.prefetch("loadprintnotenox", page, 6, 1);
    client.prefetch("loadprintnotenox", page, 6, 1); // already ahead for job 1
    client.prefetch("loadprintnotenox", page, 6, 2); // the same document queued again
    client.prefetch("overbackprint", R"({"quvesh":"20150107","id":1})", 6, 1);
    EXPECT_TRUE(transport.ways.empty()) << "a transport that cannot overlap sends when the answer is asked for";
    EXPECT_EQ(client.peek("loadprintnotenox", page, 2), "1");
    EXPECT_EQ(client.call("loadprintnotenox", page, BlockForm::Session), "2") << "job 1's, sent second";
    EXPECT_EQ(client.call("loadprintnotenox", page, BlockForm::Session), "1") << "job 2's, peeked first";
    EXPECT_EQ(client.call("loadprintnotenox", page, BlockForm::Session), "3") << "nothing ahead: sent now";
    EXPECT_FALSE(client.hasAhead());

    client.prefetch("loadprintnotenox", page, 6, 1);
    client.prefetch("loadprintnotenox", other, 6, 2);
    client.dropAheadOf(1);
    EXPECT_EQ(client.peek("loadprintnotenox", page, 1), std::nullopt);
    client.dropAheadBut(2);
    EXPECT_TRUE(client.hasAhead());
    client.dropAhead();
    EXPECT_FALSE(client.hasAhead());
    EXPECT_EQ(client.call("overbackprint", R"({"quvesh":"20150107","id":1})", BlockForm::Session), "4");
    EXPECT_EQ(transport.ways, (std::vector<std::string> { "post", "post", "post", "once" }));
}

} // namespace
} // namespace tarnvel::api
