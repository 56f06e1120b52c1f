// The print routines without a printer: the longest delivery note fetched from the sandbox page by
// page and written into the tables, in both layouts; the memory tables filling one record per
// label up to the bound of one job; the amount in capitals.

#include "core/api/apiclient.h"
#include "core/api/curltransport.h"
#include "core/catalogue/labelcatalogue.h"
#include "core/common/clock.h"
#include "core/labels/labelprinter.h"
#include "core/print/jobsteps.h"
#include "core/queue/printjobs.h"
#include "core/report/numbertocn.h"
#include "tools/sandbox/sandbox.h"

#include <benchmark/benchmark.h>
#include <malloc.h>

#include <filesystem>
#include <fstream>

namespace {

using namespace tarnvel;

api::ProtocolConstants constants() { return { "bench-salt1", "kprefix", "ksuffix-10", "pwpref", "device-prefix", "csuf5" }; }

class NullOutput final : public ReportOutput {
public:
    Result<void> load(const std::string&) override { return {}; }
    Result<void> print() override { return {}; }
    Result<void> preview() override { return {}; }
};

class NullLog final : public LogSink {
public:
    void myShowAndSCROLL(std::string_view, std::string_view) override { }
};

// One whole job of the longest delivery note: header, further requests, every detail page, the
// tables filled, the acknowledgement (the job is queued again for every iteration).
void printLongestNote(benchmark::State& state, bool across)
{
    sandbox::Sandbox cloud(sandbox::Options { constants(), 20150107, false, sandbox::ListMode::Mixed });
    if (!cloud.start(0)) {
        state.SkipWithError("cannot bind");
        return;
    }
    auto session = cloud.openSession();
    const sandbox::DocumentInfo doc = cloud.documents(1302).back();
    const auto folder = std::filesystem::temp_directory_path() / "tarnvel-print-bench";
    std::filesystem::create_directories(folder);
    std::ofstream(folder / "prt_1302.fr5") << "template";
    std::ofstream(folder / "prth_1302.fr5") << "template";

    api::CurlTransport transport;
    SystemClock clock;
    api::ApiClient client(transport, *session, constants(), clock);
    ReportTables tables;
    NullOutput output;
    NullLog log;
    print::PrintJobs jobs(print::PrinterDeps { client, tables, output, log, [] { return PrintOptions {}; },
        folder.string() });
    for (auto _ : state) {
        sandbox::JobRequest request;
        request.progid = 1302;
        request.noteid = doc.noteid;
        const auto job = cloud.enqueue(request);
        const JobEnd end = across ? jobs.myPrintNoteh(1302, job->id, job->noteid, job->noteno)
                                  : jobs.myPrintNote(1302, job->id, job->noteid, job->noteno);
        if (end != JobEnd::Handled)
            state.SkipWithError("the job did not print");
    }
    state.counters["records"] = static_cast<double>(tables.Tablem.recordCount());
    std::filesystem::remove_all(folder);
}

void BM_PrintLongestNoteStandard(benchmark::State& state) { printLongestNote(state, false); }
void BM_PrintLongestNoteSizeAcross(benchmark::State& state) { printLongestNote(state, true); }
BENCHMARK(BM_PrintLongestNoteStandard)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PrintLongestNoteSizeAcross)->Unit(benchmark::kMillisecond);

// Label records: time and heap per label for a row with every member filled.
void BM_LabelRecords(benchmark::State& state)
{
    const auto count = state.range(0);
    nlohmann::json row = nlohmann::json::object();
    for (const print::FieldSpec& f : labels::labelFields()) {
        if (!f.key.empty())
            row[f.key] = f.kind == FieldKind::Number ? nlohmann::json(128.5) : nlohmann::json("纯棉<br/> 涤纶混纺面料");
    }
    ReportTables tables;
    double bytesPerLabel = 0;
    for (auto _ : state) {
        const auto before = mallinfo2().uordblks;
        print::rebuild(tables.Tablem, labels::labelFields());
        for (std::int64_t i = 0; i < count; ++i)
            print::appendRecord(tables.Tablem, labels::labelFields(), row);
        bytesPerLabel = static_cast<double>(mallinfo2().uordblks - before) / static_cast<double>(count);
        state.PauseTiming();
        print::rebuild(tables.Tablem, {});
        state.ResumeTiming();
    }
    state.counters["bytes_per_label"] = bytesPerLabel;
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_LabelRecords)->Arg(1000)->Arg(labels::MaxLabelsPerJob)->Unit(benchmark::kMillisecond);

void BM_NumberToCN(benchmark::State& state)
{
    const Currency amount = Currency::fromUnits(12345678901234);
    for (auto _ : state)
        benchmark::DoNotOptimize(NumberToCN(amount));
}
BENCHMARK(BM_NumberToCN);

} // namespace

BENCHMARK_MAIN();
