// What the print history costs a job: its two writes (the printed row with the note's tables,
// compressed and committed before the acknowledgement; then the acknowledgement marked; the
// flushes to the disk are the history's own thread's), with the history empty and holding 100 000 rows; and the window's "打印记录" dialog
// opening over 100 000 rows (the first page read and the table shown); and the peak memory of
// `telvarix-cli history --json` over 1 000 000 rows.

#include "app/historydialog.h"
#include "notedata.h"
#include "station/historystore.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <QApplication>

#include <filesystem>

#include <unistd.h>
#ifdef __linux__
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#endif

namespace {

using namespace tarnvel;

class NullLog final : public LogSink {
public:
    void myShowAndSCROLL(std::string_view, std::string_view) override { }
};

std::filesystem::path benchFolder(const char* name)
{
    const auto folder = std::filesystem::current_path() / (std::string(name) + std::to_string(::getpid()));
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    return folder;
}

// `rows` rows of delivery notes, most acknowledged, every tenth failed, in one transaction; the
// printed ones with 2 000 bytes of tables when `tables`.
void fill(const std::filesystem::path& folder, std::int64_t rows, bool tables = true)
{
    sqlite3* db = nullptr;
    sqlite3_open(station::HistoryStore::pathIn(folder).string().c_str(), &db);
    const std::string sql = "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < "
        + std::to_string(rows)
        + ") INSERT INTO jobs(queue_id, progid, noteno, caption, template, printer, pages, copies, started, ended, "
          "result, kept) SELECT i, 1302, 'PF' || i, '批发出库单', 'prt_1302.fr5', 'Counter1', 2, 1, "
          "'2026-12-14 09:00:00', '2026-12-14 09:00:01', CASE WHEN i % 10 = 0 THEN 'failed' ELSE 'acknowledged' END, "
          "i % 10 <> 0 FROM n";
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr);
    if (tables)
        sqlite3_exec(db, "INSERT INTO job_tables(id, data) SELECT id, randomblob(2000) FROM jobs WHERE kept = 1",
            nullptr, nullptr, nullptr);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(db);
}

void BM_HistoryPerJob(benchmark::State& state)
{
    const auto folder = benchFolder("tarnvel-history-bench-");
    SystemClock clock;
    NullLog log;
    {
        auto created = station::HistoryStore::openForService(folder, {}, clock, log);
    }
    fill(folder, state.range(0));
    auto store = station::HistoryStore::openForService(folder, {}, clock, log);
    ReportTables tables;
    const bool withTables = state.range(1) > 0;
    if (withTables && !bench::loadNote(bench::syntheticNote(static_cast<int>(state.range(1))), tables)) {
        state.SkipWithError("note not loaded");
        return;
    }
    print::HistoryEntry entry;
    entry.queueId = 1;
    entry.progid = 1302;
    entry.noteno = "XS20261214000123";
    entry.caption = "批发出库单";
    entry.templateFile = "prt_1302.fr5";
    entry.printer = "Counter1";
    entry.pages = 2;
    entry.copies = 1;
    for (auto _ : state) {
        entry.started = entry.ended = store->now();
        const std::int64_t row = store->record(entry, withTables ? &tables : nullptr);
        if (row == 0)
            state.SkipWithError("history not written");
        store->acknowledged(row);
    }
    store.reset();
    std::filesystem::remove_all(folder);
}
// Arguments: rows already in the history, lines of the note (0: a row without tables, which
// shows what the commit costs alone).
BENCHMARK(BM_HistoryPerJob)
    ->Args({ 0, 0 })
    ->Args({ 0, 50 })
    ->Args({ 100000, 50 })
    ->Args({ 100000, 1000 })
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void BM_HistoryDialogOpens(benchmark::State& state)
{
    const auto folder = benchFolder("tarnvel-history-dialog-bench-");
    SystemClock clock;
    NullLog log;
    {
        auto created = station::HistoryStore::openForService(folder, {}, clock, log);
    }
    fill(folder, state.range(0));
    const QString runPath = QString::fromStdString(folder.string() + "/");
    for (auto _ : state) {
        app::HistoryDialog dialog(runPath, {}, {});
        dialog.show();
        QApplication::processEvents();
        benchmark::DoNotOptimize(dialog.model->rowCount());
    }
    std::filesystem::remove_all(folder);
}
BENCHMARK(BM_HistoryDialogOpens)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime();

#ifdef __linux__
// `telvarix-cli history --json` over a long history, its output to /dev/null: the counter
// peak_MB is the command's peak resident memory (its rusage, as /usr/bin/time -v shows it).
void BM_HistoryJsonListing(benchmark::State& state)
{
    const auto folder = benchFolder("tarnvel-history-json-bench-");
    SystemClock clock;
    NullLog log;
    {
        auto created = station::HistoryStore::openForService(folder, {}, clock, log);
    }
    fill(folder, state.range(0), false);
    const std::string dir = folder.string();
    char* const argv[] = { const_cast<char*>(TELVARIX_CLI), const_cast<char*>("history"), const_cast<char*>("--json"),
        const_cast<char*>("--dir"), const_cast<char*>(dir.c_str()), nullptr };
    double peakMb = 0;
    for (auto _ : state) {
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
        pid_t pid = 0;
        const int spawned = posix_spawn(&pid, TELVARIX_CLI, &actions, nullptr, argv, environ);
        posix_spawn_file_actions_destroy(&actions);
        int status = 0;
        rusage usage {};
        if (spawned != 0 || ::wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            state.SkipWithError("telvarix-cli history --json failed");
            break;
        }
        peakMb = std::max(peakMb, static_cast<double>(usage.ru_maxrss) / 1024.0);
    }
    state.counters["peak_MB"] = peakMb;
    std::filesystem::remove_all(folder);
}
BENCHMARK(BM_HistoryJsonListing)->Arg(1000000)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();
#endif

} // namespace

int main(int argc, char** argv)
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication qt(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
