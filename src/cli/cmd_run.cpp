// telvarix-cli run [--once | --check-at-start] [--pdf-dir DIR] [--dir FOLDER]
//
// The print service without a desktop: connects with the stored settings (telvarix-cli login
// stores them) and checks the queue of the stored print port at the stored interval, writing
// the activity log to standard output. SIGINT and SIGTERM (on Windows Ctrl+C, the console
// closing, log off and shut down) let the job in hand finish and end the program cleanly. A
// login that fails for want of the network is tried again at the check interval. --once makes
// one login and one check; it exits 0 when every job of the check was
// printed and acknowledged (or the queue was empty), 1 when the login or the check failed, 3 when
// the check ran but a job stayed in the queue (not printed, or printed and not acknowledged).
// --check-at-start makes the first check right after the login instead of one interval later.

#include "cli/commands.h"
#include "cli/console.h"
#include "cli/runoutput.h"
#include "cli/servicesetup.h"
#include "cli/timestamplog.h"
#include "core/common/pathtext.h"
#include "core/common/visibletext.h"
#include "station/station.h"

#include <QGuiApplication>

#include <atomic>
#include <memory>
#include <optional>
#include <ostream>

namespace tarnvel::cli {

namespace {


std::atomic<bool> stopRequested { false };
static_assert(std::atomic<bool>::is_always_lock_free);

struct RunArguments {
    bool once = false;
    bool checkAtStart = false;
    std::optional<std::filesystem::path> pdfFolder;
    std::optional<std::filesystem::path> folder;
};

std::optional<std::string> parseArguments(CommandArgs args, RunArguments& out)
{
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg == "--once") {
            out.once = true;
        } else if (arg == "--check-at-start") {
            out.checkAtStart = true;
        } else if (arg == "--pdf-dir" || arg == "--dir") {
            if (i + 1 >= args.size())
                return arg + " 后面缺少文件夹";
            (arg == "--dir" ? out.folder : out.pdfFolder) = pathOfUtf8(args[++i]);
        } else {
            return "未知的参数 " + arg;
        }
    }
    return std::nullopt;
}

// What the runner's station tells: the login's settings writes. The log's line in hand is
// written out whenever the station has finished a step, so that nothing waits for the next check.
struct RunnerEvents final : station::StationEvents {
    RunnerEvents(SettingsWriter& writer, TimestampLog& log)
        : m_writer(writer)
        , m_log(log)
    {
    }
    void mysaveini(const settings::LoginKeys& keys) override { m_writer.mysaveini(keys); }
    void loginFinished(api::LoginOutcome) override { m_log.flush(); }
    void checkFinished(const CheckReport&) override { m_log.flush(); }
    void queueTimerResumed() override { m_log.flush(); }

private:
    SettingsWriter& m_writer;
    TimestampLog& m_log;
};

} // namespace

int runRun(const CommandContext& context, CommandArgs args)
{
    RunArguments arguments;
    if (const auto problem = parseArguments(args, arguments)) {
        return usageError(context, "run", *problem);
    }

    selectOffscreenPlatform();
    int qtArgc = 1;
    char qtName[] = "telvarix-cli";
    char* qtArgv[] = { qtName, nullptr };
    QGuiApplication qt(qtArgc, qtArgv); // fonts, painting and printers

    const std::filesystem::path folder = arguments.folder.value_or(context.programFolder);
    auto opened = Service::open(folder);
    if (!opened) {
        context.err << "telvarix-cli run: " << visibleText(opened.error().text()) << "\n";
        return ExitFailed;
    }
    Service& s = **opened;
    if (s.settings.accname.empty() || s.settings.epno.empty()) {
        context.err << "telvarix-cli run: " << folder.string()
                    << " 中没有保存的登录信息，请先用 telvarix-cli login 设置本站\n";
        return ExitFailed;
    }

    stopRequested.store(false);
    stopOnRequest(stopRequested);
    struct Stopped {
        ~Stopped() { stoppedCleanly(); }
    } stopped;

    TimestampLog log(context.out, s.clock);
    SettingsWriter writer(*s.settingsFile, context.err);
    RunnerEvents events(writer, log);
    const settings::Settings& stored = s.settings;
    station::Station station(station::Station::Setup {
        .constants = s.deploy.protocol,
        .transport = s.transport,
        .clock = s.clock,
        .sleeper = s.sleeper,
        .log = log,
        .events = events,
        .programFolder = utf8OfPath(folder),
        // Preview needs the desktop: the runner prints instead.
        .options = [&stored] {
            return PrintOptions { stored.hzfs, stored.sortfs, false, stored.sizeprt, stored.barid, stored.cupswait,
                stored.pipeline };
        },
        .preview = {},
        .output = [&arguments](engine::ReportEngine& engine) {
            return std::make_unique<RunOutput>(engine, arguments.pdfFolder);
        },
        .shutdownSignal = &stopRequested,
        .history = station::HistoryLimits { stored.historyDays, stored.historyMaxMb, stored.historyKeepFreeMb },
    });
    station.configure(s.session.httphead, stored.printid);
    station.open();
    if (stored.preview)
        log.myShowAndSCROLL("预览需要桌面程序，本程序直接打印");
    station.reportSettings(stored);

    api::LoginInput input;
    input.accname = stored.accname;
    input.epno = stored.epno;
    input.passwordEntered = true; // the window's box shows its placeholder text
    input.passwordHash = stored.password;
    input.storedPasswordUnreadable = stored.passwordUnreadable;
    input.hzfs = stored.hzfs;
    input.sortfs = stored.sortfs;
    input.refreshSeconds = stored.refresh;

    for (;;) {
        const api::LoginOutcome outcome = station.login(input);
        if (outcome == api::LoginOutcome::Running)
            break;
        if (outcome == api::LoginOutcome::NoPortSelected)
            listPorts(station.ports(), context.err);
        if (outcome != api::LoginOutcome::NetworkFailure || arguments.once)
            return ExitFailed;
        if (!station.waitFor(stored.refresh * 1000))
            return ExitOk;
    }

    if (arguments.once) {
        // One check at once.
        const long long acknowledgedBefore = station.tally().acknowledged;
        const CheckReport report = station.check();
        if (report.end != CheckEnd::Completed)
            return ExitFailed;
        const long long left = report.handled - (station.tally().acknowledged - acknowledgedBefore) + report.unreadable;
        if (left <= 0)
            return ExitOk;
        context.err << "telvarix-cli run: 其中未打印或未确认 " << left << " 张\n";
        return ExitJobsFailed;
    }
    // The first check comes one interval after the login, unless asked for at once.
    station.run(arguments.checkAtStart ? station::Station::FirstCheck::AtStart : station::Station::FirstCheck::AfterInterval);
    log.flush();
    return ExitOk;
}

} // namespace tarnvel::cli
