// Laying out and rendering the wholesale delivery note to PDF, as the service does per job:
// load the template, lay it out over the tables, write the PDF. Sizes: 50, 1 000, 10 000 lines.

#include "engine/expressions/functions.h"
#include "engine/layout/layout.h"
#include "engine/layout/templatecheck.h"
#include "engine/model/reportfile.h"
#include "engine/output/renderoutput.h"
#include "engine/reportengine.h"
#include "engine/text/qtfonts.h"
#include "notedata.h"

#include <QGuiApplication>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <unistd.h>

using namespace tarnvel;

namespace {

engine::FunctionRegistry& functions()
{
    static engine::FunctionRegistry registry = [] {
        engine::FunctionRegistry f;
        (void)engine::registerReportFunctions(f);
        return f;
    }();
    return registry;
}

const std::string TemplatePath = std::string(TARNVEL_BENCH_DIR) + "/wholesale_note.fr5";

std::string outputPath()
{
    return (std::filesystem::temp_directory_path() / ("tarnvel-bench-" + std::to_string(::getpid()) + ".pdf")).string();
}

// The whole job inside a running service: load, lay out, write the PDF. After the first
// iteration the fonts are loaded and the template comes compiled from the engine's cache, as for
// every job of a running service but its first. Goal at 50 lines (a receipt-sized job): 10 ms.
void BM_NoteToPdf(benchmark::State& state)
{
    ReportTables tables;
    if (!bench::loadNote(bench::syntheticNote(static_cast<int>(state.range(0))), tables).ok()) {
        state.SkipWithError("note");
        return;
    }
    engine::ReportEngine engine(tables, functions());
    const std::string out = outputPath();
    std::size_t pages = 0;
    for (auto _ : state) {
        if (!engine.load(TemplatePath).ok() || !engine.exportPdf(out).ok()) {
            state.SkipWithError("render failed");
            break;
        }
        pages = engine.prepared().pages.size();
    }
    std::error_code ec;
    if (const auto size = std::filesystem::file_size(out, ec); !ec)
        state.counters["KB"] = static_cast<double>(size) / 1024;
    state.counters["pages"] = static_cast<double>(pages);
    state.counters["lines/s"] = benchmark::Counter(static_cast<double>(state.range(0)), benchmark::Counter::kIsIterationInvariantRate);
    std::filesystem::remove(out);
}
BENCHMARK(BM_NoteToPdf)->Arg(50)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

// Layout alone, all pages kept (pagination, measuring, building primitives), as for the preview:
// to see where the time goes.
void BM_NoteLayout(benchmark::State& state)
{
    ReportTables tables;
    (void)bench::loadNote(bench::syntheticNote(static_cast<int>(state.range(0))), tables);
    engine::ReportEngine engine(tables, functions());
    (void)engine.load(TemplatePath);
    for (auto _ : state) {
        (void)engine.prepare();
        benchmark::DoNotOptimize(engine.prepared().pages.size());
    }
}
BENCHMARK(BM_NoteLayout)->Arg(50)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

// The designer's 检查 dock runs the whole template check after every pause in editing: the
// delivery note's every element against the fields of its tables, with its logo decoded.
void BM_TemplateCheck(benchmark::State& state)
{
    ReportTables tables;
    (void)bench::loadNote(bench::syntheticNote(2), tables);
    const Result<engine::Report> report = engine::loadReportFile(TemplatePath);
    if (!report) {
        state.SkipWithError("template");
        return;
    }
    engine::CheckFields fields;
    for (const char* dataset : { "A", "B" })
        for (const FieldDef& def : tables.byDataset(dataset)->fields())
            fields[dataset].push_back(def.name);
    std::size_t findings = 0;
    for (auto _ : state)
        findings = engine::checkTemplate(*report, functions(), fields).size();
    state.counters["findings"] = static_cast<double>(findings);
}
BENCHMARK(BM_TemplateCheck)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    if (!std::getenv("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
