#pragma once

#include "core/api/apiclient.h"
#include "core/api/printports.h"
#include "core/common/clock.h"
#include "core/common/logsink.h"
#include "core/settings/settings.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace tarnvel::api {

// What the window shows of the login state; the window applies it to its widgets.
struct LoginViewState {
    bool running = false;    // BitBtnLogin's running mark: the button means stop
    bool attempting = false; // a login attempt is under way (the button is disabled)
    std::string buttonCaption = "启动";
    bool buttonEnabled = true;
    // Editaccname, Editepno, editPassword, both radio groups, the check boxes "预览",
    // "尺码横向打印", "打印条码识别码" and ComboBoxPrint read-only; RzSpinner1 and the menu
    // "打印设计" disabled. "开机自动启动", "启动后自动连接", "隐藏(&H)" and "清除(&C)" stay usable.
    bool choicesFrozen = false;
    bool upgradeEnabled = true; // the menu entry "在线升级"
    bool operator==(const LoginViewState&) const = default;
};

// The window's entries as they stand when the button is clicked.
struct LoginInput {
    std::string accname;          // Editaccname (already upper case, at most 12 characters)
    std::string epno;             // Editepno (upper case, at most 12 characters)
    bool passwordEntered = false; // editPassword's visible text is not empty
    std::string passwordHash;     // the stored hash (passwordHash() of the box's text, or restored)
    // The settings file holds a protected hash that does not unprotect (the key is gone or is
    // another user's) and no new password was typed: there is nothing to send, and the stored
    // value must stay as it is.
    bool storedPasswordUnreadable = false;
    int hzfs = 0;                 // RzRadioGrouphzfs item index
    int sortfs = 0;               // RzRadioGroupSortfs item index
    int refreshSeconds = 5;       // RzSpinner1
};

// How one click of the button ended.
enum class LoginOutcome {
    Stopped,         // the service was running and is now idle
    MissingEntries,  // account, employee code or password empty: nothing happened
    InvalidAccount,  // "注册账号...无效！"
    Refused,         // the server refused the login; its "msg" was logged
    NoPortSelected,  // logged in, but no print port is selected ("请选择打印端口！" / "系统未设置打印端口！")
    NetworkFailure,  // "网络连接失败，请检查！": transport failure or a response that does not read
    Running,         // logged in, queue timer started
    PasswordUnreadable, // "保存的密码已损坏，请重新输入": nothing sent, nothing written
};

// The line of a stored password hash that cannot be unprotected (a damaged value, a key file
// that is gone, another user's file).
inline constexpr std::string_view PasswordUnreadableLine = "保存的密码已损坏，请重新输入";

// What the login tells its owner, on the thread that runs the login. Every call has a default
// that does nothing except mysaveini, which a settings writer must implement.
class LoginEvents {
public:
    virtual ~LoginEvents() = default;
    // Writes the login keys of the settings file ("linkok" is keys.linkok).
    virtual void mysaveini(const settings::LoginKeys& keys) = 0;
    virtual void stateChanged(const LoginViewState& /*state*/) { }
    // The print-port list was emptied, filled or its selection changed.
    virtual void portsChanged(const PrintPortList& /*ports*/) { }
    // The activity log is cleared at the start of every attempt.
    virtual void clearLog() { }
    // No print port is selected after the login: the window puts the focus on ComboBoxPrint.
    virtual void focusPortList() { }
    virtual void stopQueueTimer() { }
    // Timer1 := interval, on. The first queue check runs one interval later.
    virtual void startQueueTimer(int /*intervalMs*/) { }
    // A login succeeded; while the start-up sequence is open the window hides to the tray and
    // closes the sequence.
    virtual void loginSucceeded() { }
};

// StrMD5(password prefix + text + common suffix); the empty text for an empty box.
std::string passwordHash(const ProtocolConstants& constants, std::string_view boxText);
// pDeviceno: StrMD5(device prefix + employee code + common suffix).
std::string deviceNumber(const ProtocolConstants& constants, std::string_view epno);

// The start/stop toggle BitBtnLoginClick as plain synchronous code: account look-up when the
// account name changed, print ports, employelogin, the session fields, the log lines, the
// settings writes and the queue timer. The window and the headless runner both drive it; it
// calls no widget. The session it fills is the ApiClient's; session.pPrintidstr is the print
// port to preselect (restored from "printid") and, once running, the id of the selected port.
class LoginController {
public:
    LoginController(ApiClient& api, Sleeper& sleeper, LogSink& log, LoginEvents& events);

    LoginOutcome BitBtnLoginClick(const LoginInput& input);

    // While running: logs in again with the same entries, as the automatic connection does, to
    // replace a session the server no longer accepts. The account is not looked up again and the
    // print port stays; the log is not cleared and the service stays running whatever the
    // outcome (Running when the new session is in place). Writes the settings as a login does.
    LoginOutcome renewSession(const LoginInput& input);

    // Any change of Editaccname, the one made by loading the settings included: the next start
    // looks the account up. A new controller starts with the mark set.
    void markAccountChanged() { m_accountChanged = true; }
    bool accountChanged() const { return m_accountChanged; }

    // The operator picked an item of ComboBoxPrint (nothing for no selection). Ignored while
    // running, when the list is read-only.
    void selectPort(std::optional<std::size_t> index);
    const PrintPortList& ports() const { return m_ports; }

    const LoginViewState& viewState() const { return m_state; }
    bool running() const { return m_state.running; }

private:
    LoginOutcome start(const LoginInput& input);
    LoginOutcome attempt(const LoginInput& input, read::Json& lastResponse, bool renewing);
    LoginOutcome guardedAttempt(const LoginInput& input, bool renewing);
    void stop();
    void save(const LoginInput& input, int linkok);
    void setState(const LoginViewState& state);

    ApiClient& m_api;
    Sleeper& m_sleeper;
    LogSink& m_log;
    LoginEvents& m_events;
    PrintPortList m_ports;
    LoginViewState m_state;
    bool m_accountChanged = true;
};

// The line after "网络连接失败，请检查！": the address tried, whether the server answered, and for
// a request the server could not decrypt, that the deployment file's constants differ from the
// server's.
std::string networkFailureDetail(const std::string& httphead, const read::Json& lastResponse);

} // namespace tarnvel::api
