#include "core/queue/sessionrecovery.h"

#include "unit/core/login/scriptedtransport.h"

#include <gtest/gtest.h>

namespace {

using namespace tarnvel;
using namespace tarnvel::api;

const char* const LookupOk = R"({"total":"1","rows":[{"ACCID":"77"}]})";
const char* const OnePort = R"({"total":1,"rows":[{"PRTID":"11","PRTNAME":"前台"}]})";
const char* const LoginOk = R"({"result":"1","msg":"","QXPUBLIC":"1","ACCESSKEY":"AK1","ACCESSKEY0":"A0","EPID":"5","LEVELID":"2","HOUSEID":"9","EPNAME":"张三"})";

struct SavingEvents final : LoginEvents {
    void mysaveini(const settings::LoginKeys& keys) override { saves.push_back(keys); }
    void clearLog() override { ++clears; }
    std::vector<settings::LoginKeys> saves;
    int clears = 0;
};

// A running login over a scripted server, and the recovery after its queue checks.
struct RecoveryRig {
    RecoveryRig()
        : transport(fakes::testConstants())
        , api(transport, session, fakes::testConstants(), clock)
        , login(api, sleeper, log, events)
        , recovery(login, clock, log)
    {
        session.httphead = "http://127.0.0.1:1";
        session.pPrintidstr = "11";
        input.accname = "DEMO";
        input.epno = "001";
        input.passwordEntered = true;
        input.passwordHash = passwordHash(fakes::testConstants(), "123456");
        transport.answer("getaccregbyname", LookupOk);
        transport.answer("printsetlistx", OnePort);
        transport.answer("employelogin", LoginOk);
        EXPECT_EQ(login.BitBtnLoginClick(input), LoginOutcome::Running);
        transport.requests.clear();
        log.lines.clear();
        events.saves.clear();
    }

    void advance(int seconds)
    {
        const std::int64_t t = secondsSinceEpoch(clock.time) + seconds;
        clock.time.hour = static_cast<int>(t / 3600 % 24);
        clock.time.minute = static_cast<int>(t / 60 % 60);
        clock.time.second = static_cast<int>(t % 60);
    }
    int logins() const
    {
        int n = 0;
        for (const auto& r : transport.requests)
            n += r.action == "employelogin" ? 1 : 0;
        return n;
    }

    fakes::ScriptedTransport transport;
    Session session;
    fakes::FixedClock clock;
    ApiClient api;
    fakes::RecordingSleeper sleeper;
    fakes::RecordingLog log;
    SavingEvents events;
    LoginController login;
    SessionRecovery recovery;
    LoginInput input;
};

// Catches a service that never logs in again after the cloud forgot its session, one that logs
// in at every failed check (a cloud refusing everything would get a login every few seconds),
// and a new session that is not the one the next checks sign with.
TEST(SessionRecovery, LogsInAgainAfterRepeatedInterfaceFailuresAtMostOnceAMinute)
{
    RecoveryRig rig;
    rig.transport.answerOnly("employelogin", R"({"result":"1","msg":"","QXPUBLIC":"1","ACCESSKEY":"AK2","ACCESSKEY0":"A0","EPID":"5","LEVELID":"2","HOUSEID":"9","EPNAME":"张三"})");

    EXPECT_FALSE(rig.recovery.afterCheck(CheckEnd::InterfaceFailed, rig.input)) << "one failure may be a glitch";
    EXPECT_EQ(rig.logins(), 0);
    EXPECT_TRUE(rig.recovery.afterCheck(CheckEnd::InterfaceFailed, rig.input));
    EXPECT_EQ(rig.logins(), 1);
    EXPECT_EQ(rig.transport.actions(), std::vector<std::string> { "employelogin" }) << "no new account look-up";
    EXPECT_EQ(rig.session.pAccesskey, "AK2");
    EXPECT_EQ(rig.session.pPrintidstr, "11");
    EXPECT_TRUE(rig.login.running());
    EXPECT_EQ(rig.events.clears, 1) << "the log is not cleared by a renewal";
    EXPECT_EQ(rig.log.lines,
        (std::vector<std::string> { "队列检查连续2次接口调用失败，用保存的设置重新登录...", "张三 登录成功！",
            "打印端口 前台 准备完成...", "重新登录成功，继续打印" }));
    ASSERT_EQ(rig.events.saves.size(), 1u);
    EXPECT_EQ(rig.events.saves[0].linkok, 1);

    // The server still refuses: the next login waits a minute from the last one.
    rig.transport.answerOnly("employelogin", R"({"result":"0","msg":"设备未登记"})");
    for (int check = 0; check < 5; ++check) {
        rig.advance(10);
        EXPECT_FALSE(rig.recovery.afterCheck(CheckEnd::InterfaceFailed, rig.input));
    }
    EXPECT_EQ(rig.logins(), 1);
    rig.advance(10);
    EXPECT_FALSE(rig.recovery.afterCheck(CheckEnd::InterfaceFailed, rig.input));
    EXPECT_EQ(rig.logins(), 2);
    EXPECT_EQ(rig.log.lines.back(), "重新登录失败，1分钟后再试");
    EXPECT_TRUE(rig.login.running()) << "the service goes on checking";
}

// Catches counts that survive a good check, network failures that trigger a login (it cannot
// succeed before the server answers), renewals of a stopped service, and a clock set back that
// blocks renewals for as long as it was set back.
TEST(SessionRecovery, OnlyConsecutiveInterfaceFailuresOfARunningServiceCount)
{
    RecoveryRig rig;
    for (const CheckEnd end : { CheckEnd::InterfaceFailed, CheckEnd::Completed, CheckEnd::InterfaceFailed,
             CheckEnd::NetworkFailed, CheckEnd::NetworkFailed })
        EXPECT_FALSE(rig.recovery.afterCheck(end, rig.input));
    EXPECT_EQ(rig.logins(), 0);
    EXPECT_TRUE(rig.recovery.afterCheck(CheckEnd::InterfaceFailed, rig.input)) << "network failures do not reset";

    rig.clock.time.hour -= 2;
    EXPECT_FALSE(rig.recovery.afterCheck(CheckEnd::InterfaceFailed, rig.input));
    EXPECT_TRUE(rig.recovery.afterCheck(CheckEnd::InterfaceFailed, rig.input));
    EXPECT_EQ(rig.logins(), 2);

    rig.login.BitBtnLoginClick(rig.input); // stop
    rig.advance(3600);
    for (int check = 0; check < 3; ++check)
        EXPECT_FALSE(rig.recovery.afterCheck(CheckEnd::InterfaceFailed, rig.input));
    EXPECT_EQ(rig.logins(), 2);
}

TEST(SessionRecovery, SecondsSinceEpochOfCalendarDates)
{
    EXPECT_EQ(secondsSinceEpoch(DateTime { 1970, 1, 1, 0, 0, 0, 0 }), 0);
    EXPECT_EQ(secondsSinceEpoch(DateTime { 2000, 3, 1, 0, 0, 1, 0 }), 951868801);
    EXPECT_EQ(secondsSinceEpoch(DateTime { 2026, 12, 31, 23, 59, 59, 0 }), 1798761599);
}

} // namespace
