#include "core/api/logincontroller.h"

#include "unit/core/login/scriptedtransport.h"

#include <gtest/gtest.h>

namespace {

using namespace tarnvel;
using namespace tarnvel::api;
using tarnvel::fakes::FixedClock;
using tarnvel::fakes::RecordingLog;
using tarnvel::fakes::RecordingSleeper;
using tarnvel::fakes::ScriptedTransport;

const char* const LookupOk = R"({"total":"1","rows":[{"ACCID":"77"}]})";
const char* const ThreePorts
    = R"({"total":3,"rows":"[{\"PRTID\":\"11\",\"PRTNAME\":\"前台\"},{\"PRTID\":\"P12\",\"PRTNAME\":\"仓库\"},{\"PRTID\":\"13\",\"PRTNAME\":\"仓库\"}]"})";
const char* const NoPorts = R"({"total":0,"rows":[]})";
const char* const LoginOk = R"({"result":"1","msg":"","QXPUBLIC":"1","ACCESSKEY":"SECRET-AK","ACCESSKEY0":"SECRET-A0","EPID":"5","LEVELID":"2","HOUSEID":"9","EPNAME":"张三"})";

struct RecordingEvents final : LoginEvents {
    void mysaveini(const settings::LoginKeys& keys) override { saves.push_back(keys); }
    void stateChanged(const LoginViewState& state) override { states.push_back(state); }
    void clearLog() override { ++clears; }
    void focusPortList() override { ++focus; }
    void stopQueueTimer() override { timer.push_back(0); }
    void startQueueTimer(int intervalMs) override { timer.push_back(intervalMs); }
    void loginSucceeded() override { ++succeeded; }

    std::vector<settings::LoginKeys> saves;
    std::vector<LoginViewState> states;
    std::vector<int> timer; // 0: switched off, else the interval it was started with
    int clears = 0;
    int focus = 0;
    int succeeded = 0;
};

struct LoginRig {
    LoginRig()
        : transport(fakes::testConstants())
        , api(transport, session, fakes::testConstants(), clock)
        , login(api, sleeper, log, events)
    {
        session.httphead = "http://127.0.0.1:1";
        session.pPrintidstr = "p12";
    }

    LoginInput input(const std::string& accname = "DEMO") const
    {
        LoginInput in;
        in.accname = accname;
        in.epno = "001";
        in.passwordEntered = true;
        in.passwordHash = passwordHash(fakes::testConstants(), "123456");
        in.hzfs = 1;
        in.sortfs = 2;
        in.refreshSeconds = 7;
        return in;
    }

    ScriptedTransport transport;
    Session session;
    FixedClock clock;
    ApiClient api;
    RecordingSleeper sleeper;
    RecordingLog log;
    RecordingEvents events;
    LoginController login;
};

// Catches a wrong order of calls, payload members out of order or quoted wrongly, a session not
// filled from the response, a missing log line, a wrong timer interval, settings written at
// the wrong moments, and the port preselection compared with letter case.
TEST(LoginController, FirstLoginLooksUpLoadsPortsAndRuns)
{
    LoginRig rig;
    rig.transport.answer("getaccregbyname", LookupOk);
    rig.transport.answer("printsetlistx", ThreePorts);
    rig.transport.answer("employelogin", LoginOk);

    EXPECT_EQ(rig.login.BitBtnLoginClick(rig.input()), LoginOutcome::Running);

    EXPECT_EQ(rig.transport.actions(), (std::vector<std::string> { "getaccregbyname", "printsetlistx", "employelogin" }));
    EXPECT_EQ(rig.transport.requests[0].payload,
        R"({"quvesh":"20150107","accname":"DEMO","fieldlist":"accid","all":1})");
    EXPECT_EQ(rig.transport.requests[1].payload,
        R"({"quvesh":"20150107","page":1,"rows":10,"fieldlist":"prtid,prtname"})");
    const std::string device = deviceNumber(fakes::testConstants(), "001");
    EXPECT_EQ(device, StrMD5("device-pre-13001cs-05"));
    EXPECT_EQ(rig.transport.requests[2].payload,
        R"({"quvesh":"20150107","accid":"77","epno":"001","password":")" + StrMD5("pwpre6123456cs-05")
            + R"(","deviceno":")" + device + R"(","devicetype":"PRT","all":1})");
    // The account look-up and the login use the login-form block; the port list a session block.
    EXPECT_EQ(rig.transport.requests[0].block, R"({"timestamp":"260305090703"})");
    EXPECT_TRUE(rig.transport.requests[1].block.starts_with(R"({"maccid":77,"userid":0,)"));

    EXPECT_EQ(rig.log.lines, (std::vector<std::string> { "张三 登录成功！", "打印端口 仓库 准备完成..." }));
    EXPECT_EQ(rig.events.clears, 1);
    EXPECT_EQ(rig.sleeper.pauses, std::vector<int> { 500 });
    EXPECT_EQ(rig.events.timer, (std::vector<int> { 0, 7000 }));
    EXPECT_EQ(rig.events.succeeded, 1);

    EXPECT_EQ(rig.session.pAccid, "77");
    EXPECT_EQ(rig.session.pUserid, "5");
    EXPECT_EQ(rig.session.pAccesskey, "SECRET-AK");
    EXPECT_EQ(rig.session.pAccesskey0, "SECRET-A0");
    EXPECT_EQ(rig.session.pQXPUBLIC, "1");
    EXPECT_EQ(rig.session.pLevelid, "2");
    EXPECT_EQ(rig.session.pHouseid, 9);
    EXPECT_EQ(rig.session.pUsername, "张三");
    EXPECT_EQ(rig.session.pDeviceno, device);
    EXPECT_EQ(rig.session.pPrintidstr, "P12");

    ASSERT_EQ(rig.events.saves.size(), 2u);
    EXPECT_EQ(rig.events.saves[0].linkok, 0);
    EXPECT_EQ(rig.events.saves[0].printid, "p12"); // the list was not loaded yet: the stored id stays
    const settings::LoginKeys expected { "001", "DEMO", StrMD5("pwpre6123456cs-05"), 1, 1, "P12", 2 };
    EXPECT_EQ(rig.events.saves[1], expected);

    const LoginViewState& state = rig.login.viewState();
    EXPECT_TRUE(state.running);
    EXPECT_EQ(state.buttonCaption, "停止");
    EXPECT_TRUE(state.buttonEnabled);
    EXPECT_TRUE(state.choicesFrozen);
    EXPECT_FALSE(state.upgradeEnabled);
    // While the attempt ran the button was disabled and the choices still editable.
    ASSERT_GE(rig.events.states.size(), 2u);
    EXPECT_TRUE(rig.events.states[1].attempting);
    EXPECT_FALSE(rig.events.states[1].buttonEnabled);
    EXPECT_FALSE(rig.events.states[1].choicesFrozen);
}

// Catches a look-up repeated although the account did not change (it would reload the ports and
// lose the operator's choice), and one skipped after the account changed. A stop calls nobody.
TEST(LoginController, LooksTheAccountUpOnlyWhenItChanged)
{
    LoginRig rig;
    rig.transport.answer("getaccregbyname", LookupOk);
    rig.transport.answer("printsetlistx", ThreePorts);
    rig.transport.answer("employelogin", LoginOk);
    ASSERT_EQ(rig.login.BitBtnLoginClick(rig.input()), LoginOutcome::Running);

    EXPECT_EQ(rig.login.BitBtnLoginClick(rig.input()), LoginOutcome::Stopped);
    EXPECT_EQ(rig.transport.requests.size(), 3u);
    EXPECT_FALSE(rig.login.viewState().running);
    EXPECT_FALSE(rig.login.viewState().choicesFrozen);
    EXPECT_TRUE(rig.login.viewState().upgradeEnabled);
    EXPECT_EQ(rig.events.saves.size(), 2u); // a stop does not write "linkok"

    rig.login.selectPort(0);
    EXPECT_EQ(rig.login.BitBtnLoginClick(rig.input()), LoginOutcome::Running);
    EXPECT_EQ(rig.transport.actions().back(), "employelogin");
    EXPECT_EQ(rig.transport.requests.size(), 4u);
    EXPECT_EQ(rig.session.pPrintidstr, "11");
    EXPECT_EQ(rig.events.saves.back().printid, "11");

    rig.login.BitBtnLoginClick(rig.input());
    rig.login.markAccountChanged();
    rig.transport.requests.clear();
    EXPECT_EQ(rig.login.BitBtnLoginClick(rig.input("OTHER")), LoginOutcome::Running);
    EXPECT_EQ(rig.transport.actions(), (std::vector<std::string> { "getaccregbyname", "printsetlistx", "employelogin" }));
}

// Catches each way an attempt can end short of running: its log lines, what the button and the
// account-changed mark are left as, and that no access key value reaches the log.
TEST(LoginController, AttemptsThatDoNotRun)
{
    struct Case {
        const char* name;
        const char* lookup;
        const char* ports;
        const char* login;
        LoginOutcome outcome;
        std::vector<std::string> log;
        bool lookUpAgain;
    };
    // The line after the failure: the address tried and whether the server answered.
    const std::string NoAnswer = "服务器地址 http://127.0.0.1:1/morvane/api 没有响应，请检查网络连接和服务器地址";
    const std::string Unusable = "服务器地址 http://127.0.0.1:1/morvane/api 已响应，但回答不完整或无法读取";
    const Case cases[] = {
        { "unknown account", R"({"total":"0","rows":[]})", nullptr, nullptr, LoginOutcome::InvalidAccount,
            { "注册账号DEMO无效！" }, true },
        { "two accounts", R"({"total":2,"rows":[]})", nullptr, nullptr, LoginOutcome::InvalidAccount,
            { "注册账号DEMO无效！" }, true },
        { "refused", LookupOk, ThreePorts, R"({"result":"0","msg":"密码错误"})", LoginOutcome::Refused,
            { "密码错误" }, false },
        { "refused as number", LookupOk, ThreePorts, R"({"result":0,"msg":"停用"})", LoginOutcome::Refused,
            { "停用" }, false },
        { "no port selected", LookupOk, R"({"total":1,"rows":[{"PRTID":"11","PRTNAME":"前台"}]})", LoginOk,
            LoginOutcome::NoPortSelected, { "张三 登录成功！", "请选择打印端口！" }, false },
        { "no port defined", LookupOk, NoPorts, LoginOk, LoginOutcome::NoPortSelected,
            { "张三 登录成功！", "系统未设置打印端口！" }, false },
        { "server unreachable", R"({"syserror1":"Couldn't connect to server"})", nullptr, nullptr,
            LoginOutcome::NetworkFailure, { R"(网络连接失败，请检查！{"syserror1":"Couldn't connect to server"})", NoAnswer }, true },
        // The server could not decrypt the request: the deployment file's constants differ.
        { "constants differ", R"({"syserror":"数据解密失败"})", nullptr, nullptr, LoginOutcome::NetworkFailure,
            { R"(网络连接失败，请检查！{"syserror":"数据解密失败"})",
                "服务器地址 http://127.0.0.1:1/morvane/api 已响应，但无法解密请求: 部署配置文件 telvarix.deploy.ini "
                "中的协议常数与服务器的不一致，请向服务商索取正确的部署配置文件" },
            true },
        { "login not json", LookupOk, ThreePorts, "<html>502</html>", LoginOutcome::NetworkFailure,
            { R"(网络连接失败，请检查！{"rows":"[{\"PRTID\":\"11\",\"PRTNAME\":\"前台\"},{\"PRTID\":\"P12\",\"PRTNAME\":\"仓库\"},{\"PRTID\":\"13\",\"PRTNAME\":\"仓库\"}]","total":3})", Unusable },
            false },
        { "login lacks ACCESSKEY0", LookupOk, ThreePorts,
            R"({"result":"1","QXPUBLIC":"1","ACCESSKEY":"SECRET-AK","EPID":"5","LEVELID":"2","HOUSEID":"9","EPNAME":"张三"})",
            LoginOutcome::NetworkFailure,
            { R"(网络连接失败，请检查！{"EPID":"5","EPNAME":"张三","HOUSEID":"9","LEVELID":"2","QXPUBLIC":"1","result":"1"})", Unusable },
            false },
        { "HOUSEID not an integer", LookupOk, ThreePorts,
            R"({"result":"1","QXPUBLIC":"1","ACCESSKEY":"SECRET-AK","ACCESSKEY0":"SECRET-A0","EPID":"5","LEVELID":"2","HOUSEID":"9a","EPNAME":"张三"})",
            LoginOutcome::NetworkFailure,
            { R"(网络连接失败，请检查！{"EPID":"5","EPNAME":"张三","HOUSEID":"9a","LEVELID":"2","QXPUBLIC":"1","result":"1"})", Unusable },
            false },
        { "port page lacks total", LookupOk, R"({"rows":[]})", nullptr, LoginOutcome::NetworkFailure,
            { R"(网络连接失败，请检查！{"rows":[]})", Unusable }, true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LoginRig rig;
        rig.transport.answer("getaccregbyname", c.lookup);
        if (c.ports)
            rig.transport.answer("printsetlistx", c.ports);
        if (c.login)
            rig.transport.answer("employelogin", c.login);

        EXPECT_EQ(rig.login.BitBtnLoginClick(rig.input()), c.outcome);
        EXPECT_EQ(rig.log.lines, c.log);
        for (const std::string& line : rig.log.lines)
            EXPECT_EQ(line.find("SECRET"), std::string::npos) << line;
        const LoginViewState& state = rig.login.viewState();
        EXPECT_FALSE(state.running);
        EXPECT_EQ(state.buttonCaption, "启动");
        EXPECT_TRUE(state.buttonEnabled);
        EXPECT_FALSE(state.choicesFrozen);
        EXPECT_EQ(rig.login.accountChanged(), c.lookUpAgain);
        EXPECT_EQ(rig.events.timer, std::vector<int> { 0 });
        EXPECT_EQ(rig.events.focus, c.outcome == LoginOutcome::NoPortSelected ? 1 : 0);
        if (c.outcome == LoginOutcome::InvalidAccount) {
            EXPECT_TRUE(rig.login.ports().empty());
        }
        // "linkok" 0 at the start, and once more when the server refused.
        ASSERT_EQ(rig.events.saves.size(), c.outcome == LoginOutcome::Refused ? 2u : 1u);
        for (const auto& keys : rig.events.saves)
            EXPECT_EQ(keys.linkok, 0);
    }
}

// Catches a stored choice erased by a failed login: an attempt that fails before the list was
// loaded (an unattended station would stop printing after one network failure at start-up), and
// one whose list came back without the stored port, as a garbled account id gives (no ports,
// then "企业账号无效！"). Only a port the operator picked replaces the stored one.
TEST(LoginController, AFailedLoginKeepsTheStoredPort)
{
    LoginRig rig;
    rig.transport.answer("getaccregbyname", R"({"syserror1":"timeout"})");
    rig.login.BitBtnLoginClick(rig.input());
    ASSERT_EQ(rig.events.saves.size(), 1u);
    EXPECT_EQ(rig.events.saves[0].printid, "p12");

    struct Case {
        const char* name;
        const char* lookup;
        const char* ports;
        const char* login;
    };
    const Case cases[] = {
        { "garbled account id", R"({"total":"1","rows":[{"ACCID":"7?7"}]})", NoPorts,
            R"({"result":"0","msg":"企业账号无效！"})" },
        { "refused, port not in the list", LookupOk, ThreePorts, R"({"result":"0","msg":"x"})" },
        { "login does not read", LookupOk, ThreePorts, "<html>502</html>" },
        { "logged in without a port", LookupOk, NoPorts, LoginOk },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LoginRig other;
        other.session.pPrintidstr = "99";
        other.transport.answer("getaccregbyname", c.lookup);
        other.transport.answer("printsetlistx", c.ports);
        other.transport.answer("employelogin", c.login);
        EXPECT_NE(other.login.BitBtnLoginClick(other.input()), LoginOutcome::Running);
        // The next attempt, after the list was loaded in this run, still keeps it.
        other.login.BitBtnLoginClick(other.input());
        ASSERT_FALSE(other.events.saves.empty());
        for (const auto& keys : other.events.saves)
            EXPECT_EQ(keys.printid, "99");
    }

    LoginRig picked;
    picked.session.pPrintidstr = "99";
    picked.transport.answer("getaccregbyname", LookupOk);
    picked.transport.answer("printsetlistx", ThreePorts);
    picked.transport.answer("employelogin", R"({"result":"0","msg":"x"})");
    picked.login.BitBtnLoginClick(picked.input());
    picked.login.selectPort(2);
    picked.login.BitBtnLoginClick(picked.input());
    EXPECT_EQ(picked.events.saves.back().printid, "13");
}

// Catches a protected hash that could not be read being sent as the hash (the server answers
// "密码错误！") or written back under a new key: nothing is sent and nothing is written.
TEST(LoginController, AnUnreadableStoredPasswordIsNeitherSentNorStored)
{
    LoginRig rig;
    LoginInput in = rig.input();
    in.passwordHash.clear();
    in.storedPasswordUnreadable = true;
    EXPECT_EQ(rig.login.BitBtnLoginClick(in), LoginOutcome::PasswordUnreadable);
    EXPECT_TRUE(rig.transport.requests.empty());
    EXPECT_TRUE(rig.events.saves.empty());
    EXPECT_EQ(rig.log.lines, std::vector<std::string> { "保存的密码已损坏，请重新输入" });
    EXPECT_FALSE(rig.login.viewState().running);
    EXPECT_TRUE(rig.login.viewState().buttonEnabled);
    EXPECT_EQ(rig.login.viewState().buttonCaption, "启动");
}

// Catches an attempt started with an empty entry: nothing may be sent, written or cleared.
TEST(LoginController, EmptyEntriesDoNothing)
{
    for (int missing = 0; missing < 3; ++missing) {
        SCOPED_TRACE(missing);
        LoginRig rig;
        LoginInput in = rig.input();
        if (missing == 0)
            in.accname.clear();
        if (missing == 1)
            in.epno.clear();
        if (missing == 2)
            in.passwordEntered = false;
        EXPECT_EQ(rig.login.BitBtnLoginClick(in), LoginOutcome::MissingEntries);
        EXPECT_TRUE(rig.transport.requests.empty());
        EXPECT_TRUE(rig.events.saves.empty());
        EXPECT_EQ(rig.events.clears, 0);
        EXPECT_TRUE(rig.login.viewState().buttonEnabled);
    }
}

// Catches a hash of an empty box (the stored hash must become empty) and hashes that do not
// follow prefix + text + suffix.
TEST(LoginController, PasswordAndDeviceHashes)
{
    const auto constants = fakes::testConstants();
    EXPECT_EQ(passwordHash(constants, ""), "");
    EXPECT_EQ(passwordHash(constants, "ABC"), StrMD5("pwpre6ABCcs-05"));
    EXPECT_EQ(deviceNumber(constants, ""), StrMD5("device-pre-13cs-05"));
}

} // namespace
