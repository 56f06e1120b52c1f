// Soak run of the print service (not a test, not a Google Benchmark): JOBS jobs through the
// sandbox cloud, run as its own process, with faults of every kind on every action at RATE, and
// the cloud forgetting its sessions (a restart) every 2 000 jobs. The service runs here as both
// programs assemble it: login, queue checks, the print routines with the journal of printed
// jobs and the recovery of lost sessions, the report engine writing real PDF output.
//
//     bench_soak [--jobs 10000] [--rate 0.10] [--seed N] [--minutes 120] [--pause-ms 50]
//
// Every minute, and at the end, one line: jobs queued (waiting in the cloud), printed (jobs with
// at least one printout), acknowledged (jobs the cloud no longer holds), duplicated (printouts
// beyond the first of a job, and printouts under an id the cloud never queued), lost
// (acknowledged without a printout), the resident set size and
// the bytes the allocator holds in use (mallinfo2): RSS that grows while the heap in use stays
// flat is the allocator keeping freed pages, not a leak. The page pause of a check is
// `--pause-ms` (500 in the service) so that a run fits in an afternoon. Exit 1 when a job was lost
// or duplicated, or the run did not finish in time.

#include "core/api/apiclient.h"
#include "core/api/curltransport.h"
#include "core/api/deployconfig.h"
#include "core/api/logincontroller.h"
#include "core/common/clock.h"
#include "core/memtable/memtable.h"
#include "core/print/printjournal.h"
#include "core/queue/printjobs.h"
#include "core/queue/queuecheck.h"
#include "core/queue/sessionrecovery.h"
#include "engine/expressions/functions.h"
#include "engine/reportengine.h"

#include <QGuiApplication>

#include <httplib.h>
#include <malloc.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <set>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <string>
#include <thread>
#include <unistd.h>

namespace {

using namespace tarnvel;
using Json = nlohmann::json;
namespace fs = std::filesystem;

struct Options {
    long jobs = 10000;
    double rate = 0.10;
    long seed = 20150107;
    int minutes = 120;
    int pauseMs = 50;
};

// The sandbox executable as a child process on an ephemeral port.
class SandboxProcess {
public:
    SandboxProcess(const fs::path& bin, long seed)
    {
        int out[2];
        if (::pipe(out) != 0)
            return;
        m_pid = ::fork();
        if (m_pid == 0) {
            ::prctl(PR_SET_PDEATHSIG, SIGTERM); // ends with the soak, however that ends
            ::dup2(out[1], STDOUT_FILENO);
            ::close(out[0]);
            const std::string exe = (bin / "tarnvel-sandbox").string();
            const std::string seedText = std::to_string(seed);
            ::execl(exe.c_str(), exe.c_str(), "--port", "0", "--seed", seedText.c_str(), "--dir", bin.c_str(),
                static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(out[1]);
        std::string line;
        char c = 0;
        while (::read(out[0], &c, 1) == 1 && c != '\n')
            line += c;
        ::close(out[0]);
        const auto colon = line.rfind(':');
        if (line.starts_with("listening on") && colon != std::string::npos)
            m_port = std::stoi(line.substr(colon + 1));
    }
    ~SandboxProcess()
    {
        if (m_pid > 0) {
            ::kill(m_pid, SIGTERM);
            int status = 0;
            ::waitpid(m_pid, &status, 0);
        }
    }
    int port() const { return m_port; }

private:
    pid_t m_pid = -1;
    int m_port = 0;
};

class Admin {
public:
    explicit Admin(int port)
        : m_client("127.0.0.1", port)
    {
        m_client.set_read_timeout(60, 0);
    }
    Json call(const std::string& method, const std::string& path, const Json& body = nullptr)
    {
        httplib::Result res = method == "GET" ? m_client.Get(path)
            : method == "DELETE"              ? m_client.Delete(path)
                                              : m_client.Post(path, body.dump(), "application/json");
        if (!res || res->status != 200)
            throw std::runtime_error("admin " + method + " " + path + " failed");
        return Json::parse(res->body);
    }

private:
    httplib::Client m_client;
};

long kilobytes(const char* field)
{
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line)) {
        if (line.starts_with(field))
            return std::stol(line.substr(std::string(field).size()));
    }
    return 0;
}

struct NullLog final : LogSink {
    void myShowAndSCROLL(std::string_view, std::string_view) override { }
};
struct NoSave final : api::LoginEvents {
    void mysaveini(const settings::LoginKeys&) override { }
};
struct NoTimer final : QueueTimer {
    void setEnabled(bool) override { }
};
struct ShortSleeper final : Sleeper {
    int pauseMs = 50;
    void sleepMs(int ms) override { std::this_thread::sleep_for(std::chrono::milliseconds(std::min(ms, pauseMs))); }
};

// Printouts per queue id: the routines say which job is in hand, the output counts.
struct Printouts {
    std::int64_t current = 0;
    std::map<std::int64_t, int> byJob;
};

class CountingOutput final : public ReportOutput {
public:
    CountingOutput(engine::ReportEngine& engine, Printouts& printouts, fs::path pdf)
        : m_engine(engine)
        , m_printouts(printouts)
        , m_pdf(std::move(pdf))
    {
    }
    Result<void> load(const std::string& path) override { return m_engine.load(path); }
    Result<void> print() override
    {
        auto written = m_engine.exportPdf(m_pdf.string());
        if (written)
            ++m_printouts.byJob[m_printouts.current];
        return written;
    }
    Result<void> preview() override { return print(); }
    void setTakenHandler(std::function<void()> taken) override { m_engine.setTakenHandler(std::move(taken)); }
    void setRepeatMark(std::string mark) override { m_engine.setRepeatMark(std::move(mark)); }

private:
    engine::ReportEngine& m_engine;
    Printouts& m_printouts;
    fs::path m_pdf;
};

class TrackingRoutines final : public PrintRoutines {
public:
    TrackingRoutines(PrintRoutines& inner, Printouts& printouts)
        : m_inner(inner)
        , m_printouts(printouts)
    {
    }
    void checkBegins() override { m_inner.checkBegins(); }
    void setNextJob(std::optional<NextJob> next) override { m_inner.setNextJob(std::move(next)); }
    void dropAhead() override { m_inner.dropAhead(); }
    JobEnd myPrintbar(std::int64_t id, const std::string& epid, const std::string& houseid) override
    {
        m_printouts.current = id;
        return m_inner.myPrintbar(id, epid, houseid);
    }
    JobEnd myPrintcalss(std::int64_t id, const std::string& classid) override
    {
        m_printouts.current = id;
        return m_inner.myPrintcalss(id, classid);
    }
    JobEnd myPrintNoteh(std::int64_t progid, std::int64_t id, const std::string& idstr, const std::string& noteno) override
    {
        m_printouts.current = id;
        return m_inner.myPrintNoteh(progid, id, idstr, noteno);
    }
    JobEnd myPrintNote(std::int64_t progid, std::int64_t id, const std::string& idstr, const std::string& noteno) override
    {
        m_printouts.current = id;
        return m_inner.myPrintNote(progid, id, idstr, noteno);
    }

private:
    PrintRoutines& m_inner;
    Printouts& m_printouts;
};

Options parse(int argc, char** argv)
{
    Options o;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string arg = argv[i];
        const std::string value = argv[i + 1];
        if (arg == "--jobs")
            o.jobs = std::stol(value);
        else if (arg == "--rate")
            o.rate = std::stod(value);
        else if (arg == "--seed")
            o.seed = std::stol(value);
        else if (arg == "--minutes")
            o.minutes = std::stoi(value);
        else if (arg == "--pause-ms")
            o.pauseMs = std::stoi(value);
    }
    return o;
}

// Every fault kind on every action; together they hit about `rate` of the calls. A rate of 0 is
// a soak without faults (the sandbox refuses a fault that never fires).
void installFaults(Admin& admin, double rate)
{
    if (rate <= 0)
        return;
    const std::vector<Json> kinds {
        { { "kind", "syserror" } },
        { { "kind", "syserror-empty" } },
        { { "kind", "syserror-null" } },
        { { "kind", "http-status" }, { "status", 502 } },
        { { "kind", "not-json" } },
        { { "kind", "missing-member" }, { "member", "total" } },
        { { "kind", "wrong-type" }, { "member", "total" }, { "value", "x" } },
        { { "kind", "missing-member" }, { "member", "NOTENO" } },
        { { "kind", "wrong-type" }, { "member", "ID" }, { "value", "7e" } },
        { { "kind", "delay" }, { "delayMs", 300 } },
        { { "kind", "drop" } },
    };
    const double each = rate / static_cast<double>(kinds.size());
    for (Json fault : kinds) {
        fault["action"] = "*";
        fault["rate"] = each;
        admin.call("POST", "/admin/faults", fault);
    }
}

} // namespace

int main(int argc, char** argv)
{
    const Options options = parse(argc, argv);
    const fs::path bin = fs::read_symlink("/proc/self/exe").parent_path();
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    int qtArgc = 1;
    char qtName[] = "bench_soak";
    char* qtArgv[] = { qtName, nullptr };
    QGuiApplication qt(qtArgc, qtArgv);

    const auto deploy = api::DeployConfig::load((bin / "telvarix.deploy.ini").string());
    if (!deploy) {
        std::cerr << "bench_soak: " << deploy.error().text() << "\n";
        return 2;
    }
    SandboxProcess sandbox(bin, options.seed);
    if (sandbox.port() == 0) {
        std::cerr << "bench_soak: the sandbox did not start\n";
        return 2;
    }
    Admin admin(sandbox.port());
    const Json info = admin.call("GET", "/admin/info");

    const fs::path folder = fs::temp_directory_path() / ("tarnvel-soak-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    for (const auto& entry : fs::directory_iterator(TARNVEL_TEMPLATES_DIR)) {
        if (entry.path().extension() == ".fr5")
            fs::copy_file(entry.path(), folder / entry.path().filename(), fs::copy_options::overwrite_existing);
    }

    api::Session session;
    session.httphead = "http://127.0.0.1:" + std::to_string(sandbox.port());
    session.pPrintidstr = info.at("firstPrintPort").get<std::string>();
    api::CurlTransport transport(5000, 30000);
    SystemClock clock;
    ShortSleeper sleeper;
    sleeper.pauseMs = options.pauseMs;
    api::ApiClient client(transport, session, deploy->protocol, clock);
    NullLog log;
    NoSave events;
    api::LoginController login(client, sleeper, log, events);
    api::LoginInput input;
    input.accname = "DEMO";
    input.epno = "001";
    input.passwordEntered = true;
    input.passwordHash = api::passwordHash(deploy->protocol, "123456");

    ReportTables tables;
    engine::FunctionRegistry functions;
    (void)engine::registerReportFunctions(functions);
    engine::ReportEngine engine(tables, functions);
    Printouts printouts;
    CountingOutput output(engine, printouts, folder / "soak.pdf");
    print::PrintJournal journal(print::PrintJournal::pathIn(folder), clock);
    JobTally tally;
    print::PrintJobs jobs(print::PrinterDeps { client, tables, output, log,
        [] { return PrintOptions {}; }, folder.string(), &journal, &tally });
    TrackingRoutines routines(jobs, printouts);
    NoTimer timer;
    QueueCheck check(QueueCheck::Deps { client, routines, log, clock, sleeper, timer, [] { return false; }, {} });
    SessionRecovery recovery(login, clock, log);

    installFaults(admin, options.rate);
    while (login.BitBtnLoginClick(input) != api::LoginOutcome::Running) {
        if (login.running())
            login.BitBtnLoginClick(input); // a stop: the next click starts again
    }

    const std::vector<int> progids { 1607, 1601, 1501, 1402, 1403, 1101, 1102, 1103, 1309, 1302, 1303, 1308, 1301,
        1201, 1210, 1015, 1208 };
    std::set<std::int64_t> enqueued;
    long nextRestart = 2000;
    const auto start = std::chrono::steady_clock::now();
    auto nextReport = start;
    const long baseRss = kilobytes("VmRSS:");
    bool finished = false;
    long lost = 0;
    long duplicated = 0;
    std::printf("minute  queued  printed  acknowledged  duplicated  lost  RSS(kB)  heap-in-use(kB)  [RSS at start %ld kB]\n",
        baseRss);

    const auto report = [&](bool last) {
        const Json queue = admin.call("GET", "/admin/queue");
        std::set<std::int64_t> waiting;
        for (const Json& job : queue)
            waiting.insert(job.at("id").get<std::int64_t>());
        long printed = 0;
        long acknowledged = 0;
        lost = 0;
        duplicated = 0;
        for (const std::int64_t id : enqueued) {
            const auto it = printouts.byJob.find(id);
            const int count = it == printouts.byJob.end() ? 0 : it->second;
            printed += count > 0 ? 1 : 0;
            duplicated += count > 1 ? count - 1 : 0;
            if (!waiting.contains(id)) {
                ++acknowledged;
                lost += count == 0 ? 1 : 0;
            }
        }
        // A printout under an id the cloud never queued (a queue row's "ID" misread) is a job
        // acknowledged under the wrong id: the real job is offered again and printed again.
        for (const auto& [id, count] : printouts.byJob) {
            if (!enqueued.contains(id))
                duplicated += count;
        }
        const auto minutes = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - start).count() / 60.0;
        const struct mallinfo2 heap = mallinfo2();
        std::printf("%6.1f  %6zu  %7ld  %12ld  %10ld  %4ld  %7ld  %15zu%s\n", minutes, waiting.size(), printed, acknowledged,
            duplicated, lost, kilobytes("VmRSS:"), heap.uordblks / 1024, last ? "  (end)" : "");
        std::fflush(stdout);
        return waiting.size();
    };

    while (std::chrono::steady_clock::now() - start < std::chrono::minutes(options.minutes)) {
        // Keep the cloud's queue fed, a hundred jobs at a time, as shops would.
        const Json queue = admin.call("GET", "/admin/queue");
        if (queue.size() < 50 && static_cast<long>(enqueued.size()) < options.jobs) {
            for (int n = 0; n < 100 && static_cast<long>(enqueued.size()) < options.jobs; ++n) {
                const int progid = progids[enqueued.size() % progids.size()];
                const Json job = admin.call("POST", "/admin/enqueue", Json { { "progid", progid } });
                enqueued.insert(job.at("id").get<std::int64_t>());
            }
        }
        if (static_cast<long>(enqueued.size()) >= nextRestart) {
            admin.call("DELETE", "/admin/sessions");
            nextRestart += 2000;
        }
        if (queue.empty() && static_cast<long>(enqueued.size()) >= options.jobs) {
            finished = true;
            break;
        }
        const CheckReport result = check.Timer1Timer();
        recovery.afterCheck(result.end, input);
        if (result.end == CheckEnd::NetworkFailed)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        if (std::chrono::steady_clock::now() >= nextReport) {
            report(false);
            nextReport += std::chrono::minutes(1);
        }
    }
    admin.call("DELETE", "/admin/faults");
    report(true);
    std::printf("jobs %zu, printouts %lld, acknowledgements sent again from the journal %lld, journal entries left %zu%s\n",
        enqueued.size(), tally.printed, tally.resent, journal.size(), finished ? "" : ", NOT FINISHED in time");
    fs::remove_all(folder);
    return finished && lost == 0 && duplicated == 0 ? 0 : 1;
}
