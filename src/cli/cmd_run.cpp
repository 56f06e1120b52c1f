// telvarix-cli run [--once] [--pdf-dir DIR] [--dir FOLDER]
//
// The print service without a desktop: connects with the stored settings (telvarix-cli login
// stores them) and checks the queue of the stored print port at the stored interval, writing
// the activity log to standard output. SIGINT and SIGTERM let the job in hand finish and end
// the program cleanly. A login that fails for want of the network is tried again at the check
// interval. --once makes one login and one check; it exits 0 when every job of the check was
// printed and acknowledged (or the queue was empty), 1 when the login or the check failed, 3 when
// the check ran but a job stayed in the queue (not printed, or printed and not acknowledged).

#include "cli/commands.h"
#include "cli/runoutput.h"
#include "cli/servicesetup.h"
#include "cli/timestamplog.h"
#include "core/memtable/memtable.h"
#include "core/print/printjobs.h"
#include "core/print/printjournal.h"
#include "core/queue/queuecheck.h"
#include "core/queue/sessionrecovery.h"
#include "engine/functions.h"
#include "engine/reportengine.h"

#include <QGuiApplication>

#include <atomic>
#include <chrono>
#include <csignal>
#include <optional>
#include <ostream>
#include <thread>

namespace tarnvel::cli {

namespace {

constexpr std::string_view Usage = "usage: telvarix-cli run [--once] [--pdf-dir DIR] [--dir FOLDER]\n";

std::atomic<bool> stopRequested { false };
static_assert(std::atomic<bool>::is_always_lock_free);

extern "C" void onStopSignal(int)
{
    stopRequested.store(true);
}

struct RunArguments {
    bool once = false;
    std::optional<std::filesystem::path> pdfFolder;
    std::optional<std::filesystem::path> folder;
};

std::optional<std::string> parseArguments(CommandArgs args, RunArguments& out)
{
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg == "--once") {
            out.once = true;
        } else if (arg == "--pdf-dir" || arg == "--dir") {
            if (i + 1 >= args.size())
                return arg + " needs a folder";
            (arg == "--dir" ? out.folder : out.pdfFolder) = std::filesystem::path(args[++i]);
        } else {
            return "unknown argument " + arg;
        }
    }
    return std::nullopt;
}

// Waits `seconds`, or less when a stop is asked for. True when the wait ran its course.
bool waitSeconds(int seconds)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (std::chrono::steady_clock::now() < end) {
        if (stopRequested.load())
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return !stopRequested.load();
}

// The queue timer of a runner that waits between checks itself.
struct RunnerTimer final : QueueTimer {
    void setEnabled(bool) override { }
};

} // namespace

int runRun(const CommandContext& context, CommandArgs args)
{
    RunArguments arguments;
    if (const auto problem = parseArguments(args, arguments)) {
        context.err << "telvarix-cli run: " << *problem << "\n" << Usage;
        return ExitUsage;
    }

    selectOffscreenPlatform();
    int qtArgc = 1;
    char qtName[] = "telvarix-cli";
    char* qtArgv[] = { qtName, nullptr };
    QGuiApplication qt(qtArgc, qtArgv); // fonts, painting and printers

    const std::filesystem::path folder = arguments.folder.value_or(context.programFolder);
    auto opened = Service::open(folder);
    if (!opened) {
        context.err << "telvarix-cli run: " << opened.error().text() << "\n";
        return ExitFailed;
    }
    Service& s = **opened;
    if (s.settings.accname.empty() || s.settings.epno.empty()) {
        context.err << "telvarix-cli run: no stored login in " << folder.string()
                    << "; set the station up with telvarix-cli login first\n";
        return ExitFailed;
    }

    stopRequested.store(false);
    std::signal(SIGINT, onStopSignal);
    std::signal(SIGTERM, onStopSignal);

    TimestampLog log(context.out, s.clock);
    SettingsWriter writer(*s.settingsFile, context.err);

    ReportTables tables;
    engine::FunctionRegistry functions;
    (void)engine::registerReportFunctions(functions);
    engine::ReportEngine engine(tables, functions);
    RunOutput output(engine, arguments.pdfFolder);
    const settings::Settings& stored = s.settings;
    print::PrintJournal journal(print::PrintJournal::pathIn(folder), s.clock);
    if (const auto loaded = journal.load(); !loaded)
        log.myShowAndSCROLL("打印记录无法读取: " + loaded.error().text());
    JobTally tally;
    print::PrintJobs jobs(print::PrinterDeps { *s.api, tables, output, log,
        [&stored] {
            // Preview needs the desktop: the runner prints instead.
            return PrintOptions { stored.hzfs, stored.sortfs, false, stored.sizeprt, stored.barid };
        },
        folder.string(), &journal, &tally });
    if (stored.preview)
        log.myShowAndSCROLL("预览需要桌面程序，本程序直接打印");
    if (const auto line = settings::unusableLine(stored))
        log.myShowAndSCROLL(*line);

    api::LoginInput input;
    input.accname = stored.accname;
    input.epno = stored.epno;
    input.passwordEntered = true; // the window's box shows its placeholder text
    input.passwordHash = stored.password;
    input.storedPasswordUnreadable = stored.passwordUnreadable;
    input.hzfs = stored.hzfs;
    input.sortfs = stored.sortfs;
    input.refreshSeconds = stored.refresh;

    api::LoginController login(*s.api, s.sleeper, log, writer);
    for (;;) {
        const api::LoginOutcome outcome = login.BitBtnLoginClick(input);
        log.flush();
        if (outcome == api::LoginOutcome::Running)
            break;
        if (outcome == api::LoginOutcome::NoPortSelected)
            listPorts(login.ports(), context.err);
        if (outcome != api::LoginOutcome::NetworkFailure || arguments.once)
            return ExitFailed;
        if (!waitSeconds(stored.refresh))
            return ExitOk;
    }

    SessionRecovery recovery(login, s.clock, log);
    RunnerTimer timer;
    QueueCheck check(QueueCheck::Deps { *s.api, jobs, log, s.clock, s.sleeper, timer,
        [&stored] { return stored.sizeprt; }, [] { return stopRequested.load(); } });
    // The first check comes one interval after the login; --once checks at once.
    for (bool first = true;; first = false) {
        if (!(first && arguments.once) && !waitSeconds(stored.refresh))
            break;
        const long long acknowledgedBefore = tally.acknowledged;
        const CheckReport report = check.Timer1Timer();
        log.flush();
        if (arguments.once) {
            if (report.end != CheckEnd::Completed)
                return ExitFailed;
            const long long left
                = report.handled - (tally.acknowledged - acknowledgedBefore) + report.unreadable;
            if (left <= 0)
                return ExitOk;
            context.err << "telvarix-cli run: " << left << " job(s) not printed and acknowledged\n";
            return ExitJobsFailed;
        }
        if (report.end == CheckEnd::Stopped)
            break;
        recovery.afterCheck(report.end, input);
        log.flush();
    }
    log.flush();
    return ExitOk;
}

} // namespace tarnvel::cli
