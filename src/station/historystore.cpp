#include "station/historystore.h"

#include "engine/expressions/tablesjson.h"
#include "station/historysyncer.h"
#include "station/historytables.h"
#include "station/stationerror.h"

#include <sqlite3.h>

#include <cstdio>
#include <system_error>

namespace tarnvel::station {

namespace {

using print::HistoryEntry;
using print::HistoryResult;

// A busy database never holds a job up for longer than this.
constexpr int BusyTimeoutMs = 50;
// The size is looked at every so many records, besides the daily prune.
constexpr int SizeCheckEvery = 100;

// The tables of printed documents live in a table of their own, so that listing and filtering
// the jobs never reads them.
constexpr const char* Schema = R"sql(
CREATE TABLE IF NOT EXISTS jobs(
    id INTEGER PRIMARY KEY,
    queue_id INTEGER NOT NULL DEFAULT 0,
    progid INTEGER NOT NULL DEFAULT 0,
    noteno TEXT NOT NULL DEFAULT '',
    caption TEXT NOT NULL DEFAULT '',
    template TEXT NOT NULL DEFAULT '',
    printer TEXT NOT NULL DEFAULT '',
    pages INTEGER NOT NULL DEFAULT 0,
    copies INTEGER NOT NULL DEFAULT 0,
    started TEXT NOT NULL DEFAULT '',
    ended TEXT NOT NULL DEFAULT '',
    result TEXT NOT NULL,
    error_code TEXT NOT NULL DEFAULT '',
    error_text TEXT NOT NULL DEFAULT '',
    kept INTEGER NOT NULL DEFAULT 0);
CREATE TABLE IF NOT EXISTS job_tables(
    id INTEGER PRIMARY KEY,
    data BLOB NOT NULL);
CREATE INDEX IF NOT EXISTS jobs_noteno ON jobs(noteno);
CREATE INDEX IF NOT EXISTS jobs_started ON jobs(started);
CREATE INDEX IF NOT EXISTS jobs_caption ON jobs(caption);
)sql";

constexpr const char* EntryColumns = "id, queue_id, progid, noteno, caption, template, printer, pages, copies, "
                                     "started, ended, result, error_code, error_text, kept";

// One prepared statement, finalised with its scope.
class Statement {
public:
    Statement(sqlite3* db, const std::string& sql)
        : m_db(db)
    {
        if (sqlite3_prepare_v2(db, sql.c_str(), -1, &m_stmt, nullptr) != SQLITE_OK)
            m_stmt = nullptr;
    }
    ~Statement() { sqlite3_finalize(m_stmt); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    bool ok() const { return m_stmt != nullptr; }
    sqlite3_stmt* get() const { return m_stmt; }
    void bind(int index, std::int64_t value) { sqlite3_bind_int64(m_stmt, index, value); }
    void bind(int index, const std::string& text)
    {
        sqlite3_bind_text(m_stmt, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
    }
    void bindBlob(int index, const std::string& bytes)
    {
        sqlite3_bind_blob(m_stmt, index, bytes.data(), static_cast<int>(bytes.size()), SQLITE_TRANSIENT);
    }
    int step() { return sqlite3_step(m_stmt); }
    std::string text(int column) const
    {
        const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(m_stmt, column));
        return p ? std::string(p, static_cast<std::size_t>(sqlite3_column_bytes(m_stmt, column))) : std::string();
    }
    std::int64_t integer(int column) const { return sqlite3_column_int64(m_stmt, column); }
    std::string error() const { return sqlite3_errmsg(m_db); }

private:
    sqlite3* m_db;
    sqlite3_stmt* m_stmt = nullptr;
};

HistoryEntry readEntry(const Statement& s)
{
    HistoryEntry e;
    e.row = s.integer(0);
    e.queueId = s.integer(1);
    e.progid = s.integer(2);
    e.noteno = s.text(3);
    e.caption = s.text(4);
    e.templateFile = s.text(5);
    e.printer = s.text(6);
    e.pages = static_cast<int>(s.integer(7));
    e.copies = static_cast<int>(s.integer(8));
    e.started = s.text(9);
    e.ended = s.text(10);
    e.result = print::historyResultFromName(s.text(11)).value_or(HistoryResult::Failed);
    e.errorCode = s.text(12);
    e.errorText = s.text(13);
    e.hasTables = s.integer(14) != 0;
    return e;
}

std::chrono::sys_seconds toSeconds(const DateTime& t)
{
    using namespace std::chrono;
    const sys_days day { year { t.year } / month { static_cast<unsigned>(t.month) } / static_cast<unsigned>(t.day) };
    return day + hours { t.hour } + minutes { t.minute } + seconds { t.second };
}

std::string stampOf(std::chrono::sys_seconds at)
{
    using namespace std::chrono;
    const sys_days day = floor<days>(at);
    const year_month_day ymd { day };
    const hh_mm_ss<seconds> time { at - day };
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02u-%02u %02d:%02d:%02d", int(ymd.year()), unsigned(ymd.month()),
        unsigned(ymd.day()), int(time.hours().count()), int(time.minutes().count()), int(time.seconds().count()));
    return text;
}

std::string compactStamp(const DateTime& t)
{
    char text[32];
    std::snprintf(text, sizeof text, "%04d%02d%02d%02d%02d%02d", t.year, t.month, t.day, t.hour, t.minute, t.second);
    return text;
}

// Moves the database and its companion files aside under one name; false when the main file
// stays where it is.
bool moveAside(const std::filesystem::path& file, const std::filesystem::path& aside)
{
    std::error_code ec;
    std::filesystem::rename(file, aside, ec);
    if (ec && std::filesystem::exists(file))
        return false;
    for (const char* suffix : { "-wal", "-shm", "-journal" }) {
        std::filesystem::path from = file;
        from += suffix;
        std::filesystem::path to = aside;
        to += suffix;
        std::error_code ignored;
        if (std::filesystem::exists(from, ignored))
            std::filesystem::rename(from, to, ignored);
    }
    return true;
}

} // namespace

std::string shiftDays(const DateTime& at, int days)
{
    return stampOf(toSeconds(at) + std::chrono::days { days });
}

std::filesystem::path HistoryStore::pathIn(const std::filesystem::path& folder)
{
    return folder / "telvarix.history.db";
}

HistoryStore::HistoryStore(sqlite3* db, std::filesystem::path file, HistoryLimits limits, const Clock& clock, LogSink& log)
    : m_db(db)
    , m_file(std::move(file))
    , m_limits(limits)
    , m_clock(clock)
    , m_log(log)
{
}

HistoryStore::~HistoryStore()
{
    m_syncer.reset(); // its last checkpoint first; the last connection then takes the WAL away
    sqlite3_close_v2(m_db);
}

Result<sqlite3*> HistoryStore::openFile(const std::filesystem::path& file, bool create, bool check)
{
    sqlite3* db = nullptr;
    const int flags = SQLITE_OPEN_READWRITE | (create ? SQLITE_OPEN_CREATE : 0) | SQLITE_OPEN_NOMUTEX;
    const int opened = sqlite3_open_v2(file.string().c_str(), &db, flags, nullptr);
    const auto fail = [&](std::string message) -> Result<sqlite3*> {
        sqlite3_close_v2(db);
        return makeError(StationError::HistoryUnusable, std::move(message), file.string());
    };
    if (opened != SQLITE_OK)
        return fail(db ? sqlite3_errmsg(db) : "cannot open");
    sqlite3_busy_timeout(db, BusyTimeoutMs);
    // A new file gives freed pages back to the system when the history is pruned.
    const auto run = [&](const char* sql) { return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK; };
    if (!run("PRAGMA auto_vacuum=INCREMENTAL"))
        return fail(sqlite3_errmsg(db));
    {
        Statement mode(db, "PRAGMA journal_mode=WAL");
        if (!mode.ok() || mode.step() != SQLITE_ROW || mode.text(0) != "wal")
            return fail(mode.ok() ? "cannot switch to WAL" : mode.error());
    }
    if (check) {
        Statement checked(db, "PRAGMA quick_check");
        if (!checked.ok())
            return fail(checked.error());
        const int stepped = checked.step();
        if (stepped != SQLITE_ROW || checked.text(0) != "ok")
            return fail(stepped == SQLITE_ROW ? "damaged: " + checked.text(0) : sqlite3_errmsg(db));
    }
    if (!run("PRAGMA synchronous=NORMAL") || !run(Schema))
        return fail(sqlite3_errmsg(db));
    return db;
}

std::unique_ptr<HistoryStore> HistoryStore::openForService(
    const std::filesystem::path& folder, const HistoryLimits& limits, const Clock& clock, LogSink& log)
{
    if (limits.days <= 0)
        return nullptr;
    const std::filesystem::path file = pathIn(folder);
    Result<sqlite3*> db = openFile(file, true, true);
    if (!db) {
        std::filesystem::path aside = file;
        aside += ".damaged-" + compactStamp(clock.now());
        if (!moveAside(file, aside)) {
            log.myShowAndSCROLL("打印历史无法使用: " + db.error().text());
            return nullptr;
        }
        log.myShowAndSCROLL("打印历史已损坏 (" + db.error().message + ")，已移至 " + aside.filename().string()
            + "，重新开始记录");
        db = openFile(file, true, true);
        if (!db) {
            log.myShowAndSCROLL("打印历史无法使用: " + db.error().text());
            return nullptr;
        }
    }
    std::unique_ptr<HistoryStore> store(new HistoryStore(*db, file, limits, clock, log));
    // Checkpoints are the syncer's: one made by a commit would make that job wait for the disk.
    store->m_syncer = HistorySyncer::open(file);
    if (store->m_syncer)
        store->exec("PRAGMA wal_autocheckpoint=0");
    store->prune();
    return store;
}

Result<std::unique_ptr<HistoryStore>> HistoryStore::openExisting(
    const std::filesystem::path& folder, const Clock& clock, LogSink& log)
{
    const std::filesystem::path file = pathIn(folder);
    std::error_code ec;
    if (!std::filesystem::is_regular_file(file, ec))
        return makeError(StationError::HistoryMissing, "no print history", file.string());
    Result<sqlite3*> db = openFile(file, false, false);
    if (!db)
        return db.error();
    return std::unique_ptr<HistoryStore>(new HistoryStore(*db, file, HistoryLimits {}, clock, log));
}

bool HistoryStore::exec(const char* sql) const
{
    return sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

void HistoryStore::tellWriteFailure(const std::string& what)
{
    if (m_writeFailureTold)
        return;
    m_writeFailureTold = true;
    m_log.myShowAndSCROLL("打印历史无法写入: " + what);
}

std::string HistoryStore::now() const { return m_clock.now().toString(); }

std::int64_t HistoryStore::record(const HistoryEntry& e, const ReportTables* tables)
{
    if (!m_lastPrune || toSeconds(m_clock.now()) - *m_lastPrune >= std::chrono::days { 1 }) {
        prune();
    } else if (++m_recordsSinceSizeCheck >= SizeCheckEvery) {
        m_recordsSinceSizeCheck = 0;
        if (usedBytes() > std::uint64_t(m_limits.maxMb) << 20)
            prune();
    }
    std::string packed;
    if (tables)
        packed = compressText(tablesJson(*tables));
    Statement insert(m_db,
        "INSERT INTO jobs(queue_id, progid, noteno, caption, template, printer, pages, copies, started, ended, "
        "result, error_code, error_text, kept) VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14)");
    if (!insert.ok()) {
        tellWriteFailure(sqlite3_errmsg(m_db));
        return 0;
    }
    insert.bind(1, e.queueId);
    insert.bind(2, e.progid);
    insert.bind(3, e.noteno);
    insert.bind(4, e.caption);
    insert.bind(5, e.templateFile);
    insert.bind(6, e.printer);
    insert.bind(7, std::int64_t(e.pages));
    insert.bind(8, std::int64_t(e.copies));
    insert.bind(9, e.started);
    insert.bind(10, e.ended);
    insert.bind(11, std::string(print::historyResultName(e.result)));
    insert.bind(12, e.errorCode);
    insert.bind(13, e.errorText);
    insert.bind(14, std::int64_t(packed.empty() ? 0 : 1));
    // A printed document is acknowledged next: its row is committed first, in one commit with
    // its tables, and flushed in that commit where no syncer does it right after.
    const bool durable = e.result == HistoryResult::Printed && !m_syncer;
    if (durable)
        exec("PRAGMA synchronous=FULL");
    std::int64_t row = 0;
    std::string failure;
    if (!exec("BEGIN IMMEDIATE")) {
        failure = sqlite3_errmsg(m_db);
    } else if (insert.step() != SQLITE_DONE) {
        failure = insert.error();
    } else {
        row = sqlite3_last_insert_rowid(m_db);
        if (!packed.empty()) {
            Statement kept(m_db, "INSERT INTO job_tables(id, data) VALUES(?1, ?2)");
            if (kept.ok()) {
                kept.bind(1, row);
                kept.bindBlob(2, packed);
            }
            if (!kept.ok() || kept.step() != SQLITE_DONE)
                failure = sqlite3_errmsg(m_db);
        }
        if (failure.empty() && !exec("COMMIT"))
            failure = sqlite3_errmsg(m_db);
    }
    if (!failure.empty())
        exec("ROLLBACK");
    if (durable)
        exec("PRAGMA synchronous=NORMAL");
    if (!failure.empty()) {
        tellWriteFailure(failure);
        return 0;
    }
    m_writeFailureTold = false;
    if (m_syncer)
        m_syncer->request();
    return row;
}

void HistoryStore::acknowledged(std::int64_t row)
{
    Statement update(m_db, "UPDATE jobs SET result = ?1 WHERE id = ?2");
    if (!update.ok()) {
        tellWriteFailure(sqlite3_errmsg(m_db));
        return;
    }
    update.bind(1, std::string(print::historyResultName(HistoryResult::Acknowledged)));
    update.bind(2, row);
    if (update.step() != SQLITE_DONE)
        tellWriteFailure(update.error());
    // Left to the next checkpoint: after a power cut the row would only read "printed".
}

Result<std::vector<HistoryEntry>> HistoryStore::list(const HistoryFilter& filter) const
{
    std::vector<HistoryEntry> entries;
    Result<void> listed = each(filter, [&entries](const HistoryEntry& e) { entries.push_back(e); });
    if (!listed)
        return listed.error();
    return entries;
}

Result<void> HistoryStore::each(const HistoryFilter& filter, const std::function<void(const HistoryEntry&)>& visit) const
{
    std::string sql = std::string("SELECT ") + EntryColumns + " FROM jobs WHERE 1";
    if (!filter.noteno.empty())
        sql += " AND noteno = ?1";
    if (!filter.caption.empty())
        sql += " AND caption = ?2";
    if (!filter.since.empty())
        sql += " AND started >= ?3";
    if (!filter.until.empty())
        sql += " AND substr(started, 1, 10) <= ?4";
    if (filter.result)
        sql += " AND result = ?5";
    if (filter.beforeRow > 0)
        sql += " AND id < ?6";
    sql += " ORDER BY id DESC";
    if (filter.limit > 0)
        sql += " LIMIT ?7";
    Statement query(m_db, sql);
    if (!query.ok())
        return makeError(StationError::HistoryUnreadable, sqlite3_errmsg(m_db), m_file.string());
    query.bind(1, filter.noteno);
    query.bind(2, filter.caption);
    query.bind(3, filter.since);
    query.bind(4, filter.until);
    if (filter.result)
        query.bind(5, std::string(print::historyResultName(*filter.result)));
    query.bind(6, filter.beforeRow);
    query.bind(7, static_cast<std::int64_t>(filter.limit));
    int stepped = 0;
    while ((stepped = query.step()) == SQLITE_ROW)
        visit(readEntry(query));
    if (stepped != SQLITE_DONE)
        return makeError(StationError::HistoryUnreadable, query.error(), m_file.string());
    return {};
}

Result<std::optional<HistoryEntry>> HistoryStore::latestPrinted(const std::string& noteno) const
{
    Statement query(m_db,
        std::string("SELECT ") + EntryColumns + " FROM jobs WHERE noteno = ?1 AND kept = 1 ORDER BY id DESC LIMIT 1");
    if (!query.ok())
        return makeError(StationError::HistoryUnreadable, sqlite3_errmsg(m_db), m_file.string());
    query.bind(1, noteno);
    const int stepped = query.step();
    if (stepped == SQLITE_ROW)
        return std::optional<HistoryEntry>(readEntry(query));
    if (stepped != SQLITE_DONE)
        return makeError(StationError::HistoryUnreadable, query.error(), m_file.string());
    return std::optional<HistoryEntry>();
}

Result<void> HistoryStore::loadTables(std::int64_t row, ReportTables& tables) const
{
    Statement query(m_db, "SELECT data FROM job_tables WHERE id = ?1");
    if (!query.ok())
        return makeError(StationError::HistoryUnreadable, sqlite3_errmsg(m_db), m_file.string());
    query.bind(1, row);
    if (query.step() != SQLITE_ROW)
        return makeError(StationError::HistoryNoTables, "no tables kept for row " + std::to_string(row), m_file.string());
    const auto* bytes = static_cast<const char*>(sqlite3_column_blob(query.get(), 0));
    const std::string_view packed(bytes ? bytes : "", static_cast<std::size_t>(sqlite3_column_bytes(query.get(), 0)));
    const Result<std::string> text = uncompressText(packed);
    if (!text)
        return text.error();
    return engine::loadTablesJson(*text, tables);
}

Result<std::vector<std::string>> HistoryStore::captions() const
{
    Statement query(m_db, "SELECT DISTINCT caption FROM jobs WHERE caption <> '' ORDER BY caption");
    if (!query.ok())
        return makeError(StationError::HistoryUnreadable, sqlite3_errmsg(m_db), m_file.string());
    std::vector<std::string> out;
    while (query.step() == SQLITE_ROW)
        out.push_back(query.text(0));
    return out;
}

std::uint64_t HistoryStore::usedBytes() const
{
    const auto pragma = [&](const char* sql) -> std::int64_t {
        Statement s(m_db, sql);
        return s.ok() && s.step() == SQLITE_ROW ? s.integer(0) : 0;
    };
    const std::int64_t pages = pragma("PRAGMA page_count") - pragma("PRAGMA freelist_count");
    return pages > 0 ? std::uint64_t(pages) * std::uint64_t(pragma("PRAGMA page_size")) : 0;
}

void HistoryStore::prune()
{
    const DateTime at = m_clock.now();
    m_lastPrune = toSeconds(at);
    m_recordsSinceSizeCheck = 0;
    bool changed = false;
    // The rows `condition` (over jobs, with ?1) selects go, with their tables, in one commit.
    const auto drop = [&](const std::string& condition, const auto& bindFirst) {
        if (!exec("BEGIN IMMEDIATE"))
            return false;
        Statement tables(m_db, "DELETE FROM job_tables WHERE id IN (SELECT id FROM jobs WHERE " + condition + ")");
        Statement jobs(m_db, "DELETE FROM jobs WHERE " + condition);
        bool done = tables.ok() && jobs.ok();
        if (done) {
            bindFirst(tables);
            bindFirst(jobs);
            done = tables.step() == SQLITE_DONE && jobs.step() == SQLITE_DONE;
        }
        const bool dropped = done && sqlite3_changes(m_db) > 0;
        if (!done || !exec("COMMIT")) {
            exec("ROLLBACK");
            return false;
        }
        return dropped;
    };
    if (m_limits.days > 0) {
        const std::string cutoff = shiftDays(at, -m_limits.days);
        changed = drop("started < ?1", [&](Statement& s) { s.bind(1, cutoff); });
    }
    const std::uint64_t limit = std::uint64_t(m_limits.maxMb) << 20;
    // The oldest tenth at a time, until the rows fit.
    for (int round = 0; round < 64 && usedBytes() > limit; ++round) {
        std::int64_t below = 0;
        {
            Statement tenth(m_db, "SELECT coalesce((SELECT id FROM jobs ORDER BY id LIMIT 1 OFFSET (SELECT count(*) / 10 + 1 "
                                  "FROM jobs)), (SELECT max(id) + 1 FROM jobs))");
            if (!tenth.ok() || tenth.step() != SQLITE_ROW || sqlite3_column_type(tenth.get(), 0) == SQLITE_NULL)
                break;
            below = tenth.integer(0);
        }
        if (!drop("id < ?1", [&](Statement& s) { s.bind(1, below); }))
            break;
        changed = true;
    }
    if (changed) {
        exec("PRAGMA incremental_vacuum");
        if (m_syncer)
            m_syncer->request();
    }
}

} // namespace tarnvel::station
