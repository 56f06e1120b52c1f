// The window the journal of printed jobs leaves: a kill after the printout and before the job is
// on the disk prints it twice at the next start. That window is one recordPrinted (the whole file
// written to a temporary file, fsync, rename, fsync of the folder) in the program folder, with the
// journal holding 0, 50 and 500 (the most it keeps) jobs awaiting their acknowledgement.

#include "core/common/clock.h"
#include "core/print/printjournal.h"

#include <benchmark/benchmark.h>

#include <filesystem>

#include <unistd.h>

namespace {

using namespace tarnvel;

void BM_RecordPrinted(benchmark::State& state)
{
    const auto folder = std::filesystem::current_path() / ("tarnvel-journal-bench-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    SystemClock clock;
    print::PrintJournal journal(print::PrintJournal::pathIn(folder), clock);
    const auto waiting = state.range(0);
    for (std::int64_t id = 1; id <= waiting; ++id)
        (void)journal.recordPrinted(id, "PF" + std::to_string(id));
    std::int64_t id = 1000000;
    for (auto _ : state) {
        if (!journal.recordPrinted(++id, "XS20261214000123").ok())
            state.SkipWithError("journal not written");
        state.PauseTiming();
        (void)journal.acknowledged(id);
        state.ResumeTiming();
    }
    std::filesystem::remove_all(folder);
}
BENCHMARK(BM_RecordPrinted)->Arg(0)->Arg(50)->Arg(500)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
