// The service core: a whole login against the sandbox, queue checks of 10 and 125 jobs over
// real HTTP (the print routines only record, the page pauses are instant), and the settings
// write of a login with the password hash protected and the file replaced.

#include "core/api/apiclient.h"
#include "core/api/curltransport.h"
#include "core/api/logincontroller.h"
#include "core/common/clock.h"
#include "core/queue/queuecheck.h"
#include "platform/passwordprotector.h"
#include "platform/settingsfile.h"
#include "tools/sandbox/sandbox.h"

#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

using namespace tarnvel;

// Placeholder values, built anew on each call; the cloud and the client of a benchmark both take
// them from here, so the two sides agree.
api::ProtocolConstants constants()
{
    return { "bench-salt1", "kprefix", "ksuffix-10", "pwpref", "device-prefix", "csuf5" };
}

// Returns at once, so the measured times hold the work itself and not the pauses the login or the
// queue check asks for.
struct InstantSleeper final : Sleeper {
    void sleepMs(int) override { }
};

struct NullLog final : LogSink {
    void myShowAndSCROLL(std::string_view, std::string_view) override { }
};

// Drops the keys a login hands over to be saved, which keeps disk writes out of the login figure;
// BM_SaveLoginSettings times that write by itself.
struct NoSave final : api::LoginEvents {
    void mysaveini(const settings::LoginKeys&) override { }
};

// All four routines end in count(), which reports the job as Handled without printing or calling
// the cloud.
struct CountingRoutines final : PrintRoutines {
    JobEnd myPrintbar(std::int64_t, const std::string&, const std::string&) override { return count(); }
    JobEnd myPrintcalss(std::int64_t, const std::string&) override { return count(); }
    JobEnd myPrintNoteh(std::int64_t, std::int64_t, const std::string&, const std::string&) override { return count(); }
    JobEnd myPrintNote(std::int64_t, std::int64_t, const std::string&, const std::string&) override { return count(); }
    JobEnd count()
    {
        ++jobs;
        return JobEnd::Handled;
    }
    // Runs on over all checks of a benchmark and is not reset between iterations, so it has to be
    // divided by them.
    long jobs = 0;
};

// Ignores being switched on or off, because the benchmark calls Timer1Timer itself and needs no
// running timer.
struct NoTimer final : QueueTimer {
    void setEnabled(bool) override { }
};

// First login of the demo account: look-up, three pages of print ports, employelogin.
void BM_FirstLogin(benchmark::State& state)
{
    sandbox::Sandbox cloud(sandbox::Options { constants(), 20150107, false, sandbox::ListMode::Mixed });
    if (!cloud.start(0)) {
        state.SkipWithError("cannot bind");
        return;
    }
    api::CurlTransport transport;
    SystemClock clock;
    InstantSleeper sleeper;
    NullLog log;
    NoSave events;
    // Built once ahead of the timed loop, so hashing the password is not part of the login time.
    api::LoginInput input { sandbox::DemoAccount, sandbox::DemoEmployee, true,
        api::passwordHash(constants(), sandbox::DemoPassword), 0, 0, 5 };
    for (auto _ : state) {
        // A new session, client and controller for each iteration make every pass a first login; a
        // reused controller would carry over the state of the login before.
        api::Session session;
        session.httphead = cloud.url();
        session.pPrintidstr = cloud.firstPrintPort();
        api::ApiClient client(transport, session, constants(), clock);
        api::LoginController login(client, sleeper, log, events);
        if (login.BitBtnLoginClick(input) != api::LoginOutcome::Running)
            state.SkipWithError("login failed");
    }
    cloud.stop();
}
BENCHMARK(BM_FirstLogin)->Unit(benchmark::kMillisecond);

// One queue check over `range(0)` queued jobs that nobody acknowledges.
void BM_QueueCheck(benchmark::State& state)
{
    sandbox::Sandbox cloud(sandbox::Options { constants(), 20150107, false, sandbox::ListMode::Mixed });
    if (!cloud.start(0)) {
        state.SkipWithError("cannot bind");
        return;
    }
    // The queue is filled before the loop, so enqueuing is not timed.
    for (int i = 0; i < state.range(0); ++i)
        (void)cloud.enqueue(sandbox::JobRequest { .progid = 1302 });
    auto session = cloud.openSession();
    if (!session) {
        state.SkipWithError("no session");
        return;
    }
    api::CurlTransport transport;
    SystemClock clock;
    InstantSleeper sleeper;
    NullLog log;
    NoTimer timer;
    CountingRoutines routines;
    api::ApiClient client(transport, *session, constants(), clock);
    QueueCheck check(QueueCheck::Deps { client, routines, log, clock, sleeper, timer, [] { return false; }, {} });
    for (auto _ : state)
        check.Timer1Timer();
    // Average number of jobs handed to the routines per check: 20 iterations that each pass on 10
    // jobs leave a total of 500 / 50 style ratio of 200 / 20 = 10. A value below the benchmark's
    // argument means the checks did not hand over the whole queue.
    state.counters["jobs/check"] = benchmark::Counter(static_cast<double>(routines.jobs) / state.iterations());
    cloud.stop();
}
BENCHMARK(BM_QueueCheck)->Arg(10)->Arg(125)->Unit(benchmark::kMillisecond);

// mysaveini: seven keys, the hash protected, the file replaced through a temporary file.
void BM_SaveLoginSettings(benchmark::State& state)
{
    // Holds both the key file and the settings file, and is deleted with its contents when the
    // benchmark function returns.
    QTemporaryDir dir;
    const platform::PasswordProtector protector(dir.filePath(QStringLiteral("telvarix.key")));
    platform::SettingsFile file(platform::SettingsFile::pathIn(dir.path()), protector);
    const settings::LoginKeys keys { "001", "DEMO", "0123456789ABCDEF0123456789ABCDEF", 1, 0, "3001", 0 };
    // The same keys are written each time, so from the second pass on there is already a file to
    // replace.
    for (auto _ : state) {
        if (!file.saveLogin(keys))
            state.SkipWithError("write failed");
    }
}
BENCHMARK(BM_SaveLoginSettings)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
