// Jobs per minute of a receipt printer that works while a label printer beside it is off (not a
// Google Benchmark: a measured run). The queue holds receipts (1201) for a simulated ESC/POS
// printer on loopback and label jobs (1015) whose template names a printer that does not answer:
// a port whose connections time out (its accept queue is full), as a printer that is switched off
// behind a switch does. Queue checks run back to back, with the service's 500 ms page pause,
// through the real print routines, report engine and raw printer links, until every receipt is
// acknowledged; the label jobs stay queued. Each run is timed three ways:
//   alone      the receipts without the label jobs
//   held       with the label jobs, as the service runs
//   unheld     with the label jobs, the printer never held (every label job waits its connect limit)
//
//     bench_deadprinter [--receipts 40] [--labels 20] [--pause-ms 500] [--runs alone,held,unheld]

#include "core/api/apiclient.h"
#include "core/api/curltransport.h"
#include "core/common/clock.h"
#include "core/memtable/memtable.h"
#include "core/queue/printjobs.h"
#include "core/queue/queuecheck.h"
#include "engine/expressions/functions.h"
#include "engine/reportengine.h"
#include "tools/sandbox/sandbox.h"
#include "tools/sandbox/simulatedprinter.h"

#include <QGuiApplication>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

namespace {

using namespace tarnvel;
namespace fs = std::filesystem;

api::ProtocolConstants constants()
{
    return { "bench-salt1", "kprefix", "ksuffix-10", "pwpref", "device-prefix", "csuf5" };
}

struct NullLog final : LogSink {
    void myShowAndSCROLL(std::string_view, std::string_view) override { }
};
struct NoTimer final : QueueTimer {
    void setEnabled(bool) override { }
};
struct PageSleeper final : Sleeper {
    int pauseMs = 500;
    void sleepMs(int ms) override { std::this_thread::sleep_for(std::chrono::milliseconds(std::min(ms, pauseMs))); }
};

// The engine as the service prints through it; `unheld` hides which printer a template names, so
// that no printer is ever held, as before printers were held.
class Output final : public ReportOutput {
public:
    Output(engine::ReportEngine& engine, bool unheld)
        : m_engine(engine)
        , m_unheld(unheld)
    {
    }
    Result<void> load(const std::string& path) override { return m_engine.load(path); }
    Result<void> print() override { return m_engine.print(); }
    Result<void> preview() override { return m_engine.print(); }
    void setJobTag(std::string tag) override { m_engine.setJobTag(std::move(tag)); }
    OutputFacts lastOutput() const override
    {
        OutputFacts facts = m_engine.lastOutput();
        if (m_unheld)
            facts.printer.clear();
        return facts;
    }
    std::string templatePrinter() const override { return m_unheld ? std::string() : m_engine.templatePrinter(); }

private:
    engine::ReportEngine& m_engine;
    bool m_unheld;
};

// A port that takes no more connections: its accept queue is full, so every further connect
// times out, as with a printer that is off.
class DeadPort {
public:
    DeadPort()
    {
        m_listener = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a {};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(m_listener, reinterpret_cast<sockaddr*>(&a), sizeof a);
        ::listen(m_listener, 0);
        socklen_t size = sizeof a;
        ::getsockname(m_listener, reinterpret_cast<sockaddr*>(&a), &size);
        m_port = ntohs(a.sin_port);
        m_filler = ::socket(AF_INET, SOCK_STREAM, 0);
        ::connect(m_filler, reinterpret_cast<sockaddr*>(&a), sizeof a);
    }
    ~DeadPort()
    {
        ::close(m_filler);
        ::close(m_listener);
    }
    int port() const { return m_port; }

private:
    int m_listener = -1;
    int m_filler = -1;
    int m_port = 0;
};

// The shipped template with its page's printer set.
void writeTemplate(const fs::path& folder, std::int64_t progid, const std::string& printer)
{
    const std::string name = "prt_" + std::to_string(progid) + ".fr5";
    std::ifstream in(fs::path(TARNVEL_TEMPLATES_DIR) / name);
    std::stringstream text;
    text << in.rdbuf();
    std::string file = text.str();
    const std::size_t page = file.find("\"page\"");
    file.insert(file.find('{', page) + 1, "\"printer\":\"" + printer + "\",");
    std::ofstream(folder / name, std::ios::trunc) << file;
}

struct Run {
    double seconds = 0;
    int checks = 0;
    bool finished = false;
};

Run run(int receipts, int labels, bool unheld, int pauseMs)
{
    Run result;
    sandbox::Sandbox cloud(sandbox::Options { constants(), 20150107, false, sandbox::ListMode::Mixed });
    sandbox::SimulatedPrinter live(sandbox::PrinterOptions {});
    if (!cloud.start(0) || !live.start(0)) {
        std::fprintf(stderr, "bench_deadprinter: cannot bind\n");
        return result;
    }
    DeadPort dead;
    const fs::path folder = fs::temp_directory_path() / ("tarnvel-deadprinter-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    writeTemplate(folder, 1201, live.address());
    writeTemplate(folder, 1015, "tspl://127.0.0.1:" + std::to_string(dead.port()));
    for (int i = 0; i < std::max(receipts, labels); ++i) {
        if (i < labels)
            (void)cloud.enqueue(sandbox::JobRequest { .progid = 1015 });
        if (i < receipts)
            (void)cloud.enqueue(sandbox::JobRequest { .progid = 1201 });
    }
    auto session = cloud.openSession();
    if (!session)
        return result;
    api::CurlTransport transport(5000, 30000);
    SystemClock clock;
    PageSleeper sleeper;
    sleeper.pauseMs = pauseMs;
    NullLog log;
    NoTimer timer;
    api::ApiClient client(transport, *session, constants(), clock);
    ReportTables tables;
    engine::FunctionRegistry functions;
    (void)engine::registerReportFunctions(functions);
    engine::ReportEngine engine(tables, functions);
    Output output(engine, unheld);
    print::PrintJobs jobs(print::PrinterDeps { client, tables, output, log, [] { return PrintOptions {}; }, folder.string() });
    QueueCheck check(QueueCheck::Deps { client, jobs, log, clock, sleeper, timer, [] { return false; }, {} });

    const auto start = std::chrono::steady_clock::now();
    while (std::chrono::steady_clock::now() - start < std::chrono::minutes(10)) {
        check.Timer1Timer();
        ++result.checks;
        if (static_cast<int>(cloud.queue().size()) <= labels) {
            result.finished = true;
            break;
        }
    }
    result.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    fs::remove_all(folder);
    return result;
}

} // namespace

int main(int argc, char** argv)
{
    int receipts = 40;
    int labels = 20;
    int pauseMs = 500;
    std::string runs = "alone,held,unheld";
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string arg = argv[i];
        if (arg == "--runs") {
            runs = argv[i + 1];
            continue;
        }
        const int value = std::stoi(argv[i + 1]);
        if (arg == "--receipts")
            receipts = value;
        else if (arg == "--labels")
            labels = value;
        else if (arg == "--pause-ms")
            pauseMs = value;
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    int qtArgc = 1;
    char qtName[] = "bench_deadprinter";
    char* qtArgv[] = { qtName, nullptr };
    QGuiApplication qt(qtArgc, qtArgv);

    std::printf("%d receipts to a working printer; %d label jobs for a printer that is off; page pause %d ms\n",
        receipts, labels, pauseMs);
    std::printf("%-8s %9s %7s %17s\n", "run", "seconds", "checks", "receipts/minute");
    bool finished = true;
    for (const auto& [name, withLabels, unheld] :
        { std::tuple { "alone", false, false }, std::tuple { "held", true, false }, std::tuple { "unheld", true, true } }) {
        if (("," + runs + ",").find(std::string(",") + name + ",") == std::string::npos)
            continue;
        const Run r = run(receipts, withLabels ? labels : 0, unheld, pauseMs);
        finished = finished && r.finished;
        std::printf("%-8s %9.1f %7d %17.1f%s\n", name, r.seconds, r.checks, r.seconds > 0 ? receipts * 60.0 / r.seconds : 0.0,
            r.finished ? "" : "  NOT FINISHED");
        std::fflush(stdout);
    }
    return finished ? 0 : 1;
}
