// telvarix-cli login --account A --employee E --password-stdin [--port PRTID] [--dir FOLDER]
//
// Sets up a print station without a desktop: logs in as the window would and stores the
// settings the window would store (account, employee, protected password hash, print port,
// "linkok"), so that `telvarix-cli run` or the desktop program connects with them. The entries
// pass the window's input rules first, so the stored hash is the one the window computes. A
// station whose settings could not be saved (a full disk) is not set up: the log says so
// ("设置无法保存: 磁盘空间不足 ...") and the command fails.

#include "cli/commands.h"
#include "cli/servicesetup.h"
#include "cli/timestamplog.h"
#include "core/common/pathtext.h"
#include "core/common/visibletext.h"
#include "core/settings/settings.h"

#include <iostream>
#include <optional>
#include <ostream>

namespace tarnvel::cli {

namespace {

// Writes the login keys as the window does at each login step and keeps the first failure.
class LoginSettingsWriter final : public api::LoginEvents {
public:
    explicit LoginSettingsWriter(platform::SettingsFile& file)
        : m_file(file)
    {
    }
    void mysaveini(const settings::LoginKeys& keys) override
    {
        auto written = m_file.saveLogin(keys);
        if (!written && !m_failure)
            m_failure = written.error();
    }
    const std::optional<Error>& failure() const { return m_failure; }

private:
    platform::SettingsFile& m_file;
    std::optional<Error> m_failure;
};

struct LoginArguments {
    std::string account;
    std::string employee;
    bool passwordStdin = false;
    std::optional<std::string> port;
    std::optional<std::filesystem::path> folder;
};

std::optional<std::string> parseArguments(CommandArgs args, LoginArguments& out)
{
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        const auto value = [&]() -> std::optional<std::string> {
            if (i + 1 >= args.size())
                return std::nullopt;
            return args[++i];
        };
        if (arg == "--password-stdin") {
            out.passwordStdin = true;
        } else if (arg == "--account" || arg == "--employee" || arg == "--port" || arg == "--dir") {
            const auto v = value();
            if (!v)
                return arg + " needs a value";
            if (arg == "--account")
                out.account = *v;
            else if (arg == "--employee")
                out.employee = *v;
            else if (arg == "--port")
                out.port = *v;
            else
                out.folder = pathOfUtf8(*v);
        } else {
            return "未知的参数 " + arg;
        }
    }
    if (out.account.empty() || out.employee.empty())
        return "缺少 --account 或 --employee";
    // A password on the command line would be visible to every user of the machine.
    if (!out.passwordStdin)
        return "密码从标准输入读取: 请给出 --password-stdin";
    return std::nullopt;
}

} // namespace

int runLogin(const CommandContext& context, CommandArgs args)
{
    LoginArguments arguments;
    if (const auto problem = parseArguments(args, arguments)) {
        return usageError(context, "login", *problem);
    }
    std::string password;
    std::getline(std::cin, password);
    if (!password.empty() && password.back() == '\r')
        password.pop_back();

    selectOffscreenPlatform();
    auto service = Service::open(arguments.folder.value_or(context.programFolder));
    if (!service) {
        context.err << "telvarix-cli login: " << visibleText(service.error().text()) << "\n";
        return ExitFailed;
    }
    Service& s = **service;
    if (arguments.port)
        s.session.pPrintidstr = *arguments.port;

    api::LoginInput input;
    input.accname = applyInputRule(arguments.account, AccountNameLength);
    input.epno = applyInputRule(arguments.employee, EmployeeCodeLength);
    const std::string box = applyInputRule(password, PasswordLength);
    input.passwordEntered = !box.empty();
    input.passwordHash = api::passwordHash(s.deploy.protocol, box);
    input.hzfs = s.settings.hzfs;
    input.sortfs = s.settings.sortfs;
    input.refreshSeconds = s.settings.refresh;
    if (!input.passwordEntered) {
        return usageError(context, "login", "密码为空");
    }

    TimestampLog log(context.out, s.clock);
    LoginSettingsWriter writer(*s.settingsFile);
    api::LoginController login(*s.api, s.sleeper, log, writer);
    const api::LoginOutcome outcome = login.BitBtnLoginClick(input);
    if (writer.failure())
        log.myShowAndSCROLL(settings::unsavedLine(*writer.failure()));
    log.flush();
    if (outcome == api::LoginOutcome::NoPortSelected)
        listPorts(login.ports(), context.err);
    return outcome == api::LoginOutcome::Running && !writer.failure() ? ExitOk : ExitFailed;
}

} // namespace tarnvel::cli
