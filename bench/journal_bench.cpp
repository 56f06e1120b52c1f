// What the journal of printed jobs costs a job: three changes before its acknowledgement (recorded
// as printing before the output, as sent the moment the printer took the last byte, as printed
// after it), each the whole file written to a
// temporary file, fsync, rename, fsync of the folder, in the program folder, with the journal
// holding 0, 50 and 500 (the most it keeps) jobs awaiting their acknowledgement.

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
    const print::JournalOwner owner { "DEMO", "http://127.0.0.1:62211" };
    const auto waiting = state.range(0);
    for (std::int64_t id = 1; id <= waiting; ++id)
        (void)journal.recordPrinted(id, "PF" + std::to_string(id), owner);
    std::int64_t id = 1000000;
    for (auto _ : state) {
        ++id;
        if (!journal.recordPrinting(id, "XS20261214000123", owner).ok()
            || !journal.recordSent(id, "XS20261214000123", owner).ok()
            || !journal.recordPrinted(id, "XS20261214000123", owner).ok())
            state.SkipWithError("journal not written");
        state.PauseTiming();
        (void)journal.forget(id, owner);
        state.ResumeTiming();
    }
    std::filesystem::remove_all(folder);
}
BENCHMARK(BM_RecordPrinted)->Arg(0)->Arg(50)->Arg(500)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
