#include "core/api/logincontroller.h"

#include "core/api/deployconfig.h"

#include "core/api/envelope.h"
#include "core/api/listrow.h"
#include "core/common/coreerror.h"

#include <cstdint>
#include <exception>
#include <limits>

namespace tarnvel::api {

namespace {

// A failure inside the guarded part of an attempt: the caller logs the network-failure line.
struct AttemptFailure {
    Error error;
};

// Lets attempt read one member after another without testing each result. The exception is caught
// only in guardedAttempt, so use it only beneath that call.
template<typename T>
T need(Result<T> result)
{
    if (!result)
        throw AttemptFailure { result.error() };
    return std::move(result).value();
}

// lastResponse changes only once the text has parsed as an object. After a transport failure or
// broken JSON it still holds the previous answer of the same attempt, and the failure line shows
// that one.
read::Json parsed(const Result<std::string>& body, read::Json& lastResponse)
{
    if (!body)
        throw AttemptFailure { body.error() };
    auto response = read::object(*body);
    if (!response)
        throw AttemptFailure { response.error() };
    lastResponse = *response;
    return std::move(response).value();
}

} // namespace

std::string passwordHash(const ProtocolConstants& constants, std::string_view boxText)
{
    // Without this test an empty box would give the digest of prefix and suffix alone, which looks
    // like a real hash.
    if (boxText.empty())
        return {};
    return StrMD5(constants.passwordPrefix + std::string(boxText) + constants.commonSuffix);
}

std::string deviceNumber(const ProtocolConstants& constants, std::string_view epno)
{
    return StrMD5(constants.devicePrefix + std::string(epno) + constants.commonSuffix);
}

LoginController::LoginController(ApiClient& api, Sleeper& sleeper, LogSink& log, LoginEvents& events)
    : m_api(api)
    , m_sleeper(sleeper)
    , m_log(log)
    , m_events(events)
{
}

void LoginController::selectPort(std::optional<std::size_t> index)
{
    if (m_state.running)
        return;
    m_ports.select(index);
    m_events.portsChanged(m_ports);
}

void LoginController::setState(const LoginViewState& state)
{
    m_state = state;
    m_events.stateChanged(m_state);
}

LoginOutcome LoginController::BitBtnLoginClick(const LoginInput& input)
{
    // Stopped for both branches: a start that fails leaves the timer off, and only a successful
    // attempt turns it on again.
    m_events.stopQueueTimer();
    if (m_state.running) {
        stop();
        return LoginOutcome::Stopped;
    }
    return start(input);
}

void LoginController::stop()
{
    // The defaults of a fresh state clear the running mark, unfreeze the choices and restore the
    // caption. Session and port list stay as they are.
    LoginViewState idle;
    idle.upgradeEnabled = true;
    setState(idle);
}

void LoginController::save(const LoginInput& input, int linkok)
{
    settings::LoginKeys keys;
    keys.epno = input.epno;
    keys.accname = input.accname;
    keys.password = input.passwordHash;
    keys.keepPassword = input.storedPasswordUnreadable;
    keys.linkok = linkok;
    keys.hzfs = input.hzfs;
    keys.sortfs = input.sortfs;
    // A failed login never erases a stored choice: without a selected port (the list is not
    // loaded yet, came back empty or without the stored port, or an account look-up failed)
    // the port stored or last used stays.
    keys.printid = m_ports.selected() ? m_ports.selected()->id : m_api.session().pPrintidstr;
    m_events.mysaveini(keys);
}

LoginOutcome LoginController::start(const LoginInput& input)
{
    // A copy of the current state, so that a click with missing entries changes nothing else on
    // view; the log is cleared only after that check.
    LoginViewState state = m_state;
    state.upgradeEnabled = true;
    setState(state);
    if (input.accname.empty() || input.epno.empty() || !input.passwordEntered)
        return LoginOutcome::MissingEntries;

    m_events.clearLog();
    if (input.storedPasswordUnreadable) {
        // Sending the protected text as the hash would fail, and storing it again would lose
        // the original for good: the operator has to type the password.
        m_log.myShowAndSCROLL(PasswordUnreadableLine);
        LoginViewState idle;
        setState(idle);
        return LoginOutcome::PasswordUnreadable;
    }
    LoginViewState attempting;
    attempting.attempting = true;
    attempting.buttonEnabled = false;
    attempting.upgradeEnabled = false;
    setState(attempting);

    // Stores the entries with linkok 0 before any request, so an attempt that fails leaves 0
    // behind. attempt stores 1 once a port is settled.
    save(input, 0);

    const LoginOutcome outcome = guardedAttempt(input, false);

    LoginViewState done;
    // The running mark goes on only here, after attempt has already started the queue timer.
    done.running = outcome == LoginOutcome::Running;
    done.buttonCaption = done.running ? "停止" : "启动";
    done.choicesFrozen = done.running;
    done.upgradeEnabled = false;
    setState(done);
    if (outcome == LoginOutcome::Running)
        m_events.loginSucceeded();
    return outcome;
}

LoginOutcome LoginController::guardedAttempt(const LoginInput& input, bool renewing)
{
    read::Json lastResponse;
    LoginOutcome outcome = LoginOutcome::NetworkFailure;
    try {
        outcome = attempt(input, lastResponse, renewing);
    } catch (const AttemptFailure&) {
        outcome = LoginOutcome::NetworkFailure;
    } catch (const std::exception&) {
        outcome = LoginOutcome::NetworkFailure;
    }

    if (outcome == LoginOutcome::NetworkFailure) {
        // The access keys are secrets: their values never reach the log.
        std::string line = "网络连接失败，请检查！";
        if (!lastResponse.is_null())
            line += read::redacted(lastResponse, { "ACCESSKEY", "ACCESSKEY0" });
        m_log.myShowAndSCROLL(line);
        m_log.myShowAndSCROLL(networkFailureDetail(m_api.session().httphead, lastResponse));
    } else if (outcome != LoginOutcome::InvalidAccount) {
        m_accountChanged = false;
    }
    return outcome;
}

std::string networkFailureDetail(const std::string& httphead, const read::Json& lastResponse)
{
    std::string line = "服务器地址 " + httphead + "/morvane/api";
    if (lastResponse.is_null() || read::isTransportFailure(lastResponse))
        return line + " 没有响应，请检查网络连接和服务器地址";
    // The server's own refusal of a request it could not decrypt: the fixed texts the envelope
    // is made with differ between this station and the server.
    if (lastResponse.is_object() && lastResponse.contains("syserror") && lastResponse["syserror"].is_string()
        && lastResponse["syserror"].get<std::string>().find("数据解密失败") != std::string::npos)
        return line + " 已响应，但无法解密请求: 部署配置文件 " + std::string(DeployFileName)
            + " 中的协议常数与服务器的不一致，请向服务商索取正确的部署配置文件";
    return line + " 已响应，但回答不完整或无法读取";
}

LoginOutcome LoginController::renewSession(const LoginInput& input)
{
    // There is no session to replace when idle, and logging in here would bypass the state changes
    // that start makes.
    if (!m_state.running)
        return LoginOutcome::Stopped;
    if (input.storedPasswordUnreadable) {
        m_log.myShowAndSCROLL(PasswordUnreadableLine);
        return LoginOutcome::PasswordUnreadable;
    }
    return guardedAttempt(input, true);
}

LoginOutcome LoginController::attempt(const LoginInput& input, read::Json& lastResponse, bool renewing)
{
    Session& session = m_api.session();

    if (m_accountChanged && !renewing) {
        PayloadBuilder lookup;
        lookup.str("accname", input.accname).str("fieldlist", "accid").bare("all", 1);
        const auto body = m_api.call("getaccregbyname", lookup, BlockForm::Login);
        m_ports.setLoaded(false);
        const auto response = parsed(body, lastResponse);
        if (need(read::text(response, "total")) != "1") {
            m_log.myShowAndSCROLL("注册账号" + input.accname + "无效！");
            m_ports.clear();
            m_events.portsChanged(m_ports);
            return LoginOutcome::InvalidAccount;
        }
        const auto rows = need(read::list(response, "rows"));
        if (rows.empty())
            throw AttemptFailure { makeError(CoreError::MissingKey, "account look-up returned no row", "rows") };
        session.pAccid = need(read::text(need(listRow(rows.front())), "ACCID"));

        const auto loaded = myLoadprint(m_api, m_ports, session.pPrintidstr, m_sleeper, &lastResponse);
        m_events.portsChanged(m_ports);
        if (!loaded)
            throw AttemptFailure { loaded.error() };
        m_accountChanged = false;
    }

    session.pDeviceno = deviceNumber(m_api.constants(), input.epno);
    PayloadBuilder login;
    login.str("accid", session.pAccid)
        .str("epno", input.epno)
        .str("password", input.passwordHash)
        .str("deviceno", session.pDeviceno)
        .str("devicetype", "PRT")
        .bare("all", 1);
    const auto response = parsed(m_api.call("employelogin", login, BlockForm::Login), lastResponse);

    if (need(read::text(response, "result")) == "0") {
        m_log.myShowAndSCROLL(need(read::text(response, "msg")));
        save(input, 0);
        return LoginOutcome::Refused;
    }

    // Read every member before touching the session, so that a response that lacks one leaves
    // the previous session whole.
    auto qxpublic = need(read::text(response, "QXPUBLIC"));
    auto accesskey = need(read::text(response, "ACCESSKEY"));
    auto accesskey0 = need(read::text(response, "ACCESSKEY0"));
    auto epid = need(read::text(response, "EPID"));
    auto levelid = need(read::text(response, "LEVELID"));
    const auto houseid = need(read::strictInteger(response, "HOUSEID"));
    if (houseid < std::numeric_limits<std::int32_t>::min() || houseid > std::numeric_limits<std::int32_t>::max())
        throw AttemptFailure { makeError(CoreError::NotInteger, "value out of range", "HOUSEID") };
    auto epname = need(read::text(response, "EPNAME"));

    session.pQXPUBLIC = std::move(qxpublic);
    session.pAccesskey = std::move(accesskey);
    session.pAccesskey0 = std::move(accesskey0);
    session.pUserid = std::move(epid);
    session.pLevelid = std::move(levelid);
    session.pHouseid = static_cast<std::int32_t>(houseid);
    session.pUsername = std::move(epname);
    m_log.myShowAndSCROLL(session.pUsername + " 登录成功！");

    const PrintPort* port = m_ports.selected();
    if (!port) {
        m_log.myShowAndSCROLL(m_ports.empty() ? "系统未设置打印端口！" : "请选择打印端口！");
        m_events.focusPortList();
        return LoginOutcome::NoPortSelected;
    }
    session.pPrintidstr = port->id;
    m_log.myShowAndSCROLL("打印端口 " + port->name + " 准备完成...");

    if (renewing) {
        save(input, 1);
        return LoginOutcome::Running;
    }
    LoginViewState frozen = m_state;
    frozen.choicesFrozen = true;
    setState(frozen);
    save(input, 1);
    m_events.startQueueTimer(input.refreshSeconds * 1000);
    return LoginOutcome::Running;
}

} // namespace tarnvel::api
