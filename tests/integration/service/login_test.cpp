/*
 * Runs the login controller against a sandbox server and checks what a login sends, logs, saves
 * and leaves in the session. A rig joins the client parts to a recorder of the controller's
 * events, presets a print port and builds the login input. One test clicks the same button
 * repeatedly on one rig, so request journal, pauses and events carry over between steps unless
 * cleared. The other builds a new rig per failure case and checks that the controller ends up
 * idle.
 */
#include "tests/integration/service/service_support.h"

#include <gtest/gtest.h>

namespace {

using namespace tarnvel;
using namespace tarnvel::servicetest;
using api::LoginOutcome;

// The event recorder is declared before the controller because members are built in declaration
// order and the controller's constructor is handed the recorder. The preset print port belongs to
// the demo account, so a login to another account must cope with a port that is not its own.
struct LoginRig : ClientRig {
    LoginRig()
        : login(api, sleeper, log, events)
    {
        session.pPrintidstr = cloud.firstPrintPort();
    }

    // Hashes the password with the sandbox's own constants, so a wrong password differs from the
    // right one only in its hash. The refresh of 3 seconds is what the timer check expects back as
    // 3000.
    api::LoginInput input(const std::string& account = sandbox::DemoAccount,
        const std::string& password = sandbox::DemoPassword) const
    {
        api::LoginInput in;
        in.accname = account;
        in.epno = sandbox::DemoEmployee;
        in.passwordEntered = true;
        in.passwordHash = api::passwordHash(cloud.constants(), password);
        in.refreshSeconds = 3;
        return in;
    }

    RecordingEvents events;
    api::LoginController login;
};

// Catches a login that the real server refuses (envelope, block forms, payload members), a
// second login that looks the account up again, and a changed account that does not; the demo
// account's 25 ports cost three pages with a pause after each, the ten-port account two.
TEST(ServiceLogin, LookUpOnlyWhenTheAccountChanged)
{
    LoginRig rig;
    ASSERT_TRUE(rig.cloud.ok()) << rig.cloud.error();

    ASSERT_EQ(rig.login.BitBtnLoginClick(rig.input()), LoginOutcome::Running) << ::testing::PrintToString(rig.log.lines);
    // The journal gives the order as well as the count: account look-up, port pages, then the
    // login itself. With ten ports to a page, 25 ports arrive as 10, 10 and 5, and the short third
    // page ends the list.
    EXPECT_EQ(actions(rig.cloud),
        (std::vector<std::string> { "getaccregbyname", "printsetlistx", "printsetlistx", "printsetlistx", "employelogin" }));
    EXPECT_EQ(rig.sleeper.pauses, (std::vector<int> { 500, 500, 500 }));
    EXPECT_EQ(rig.login.ports().items().size(), 25u);
    ASSERT_EQ(rig.log.lines.size(), 2u);
    EXPECT_TRUE(rig.log.lines[0].ends_with(" 登录成功！")) << rig.log.lines[0];
    EXPECT_EQ(rig.log.lines[1], "打印端口 " + rig.login.ports().selected()->name + " 准备完成...");
    EXPECT_FALSE(rig.session.pAccesskey.empty());
    EXPECT_FALSE(rig.session.pUserid.empty());
    EXPECT_EQ(rig.session.pPrintidstr, rig.cloud.firstPrintPort());
    EXPECT_EQ(rig.events.timerInterval, 3000);
    ASSERT_EQ(rig.events.saves.size(), 2u);
    EXPECT_EQ(rig.events.saves[1].linkok, 1);
    EXPECT_EQ(rig.events.saves[1].printid, rig.cloud.firstPrintPort());

    // The same button stops a running login, so each new login on this rig needs a stop first. The
    // journal is cleared after the stop, leaving only the next login's requests to compare.
    ASSERT_EQ(rig.login.BitBtnLoginClick(rig.input()), LoginOutcome::Stopped);
    rig.cloud.clearJournal();
    ASSERT_EQ(rig.login.BitBtnLoginClick(rig.input()), LoginOutcome::Running);
    EXPECT_EQ(actions(rig.cloud), std::vector<std::string> { "employelogin" });

    ASSERT_EQ(rig.login.BitBtnLoginClick(rig.input()), LoginOutcome::Stopped);
    rig.cloud.clearJournal();
    // Pauses add up across logins; without this the three from the first login would still be in
    // the list compared below.
    rig.sleeper.pauses.clear();
    rig.login.markAccountChanged();
    // The ten-port account's ports: exactly ten cost a second, empty page.
    EXPECT_EQ(rig.login.BitBtnLoginClick(rig.input(sandbox::TenPortAccount)), LoginOutcome::NoPortSelected);
    // The login request still goes out although no port matches: the outcome is NoPortSelected,
    // yet employelogin closes the list.
    EXPECT_EQ(actions(rig.cloud),
        (std::vector<std::string> { "getaccregbyname", "printsetlistx", "printsetlistx", "employelogin" }));
    EXPECT_EQ(rig.sleeper.pauses, (std::vector<int> { 500, 500 }));
    EXPECT_EQ(rig.login.ports().items().size(), 10u);
    EXPECT_EQ(rig.log.lines.back(), "请选择打印端口！");
    // The recorder is never reset, so a count of 1 also shows that the earlier clicks asked for no
    // focus.
    EXPECT_EQ(rig.events.focus, 1);
}

// Catches the failures of a login against the real server: each ends idle with its own line,
// and no access key (member or value) reaches the log.
TEST(ServiceLogin, LoginsThatDoNotRun)
{
    // One failing login: what is entered, an optional port replacing the rig's preset, an optional
    // server fault, and the expected result.
    struct Case {
        const char* name;
        std::string account;
        std::string password;
        std::string port;
        std::optional<sandbox::Fault> fault;
        LoginOutcome outcome;
        std::string lastLine; // a prefix of the last log line
    };
    sandbox::Fault drop;
    drop.action = "employelogin";
    drop.kind = sandbox::FaultKind::Drop;
    sandbox::Fault noKey0;
    noKey0.action = "employelogin";
    noKey0.kind = sandbox::FaultKind::MissingMember;
    noKey0.member = "ACCESSKEY0";
    sandbox::Fault portsDown;
    portsDown.action = "printsetlistx";
    portsDown.kind = sandbox::FaultKind::NotJson;
    portsDown.firstCall = 2;

    const Case cases[] = {
        { "unknown account", "NOSUCH", sandbox::DemoPassword, "", std::nullopt, LoginOutcome::InvalidAccount,
            "注册账号NOSUCH无效！" },
        { "wrong password", sandbox::DemoAccount, "999999", "", std::nullopt, LoginOutcome::Refused, "" },
        { "no print port defined", sandbox::NoPortAccount, sandbox::DemoPassword, "", std::nullopt,
            LoginOutcome::NoPortSelected, "系统未设置打印端口！" },
        { "unknown print port", sandbox::DemoAccount, sandbox::DemoPassword, "0", std::nullopt,
            LoginOutcome::NoPortSelected, "请选择打印端口！" },
        { "connection dropped at login", sandbox::DemoAccount, sandbox::DemoPassword, "", drop,
            LoginOutcome::NetworkFailure, "网络连接失败，请检查！{\"syserror1\":" },
        { "login lacks ACCESSKEY0", sandbox::DemoAccount, sandbox::DemoPassword, "", noKey0,
            LoginOutcome::NetworkFailure, "网络连接失败，请检查！{" },
        { "port page not json", sandbox::DemoAccount, sandbox::DemoPassword, "", portsDown,
            LoginOutcome::NetworkFailure, "网络连接失败，请检查！{" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new rig for each case keeps a fault, a session or log lines from reaching the next
        // one.
        LoginRig rig;
        ASSERT_TRUE(rig.cloud.ok()) << rig.cloud.error();
        if (!c.port.empty())
            rig.session.pPrintidstr = c.port;
        if (c.fault)
            rig.cloud.addFault(*c.fault);

        EXPECT_EQ(rig.login.BitBtnLoginClick(rig.input(c.account, c.password)), c.outcome)
            << ::testing::PrintToString(rig.log.lines);
        ASSERT_FALSE(rig.log.lines.empty());
        // A network failure's line is followed by the address tried.
        const bool network = c.outcome == LoginOutcome::NetworkFailure;
        ASSERT_GE(rig.log.lines.size(), network ? 2u : 1u);
        // Picks the line before the address on a network failure, otherwise the last: of three
        // lines, index 1 or index 2. The size check above keeps the unsigned subtraction from
        // wrapping.
        const std::string& line = rig.log.lines[rig.log.lines.size() - (network ? 2 : 1)];
        EXPECT_TRUE(line.starts_with(c.lastLine)) << line;
        if (network) {
            EXPECT_TRUE(rig.log.lines.back().starts_with("服务器地址 " + rig.session.httphead + "/morvane/api "))
                << rig.log.lines.back();
        }
        for (const auto& line : rig.log.lines) {
            EXPECT_EQ(line.find("ACCESSKEY"), std::string::npos) << line;
            // Searching for an empty string succeeds at position 0, so without this guard a login
            // that got no key would fail on each line.
            if (!rig.session.pAccesskey.empty()) {
                EXPECT_EQ(line.find(rig.session.pAccesskey), std::string::npos) << line;
            }
        }
        EXPECT_FALSE(rig.login.running());
        EXPECT_TRUE(rig.login.viewState().buttonEnabled);
        EXPECT_EQ(rig.events.timerInterval, 0);
        // Passes when nothing was saved; what was saved must not mark the station as linked,
        // unlike the 1 stored by a successful login.
        for (const auto& keys : rig.events.saves)
            EXPECT_EQ(keys.linkok, 0);
    }
}

} // namespace
