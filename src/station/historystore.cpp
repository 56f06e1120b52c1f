/*
 * Keeps the history of print jobs in an SQLite database, and parks new rows in a JSON file beside
 * it while another program holds the database. record is the main path: it opens the database if
 * needed, writes what was parked, prunes, checks the disk's free space and commits the job with
 * its packed tables. A busy database sends the row to keep instead, and writePending later moves
 * the parked set over in one transaction. Callers pass the number record returned to acknowledged,
 * where its sign tells a parked row from a stored one.
 */
#include "station/historystore.h"

#include "engine/expressions/tablesjson.h"
#include "station/historysyncer.h"
#include "station/historytables.h"
#include "station/stationerror.h"

#include "core/api/envelope.h"
#include "core/common/coreerror.h"
#include "core/common/wholefile.h"

#include <nlohmann/json.hpp>
#include <sqlite3.h>

#include <cstdio>
#include <random>
#include <system_error>

namespace tarnvel::station {

namespace {

using print::HistoryEntry;
using print::HistoryResult;

// A busy database never holds a job up for longer than this.
constexpr int BusyTimeoutMs = 50;
// At the start another program's transaction is given this long to end.
constexpr int StartBusyTimeoutMs = 2000;
// What a service kept while the database was held: bounded, the oldest rows' tables going first.
constexpr std::size_t MaxPendingRows = 5000;
// Belongs with the file limit below: 16 MiB of packed tables grow to about 21.3 MiB as Base64,
// which leaves some 42 MiB of the 64 MiB for the rows' own text.
constexpr std::size_t MaxPendingTableBytes = 16u << 20;
constexpr std::uintmax_t MaxPendingFileBytes = 64u << 20;
// How long a database found held is left alone before a job looks at it again.
constexpr auto HeldPause = std::chrono::milliseconds(500);
// The WAL is cut back to this after a checkpoint, so that it gives its space back.
constexpr const char* WalLimit = "PRAGMA journal_size_limit=4194304";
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
CREATE TABLE IF NOT EXISTS pending_batches(
    batch TEXT PRIMARY KEY);
CREATE INDEX IF NOT EXISTS jobs_noteno ON jobs(noteno);
CREATE INDEX IF NOT EXISTS jobs_started ON jobs(started);
CREATE INDEX IF NOT EXISTS jobs_caption ON jobs(caption);
)sql";

// readEntry takes the columns by position, so this order and its indexes belong together: id is
// column 0, kept is column 14. A column put in the middle would shift the later fields without an
// error.
constexpr const char* EntryColumns = "id, queue_id, progid, noteno, caption, template, printer, pages, copies, "
                                     "started, ended, result, error_code, error_text, kept";

// One prepared statement, finalised with its scope.
class Statement {
public:
    // A failed prepare leaves the statement null, which ok() reports. Read the reason from the
    // connection at once, since the next SQLite call on it may replace the error.
    Statement(sqlite3* db, const std::string& sql)
        : m_db(db)
    {
        if (sqlite3_prepare_v2(db, sql.c_str(), -1, &m_stmt, nullptr) != SQLITE_OK)
            m_stmt = nullptr;
    }
    ~Statement() { sqlite3_finalize(m_stmt); }
    // A copy would finalise the same statement twice.
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    bool ok() const { return m_stmt != nullptr; }
    sqlite3_stmt* get() const { return m_stmt; }
    // Parameters count from 1, while the columns read by text and integer count from 0.
    void bind(int index, std::int64_t value) { sqlite3_bind_int64(m_stmt, index, value); }
    void bind(int index, const std::string& text)
    {
        // SQLITE_TRANSIENT makes SQLite take its own copy, so callers may pass temporaries, as
        // insert does with the result's name.
        sqlite3_bind_text(m_stmt, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
    }
    void bindBlob(int index, const std::string& bytes)
    {
        sqlite3_bind_blob(m_stmt, index, bytes.data(), static_cast<int>(bytes.size()), SQLITE_TRANSIENT);
    }
    int step() { return sqlite3_step(m_stmt); }
    std::string text(int column) const
    {
        // The text is fetched before its length, because sqlite3_column_bytes gives the size of
        // the form the column was last converted to. NULL reads as an empty string.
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
    // A result name this program does not know reads as Failed, so that the row can still be
    // listed.
    e.result = print::historyResultFromName(s.text(11)).value_or(HistoryResult::Failed);
    e.errorCode = s.text(12);
    e.errorText = s.text(13);
    e.hasTables = s.integer(14) != 0;
    return e;
}

// Counts the clock's fields as they stand, with no time zone. That is enough here: the values are
// only compared with each other or turned back into a stamp by stampOf.
std::chrono::sys_seconds toSeconds(const DateTime& t)
{
    using namespace std::chrono;
    const sys_days day { year { t.year } / month { static_cast<unsigned>(t.month) } / static_cast<unsigned>(t.day) };
    return day + hours { t.hour } + minutes { t.minute } + seconds { t.second };
}

// The zero-padded order from year to second makes text order equal to time order. prune relies on
// this when it compares started with its cutoff inside SQL.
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

// Fourteen digits with no colon or space, so that it can be part of a file name on Windows too.
std::string compactStamp(const DateTime& t)
{
    char text[32];
    std::snprintf(text, sizeof text, "%04d%02d%02d%02d%02d%02d", t.year, t.month, t.day, t.hour, t.minute, t.second);
    return text;
}

// Moves a damaged database aside under one name, with the WAL and the rollback journal that
// belong to it (left beside a new file, their pages would be taken into it); the -shm is only
// SQLite's index of the WAL, rebuilt by the next connection, and stays. False when the main file
// stays where it is.
bool moveAside(const std::filesystem::path& file, const std::filesystem::path& aside)
{
    std::error_code ec;
    std::filesystem::rename(file, aside, ec);
    // A rename that failed because the file is already gone counts as success: the name is free,
    // and that is what the caller needs.
    if (ec && std::filesystem::exists(file))
        return false;
    // SQLite finds these files by the database's name, so the suffix goes after the new name:
    // "X.db-wal" becomes "X.db.damaged-<stamp>-wal", and the moved set still belongs together.
    for (const char* suffix : { "-wal", "-journal" }) {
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

// What an SQLite result code says about the file: another program holds it, the disk is full
// (SQLite reports a full disk on the WAL's index as a disk I/O error), or something else.
StationError troubleOf(int rc)
{
    // The low byte of an extended result code is the primary one: SQLITE_BUSY_SNAPSHOT is 517, and
    // 517 & 0xff is 5, SQLITE_BUSY.
    switch (rc & 0xff) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return StationError::HistoryBusy;
    case SQLITE_FULL:
    case SQLITE_IOERR:
        return StationError::HistoryDiskFull;
    case SQLITE_NOTADB:
    case SQLITE_CORRUPT:
        return StationError::HistoryDamaged;
    default:
        return StationError::HistoryUnusable;
    }
}

// A token that names one set of pending rows.
std::string newBatch(const DateTime& now)
{
    // The time alone could repeat after the clock is set back, so 64 random bits follow it.
    // writePending recognises a set by this token.
    std::random_device random;
    char text[64];
    std::snprintf(text, sizeof text, "%04d%02d%02d%02d%02d%02d-%08x%08x", now.year, now.month, now.day, now.hour,
        now.minute, now.second, random(), random());
    return text;
}

// The keys must match those in entryFrom. The row number is left out because the database assigns
// it, and savePending adds the tables under a key of their own.
nlohmann::json entryJson(const HistoryEntry& e)
{
    return nlohmann::json { { "queue_id", e.queueId }, { "progid", e.progid }, { "noteno", e.noteno },
        { "caption", e.caption }, { "template", e.templateFile }, { "printer", e.printer }, { "pages", e.pages },
        { "copies", e.copies }, { "started", e.started }, { "ended", e.ended },
        { "result", std::string(print::historyResultName(e.result)) }, { "error_code", e.errorCode },
        { "error_text", e.errorText } };
}

// A missing key takes the field's default, and an unknown result becomes Failed. hasTables is not
// restored, as insert derives the kept column from the packed bytes.
HistoryEntry entryFrom(const nlohmann::json& j)
{
    HistoryEntry e;
    e.queueId = j.value("queue_id", std::int64_t(0));
    e.progid = j.value("progid", std::int64_t(0));
    e.noteno = j.value("noteno", std::string());
    e.caption = j.value("caption", std::string());
    e.templateFile = j.value("template", std::string());
    e.printer = j.value("printer", std::string());
    e.pages = j.value("pages", 0);
    e.copies = j.value("copies", 0);
    e.started = j.value("started", std::string());
    e.ended = j.value("ended", std::string());
    e.result = print::historyResultFromName(j.value("result", std::string())).value_or(HistoryResult::Failed);
    e.errorCode = j.value("error_code", std::string());
    e.errorText = j.value("error_text", std::string());
    return e;
}

// The path of `file` in an SQLite URI: from the root ("/C:/..." on Windows), the characters
// that would end it escaped.
std::string uriPath(const std::filesystem::path& file)
{
    // For example "C:/a#1/100%.db" becomes "/C:/a%231/100%25.db". The percent sign is escaped as
    // well, or SQLite would decode it together with the two characters after it.
    const std::string plain = std::filesystem::absolute(file).generic_string();
    std::string out = plain.starts_with('/') ? std::string() : std::string("/");
    for (const char c : plain) {
        if (c == '%' || c == '?' || c == '#') {
            char escaped[4];
            std::snprintf(escaped, sizeof escaped, "%%%02X", static_cast<unsigned char>(c));
            out += escaped;
        } else {
            out += c;
        }
    }
    return out;
}

} // namespace

// Goes through real calendar days, so months and leap years come out right: one day before the
// first of March in a leap year is the 29th of February, at the same time of day.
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
    // The parked rows are in their file as well, so if this try fails the next openForService can
    // load them again.
    if (m_keepsPending && m_db)
        (void)writePending(); // a last try for what was kept
    m_syncer.reset(); // its last checkpoint first; the last connection then takes the WAL away
    sqlite3_close_v2(m_db);
}

// With create false a missing file is an error. With check true the whole file is verified before
// use, which takes longer the larger it is. On success the caller owns the connection; on failure
// it is closed here. SQLITE_OPEN_NOMUTEX means that two threads must not use the connection at the
// same time.
Result<sqlite3*> HistoryStore::openFile(const std::filesystem::path& file, bool create, bool check, int busyMs)
{
    sqlite3* db = nullptr;
    const int flags = SQLITE_OPEN_READWRITE | (create ? SQLITE_OPEN_CREATE : 0) | SQLITE_OPEN_NOMUTEX;
    const int opened = sqlite3_open_v2(file.string().c_str(), &db, flags, nullptr);
    // Only what quick_check confirms is damage: a file SQLite cannot read as a database at all
    // (quick_check cannot start), or one whose check finds faults.
    const auto confirmedDamage = [&]() -> std::optional<std::string> {
        // Runs the check afresh instead of relying on the error that led here. An empty answer
        // means damage was not shown, and fail then reports HistoryUnusable, which openForService
        // does not answer by moving the file aside.
        Statement checked(db, "PRAGMA quick_check");
        if (!checked.ok())
            return troubleOf(sqlite3_errcode(db)) == StationError::HistoryDamaged ? std::optional(checked.error()) : std::nullopt;
        const int stepped = checked.step();
        if (stepped == SQLITE_ROW)
            return checked.text(0) == "ok" ? std::nullopt : std::optional("damaged: " + checked.text(0));
        return troubleOf(stepped) == StationError::HistoryDamaged ? std::optional(checked.error()) : std::nullopt;
    };
    const auto fail = [&](int rc, std::string message) -> Result<sqlite3*> {
        StationError trouble = troubleOf(rc);
        if (trouble == StationError::HistoryDamaged) {
            if (const auto damage = confirmedDamage())
                message = *damage;
            else
                trouble = StationError::HistoryUnusable;
        }
        // Some callers still hold a Statement at this point. sqlite3_close_v2 allows that and
        // frees the connection once the last statement is finalised, where sqlite3_close would
        // refuse. The message was copied before, as its text belongs to the connection.
        sqlite3_close_v2(db);
        return makeError(trouble, std::move(message), file.string());
    };
    if (opened != SQLITE_OK)
        return fail(opened, db ? sqlite3_errmsg(db) : "cannot open");
    // From here on result codes may carry details in their upper bits; troubleOf masks them off.
    sqlite3_extended_result_codes(db, 1);
    sqlite3_busy_timeout(db, busyMs);
    const auto run = [&](const char* sql) { return sqlite3_exec(db, sql, nullptr, nullptr, nullptr); };
    // Reading the header is the first access: a held file, a full disk or a file that is no
    // database shows here.
    std::int64_t pages = 0;
    {
        Statement count(db, "PRAGMA page_count");
        if (!count.ok())
            return fail(sqlite3_errcode(db), count.error());
        const int stepped = count.step();
        if (stepped != SQLITE_ROW)
            return fail(stepped, count.error());
        pages = count.integer(0);
    }
    // A new file gives freed pages back to the system when the history is pruned. Set on an
    // existing file it would need the write lock, which another program may hold.
    if (pages == 0) {
        // SQLite can turn this on simply only while the file has no tables, so it has to run
        // before Schema does.
        if (const int rc = run("PRAGMA auto_vacuum=INCREMENTAL"); rc != SQLITE_OK)
            return fail(rc, sqlite3_errmsg(db));
    }
    {
        Statement mode(db, "PRAGMA journal_mode=WAL");
        if (!mode.ok())
            return fail(sqlite3_errcode(db), mode.error());
        const int stepped = mode.step();
        if (stepped != SQLITE_ROW)
            return fail(stepped, mode.error());
        if (mode.text(0) != "wal")
            return fail(SQLITE_BUSY, "cannot switch to WAL");
    }
    // Comes before Schema, so that no table is created in a file that turns out to be damaged.
    if (check) {
        Statement checked(db, "PRAGMA quick_check");
        if (!checked.ok())
            return fail(sqlite3_errcode(db), checked.error());
        const int stepped = checked.step();
        if (stepped != SQLITE_ROW)
            return fail(stepped, checked.error());
        if (checked.text(0) != "ok")
            return fail(SQLITE_CORRUPT, "damaged: " + checked.text(0));
    }
    // In WAL mode NORMAL flushes at checkpoints and not at each commit. A commit can therefore be
    // lost in a power cut until the syncer has run, and record switches to FULL when there is no
    // syncer.
    if (const int rc = run("PRAGMA synchronous=NORMAL"); rc != SQLITE_OK)
        return fail(rc, sqlite3_errmsg(db));
    (void)run(WalLimit);
    // IF NOT EXISTS makes this harmless on a file that already has the tables.
    if (const int rc = run(Schema); rc != SQLITE_OK)
        return fail(rc, sqlite3_errmsg(db));
    return db;
}

// Returns null when the history is switched off (days of 0 or less) or cannot be used, so the
// caller must be ready to print without one. A busy database or a full disk still gives a store:
// it has no connection yet, parks its rows and opens the file later through ensureOpen.
std::unique_ptr<HistoryStore> HistoryStore::openForService(
    const std::filesystem::path& folder, const HistoryLimits& limits, const Clock& clock, LogSink& log)
{
    if (limits.days <= 0)
        return nullptr;
    const std::filesystem::path file = pathIn(folder);
    Result<sqlite3*> db = openFile(file, true, true, StartBusyTimeoutMs);
    // Only confirmed damage starts a new file. If the old one cannot be moved there is no history
    // at all, as a second open would meet the same damage.
    if (!db && db.error().code == StationError::HistoryDamaged) {
        std::filesystem::path aside = file;
        aside += ".damaged-" + compactStamp(clock.now());
        if (!moveAside(file, aside)) {
            log.myShowAndSCROLL("打印历史无法使用: " + db.error().text());
            return nullptr;
        }
        log.myShowAndSCROLL("打印历史已损坏 (" + db.error().message + ")，已移至 " + aside.filename().string()
            + "，重新开始记录");
        db = openFile(file, true, true, StartBusyTimeoutMs);
    }
    // Stays null for a busy database or a full disk; the store is built around it all the same.
    sqlite3* opened = nullptr;
    if (db) {
        opened = *db;
    } else if (db.error().code == StationError::HistoryBusy) {
        log.myShowAndSCROLL("打印历史正被其他程序占用，打印照常进行，记录稍后写入");
    } else if (db.error().code == StationError::HistoryDiskFull) {
        log.myShowAndSCROLL("打印历史暂时无法写入: 磁盘空间不足 (" + db.error().message + ")，打印照常进行");
    } else {
        log.myShowAndSCROLL("打印历史无法使用: " + db.error().text());
        return nullptr;
    }
    std::unique_ptr<HistoryStore> store(new HistoryStore(opened, file, limits, clock, log));
    store->m_keepsPending = true;
    store->m_pendingFile = folder / "telvarix.history.pending";
    // Loaded before attach, which writes the parked rows at once when the database is open.
    store->loadPending();
    if (store->m_db)
        store->attach();
    return store;
}

// The steps that follow each successful open by the service. m_db must be set already, since
// writePending asks ensureOpen, which would otherwise open the file again and come back here.
void HistoryStore::attach()
{
    // Waited for longer at the start only: a held database never holds a job up for long.
    sqlite3_busy_timeout(m_db, BusyTimeoutMs);
    // Checkpoints are the syncer's: one made by a commit would make that job wait for the disk.
    m_syncer = HistorySyncer::open(m_file);
    // Without a syncer SQLite's automatic checkpoints stay on, or the WAL would have nothing to
    // cut it back.
    if (m_syncer)
        exec("PRAGMA wal_autocheckpoint=0");
    (void)writePending();
    prune();
}

bool HistoryStore::ensureOpen()
{
    if (m_db)
        return true;
    // A store from openExisting does not open a file again; it has the connection it was built
    // with.
    if (!m_keepsPending)
        return false;
    // Waits just 50 ms for a held file, unlike the two seconds at the start, because a print job
    // may be waiting behind this call.
    Result<sqlite3*> db = openFile(m_file, true, true, BusyTimeoutMs);
    if (!db) {
        m_lastWriteFailure = db.error().message;
        return false;
    }
    m_db = *db;
    attach();
    return true;
}

// For reading a history that must already exist: a missing file is an error and is not created,
// and the slow check is skipped. The default limits are passed on, and parking of rows is not
// switched on here.
Result<std::unique_ptr<HistoryStore>> HistoryStore::openExisting(
    const std::filesystem::path& folder, const Clock& clock, LogSink& log)
{
    const std::filesystem::path file = pathIn(folder);
    std::error_code ec;
    if (!std::filesystem::is_regular_file(file, ec))
        return makeError(StationError::HistoryMissing, "no print history", file.string());
    Result<sqlite3*> db = openFile(file, false, false, BusyTimeoutMs);
    if (!db && db.error().code == StationError::HistoryDiskFull) {
        // No room for the WAL's index: the database file alone, read only.
        sqlite3* alone = nullptr;
        const std::string uri = "file:" + uriPath(file) + "?immutable=1";
        if (sqlite3_open_v2(uri.c_str(), &alone, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX, nullptr)
            == SQLITE_OK) {
            std::unique_ptr<HistoryStore> store(new HistoryStore(alone, file, HistoryLimits {}, clock, log));
            // Makes record refuse at once, as this connection is read-only.
            store->m_readOnFullDisk = true;
            return store;
        }
        // SQLite usually hands out a connection even when the open failed, and it has to be
        // closed; null is accepted.
        sqlite3_close_v2(alone);
    }
    if (!db)
        return db.error();
    return std::unique_ptr<HistoryStore>(new HistoryStore(*db, file, HistoryLimits {}, clock, log));
}

bool HistoryStore::exec(const char* sql) const
{
    return sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

// Stores the latest reason on each call but tells the operator once for a run of failures. record
// clears m_writeFailureTold after a successful write, so a new run is told again.
void HistoryStore::tellWriteFailure(const std::string& what)
{
    m_lastWriteFailure = what;
    if (m_writeFailureTold || !m_tellsWriteFailures)
        return;
    m_writeFailureTold = true;
    m_log.myShowAndSCROLL("打印历史无法写入: " + what);
}

std::string HistoryStore::now() const { return m_clock.now().toString(); }

// Works inside the transaction its caller has begun and leaves commit and rollback to it. Returns
// the new row's id with SQLITE_OK in rc, or 0 with the failing code there. The job's row may
// already be in place when the tables fail, so the caller must roll back on any error.
std::int64_t HistoryStore::insert(const HistoryEntry& e, const std::string& packed, int* rc)
{
    *rc = SQLITE_OK;
    Statement insert(m_db,
        "INSERT INTO jobs(queue_id, progid, noteno, caption, template, printer, pages, copies, started, ended, "
        "result, error_code, error_text, kept) VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14)");
    if (!insert.ok()) {
        *rc = sqlite3_errcode(m_db);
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
    // Tells listings that tables exist without reading job_tables. A row whose tables were dropped
    // while it was parked gets 0 here.
    insert.bind(14, std::int64_t(packed.empty() ? 0 : 1));
    if (const int stepped = insert.step(); stepped != SQLITE_DONE) {
        *rc = stepped;
        return 0;
    }
    // Read before the second insert, which would set it anew. The tables use the same id as their
    // job.
    const std::int64_t row = sqlite3_last_insert_rowid(m_db);
    if (!packed.empty()) {
        Statement kept(m_db, "INSERT INTO job_tables(id, data) VALUES(?1, ?2)");
        if (!kept.ok()) {
            *rc = sqlite3_errcode(m_db);
            return 0;
        }
        kept.bind(1, row);
        kept.bindBlob(2, packed);
        if (const int stepped = kept.step(); stepped != SQLITE_DONE) {
            *rc = stepped;
            return 0;
        }
    }
    return row;
}

// Returns a positive row id when the job is stored, a negative serial when it is parked for later,
// and 0 when it is not recorded. The caller hands this number to acknowledged. Failures are told
// through the log and do not stop the job.
std::int64_t HistoryStore::record(const HistoryEntry& e, const ReportTables* tables)
{
    if (m_readOnFullDisk) {
        tellWriteFailure("磁盘空间不足");
        return 0;
    }
    std::string packed;
    if (tables)
        packed = compressText(tablesJson(*tables));
    // Rows go in the order of their jobs: while rows are kept, the new one joins them. A
    // database found held is looked at again only after a pause, so that the jobs meanwhile do
    // not each wait for it.
    const auto held = [&] {
        m_retryAt = std::chrono::steady_clock::now() + HeldPause;
        return keep(e, std::move(packed), m_lastWriteFailure.empty() ? "busy" : m_lastWriteFailure);
    };
    // Within the 500 ms pause the row is parked without touching the database. Ten jobs in that
    // time cost one wait of up to the busy timeout, not ten.
    if (m_keepsPending && !m_pending.rows.empty() && std::chrono::steady_clock::now() < m_retryAt)
        return keep(e, std::move(packed), m_lastWriteFailure);
    // Older parked rows must be in before the new one: ids are given in the order of insertion,
    // and listings sort by id.
    if (!ensureOpen() || !writePending())
        return held();
    // Pruned on the first record and then once a day. In between the size is looked at on every
    // hundredth record, because a busy day could pass the limit before the next daily prune.
    if (!m_lastPrune || toSeconds(m_clock.now()) - *m_lastPrune >= std::chrono::days { 1 }) {
        prune();
    } else if (++m_recordsSinceSizeCheck >= SizeCheckEvery) {
        m_recordsSinceSizeCheck = 0;
        if (usedBytes() > std::uint64_t(m_limits.maxMb) << 20)
            prune();
    }
    // The free space the disk must keep: the oldest rows give theirs back first.
    if (!roomFor(packed.size())) {
        // Each round drops a tenth of the rows and returns their pages to the disk, until the row
        // fits or there is nothing left to drop.
        while (!roomFor(packed.size()) && dropOldestTenth())
            giveSpaceBack();
        if (!roomFor(packed.size())) {
            tellWriteFailure("磁盘空间不足 (须留 " + std::to_string(m_limits.keepFreeMb) + " MB 给打印记录)，未记录");
            return 0;
        }
    }
    // A printed document is acknowledged next: its row is committed first, in one commit with
    // its tables, and flushed in that commit where no syncer does it right after.
    const bool durable = e.result == HistoryResult::Printed && !m_syncer;
    // SQLite does not change this setting inside a transaction, so it is raised before BEGIN and
    // put back after COMMIT or ROLLBACK.
    if (durable)
        exec("PRAGMA synchronous=FULL");
    std::int64_t row = 0;
    int rc = SQLITE_OK;
    // IMMEDIATE takes the write lock at the start, so a database held by another program shows
    // here and not halfway through the inserts.
    if (!exec("BEGIN IMMEDIATE")) {
        rc = sqlite3_extended_errcode(m_db);
    } else {
        row = insert(e, packed, &rc);
        if (row != 0 && !exec("COMMIT"))
            rc = sqlite3_extended_errcode(m_db);
    }
    // Copied before ROLLBACK, which replaces the connection's error text.
    const std::string failure = rc == SQLITE_OK ? std::string() : std::string(sqlite3_errmsg(m_db));
    if (rc != SQLITE_OK)
        exec("ROLLBACK");
    if (durable)
        exec("PRAGMA synchronous=NORMAL");
    if (rc != SQLITE_OK) {
        switch (troubleOf(rc)) {
        case StationError::HistoryBusy:
            // insert only read the packed tables, so they are still whole and can be parked with
            // the row.
            if (m_keepsPending) {
                m_lastWriteFailure = failure;
                return held();
            }
            tellWriteFailure("正被其他程序占用 (" + failure + ")");
            return 0;
        case StationError::HistoryDiskFull:
            tellWriteFailure("磁盘空间不足 (" + failure + ")");
            return 0;
        default:
            break;
        }
        tellWriteFailure(failure);
        return 0;
    }
    // Ends the run of failures: the next one is told to the operator again.
    m_writeFailureTold = false;
    m_lastWriteFailure.clear();
    if (m_syncer)
        m_syncer->request();
    return row;
}

// Parks a row in memory and in the pending file, and returns its serial negated. A store that does
// not park reports the failure instead and returns 0.
std::int64_t HistoryStore::keep(const HistoryEntry& e, std::string packed, const std::string& why)
{
    if (!m_keepsPending) {
        tellWriteFailure(why);
        return 0;
    }
    // A token is made only for an empty set. Rows and acknowledgements that come later join the
    // set under the same token, and writePending stores them together.
    if (m_pending.rows.empty() && m_pending.acknowledged.empty())
        m_pending.batch = newBatch(m_clock.now());
    // At 5000 rows the oldest is lost for good to make room for the new one.
    if (m_pending.rows.size() >= MaxPendingRows)
        m_pending.rows.erase(m_pending.rows.begin());
    m_pending.rows.push_back(PendingRow { ++m_nextSerial, e, std::move(packed) });
    // Tables beyond the bound go, the oldest first; their rows stay.
    std::size_t tableBytes = 0;
    for (const PendingRow& r : m_pending.rows)
        tableBytes += r.packed.size();
    // Three rows with 6 MiB each make 18 MiB: the first loses its tables, 12 MiB remain, and the
    // loop stops.
    for (PendingRow& r : m_pending.rows) {
        if (tableBytes <= MaxPendingTableBytes)
            break;
        tableBytes -= r.packed.size();
        r.packed.clear();
    }
    savePending();
    m_lastWriteFailure = why;
    // Negative, so that it cannot be mistaken for a database id; acknowledged turns the sign back
    // to find the row.
    return -m_pending.rows.back().serial;
}

// Writes the whole set anew each time, so the file matches what is in memory after each successful
// save. An empty set is stored as no file at all.
void HistoryStore::savePending()
{
    if (m_pending.rows.empty() && m_pending.acknowledged.empty()) {
        std::error_code ec;
        std::filesystem::remove(m_pendingFile, ec);
        return;
    }
    nlohmann::json rows = nlohmann::json::array();
    for (const PendingRow& r : m_pending.rows) {
        nlohmann::json row = entryJson(r.entry);
        // Written for completeness of the row only: loadPending gives out new serials and does not
        // read this one.
        row["serial"] = r.serial;
        if (!r.packed.empty())
            row["tables"] = api::base64Encode(r.packed);
        rows.push_back(std::move(row));
    }
    const nlohmann::json file { { "batch", m_pending.batch }, { "rows", std::move(rows) },
        { "acknowledged", m_pending.acknowledged } };
    // Kept in memory all the same; written with the next row when the disk has room again.
    if (const Result<void> saved = replaceFileDurably(m_pendingFile, file.dump()); !saved)
        tellWriteFailure(saved.error().code == CoreError::DiskFull ? "磁盘空间不足 (" + saved.error().where + ")"
                                                                   : saved.error().text());
}

// Takes up what an earlier run could not write. A file that is unreadable, over the limit or
// without a batch token is logged and removed, and the store starts with an empty set.
void HistoryStore::loadPending()
{
    std::error_code ec;
    if (!std::filesystem::exists(m_pendingFile, ec))
        return;
    const Result<std::string> text = readWholeFile(m_pendingFile, MaxPendingFileBytes);
    nlohmann::json file;
    // With exceptions off, broken JSON gives a discarded value, which fails the is_object test
    // below.
    if (text)
        file = nlohmann::json::parse(*text, nullptr, false);
    if (!text || !file.is_object() || !file.contains("batch") || !file["batch"].is_string()) {
        m_log.myShowAndSCROLL("打印历史待写记录无法读取，已忽略: " + m_pendingFile.filename().string());
        std::filesystem::remove(m_pendingFile, ec);
        return;
    }
    m_pending.batch = file["batch"].get<std::string>();
    if (const auto rows = file.find("rows"); rows != file.end() && rows->is_array()) {
        for (const nlohmann::json& row : *rows) {
            if (!row.is_object())
                continue;
            PendingRow kept { ++m_nextSerial, entryFrom(row), {} };
            if (row.contains("tables") && row["tables"].is_string()) {
                // Tables that do not decode are left out; the row itself is still kept and will be
                // stored without them.
                if (Result<std::string> packed = api::base64Decode(row["tables"].get<std::string>()))
                    kept.packed = std::move(*packed);
            }
            m_pending.rows.push_back(std::move(kept));
        }
    }
    if (const auto acks = file.find("acknowledged"); acks != file.end() && acks->is_array()) {
        for (const nlohmann::json& row : *acks)
            if (row.is_number_integer())
                m_pending.acknowledged.push_back(row.get<std::int64_t>());
    }
}

// Moves the parked rows and acknowledgements into the database in one transaction and returns true
// when nothing is left to write. On false the set stays as it was, in memory and in its file, and
// m_lastWriteFailure says why.
bool HistoryStore::writePending()
{
    if (m_pending.rows.empty() && m_pending.acknowledged.empty())
        return true;
    if (!ensureOpen())
        return false;
    if (!exec("BEGIN IMMEDIATE")) {
        m_lastWriteFailure = sqlite3_errmsg(m_db);
        return false;
    }
    int rc = SQLITE_OK;
    // A set already written (the program ended before it removed the file) is not written again.
    bool written = false;
    {
        Statement seen(m_db, "SELECT 1 FROM pending_batches WHERE batch = ?1");
        if (!seen.ok()) {
            rc = sqlite3_errcode(m_db);
        } else {
            seen.bind(1, m_pending.batch);
            const int stepped = seen.step();
            written = stepped == SQLITE_ROW;
            if (stepped != SQLITE_ROW && stepped != SQLITE_DONE)
                rc = stepped;
        }
    }
    // The loops stop at the first failing code and leave it in rc, so one test after them covers
    // the whole transaction.
    for (std::size_t i = 0; rc == SQLITE_OK && !written && i < m_pending.rows.size(); ++i)
        (void)insert(m_pending.rows[i].entry, m_pending.rows[i].packed, &rc);
    for (std::size_t i = 0; rc == SQLITE_OK && !written && i < m_pending.acknowledged.size(); ++i) {
        Statement update(m_db, "UPDATE jobs SET result = ?1 WHERE id = ?2");
        update.bind(1, std::string(print::historyResultName(HistoryResult::Acknowledged)));
        update.bind(2, m_pending.acknowledged[i]);
        if (const int stepped = update.step(); stepped != SQLITE_DONE)
            rc = stepped;
    }
    if (rc == SQLITE_OK && !written) {
        // Committed together with the rows. If the program ends between the commit and the removal
        // of the file, the next start finds the token, skips the inserts and just removes the
        // file.
        Statement mark(m_db, "INSERT INTO pending_batches(batch) VALUES(?1)");
        mark.bind(1, m_pending.batch);
        if (const int stepped = mark.step(); stepped != SQLITE_DONE)
            rc = stepped;
    }
    if (rc == SQLITE_OK && !exec("COMMIT"))
        rc = sqlite3_extended_errcode(m_db);
    if (rc != SQLITE_OK) {
        m_lastWriteFailure = sqlite3_errmsg(m_db);
        exec("ROLLBACK");
        return false;
    }
    // Emptied only after the commit; cleared sooner, a failed commit would lose the rows.
    m_pending = Pending {};
    savePending(); // removes the file
    if (m_syncer)
        m_syncer->request();
    return true;
}

// With keepFreeMb at 100 and 1,000,000 packed bytes the need is 104,857,600 + 3,000,000 + 262,144
// = 108,119,744 bytes. The factor of three and the 256 KiB leave room for the copy in the WAL and
// for page overhead.
bool HistoryStore::roomFor(std::uint64_t bytes) const
{
    std::error_code ec;
    const std::filesystem::space_info disk = std::filesystem::space(m_file.parent_path(), ec);
    // Free space that cannot be read does not stop the recording; a full disk then shows as an
    // error of the write.
    if (ec)
        return true;
    // The row's pages go into the WAL first and are copied into the file later.
    const std::uint64_t need = (std::uint64_t(m_limits.keepFreeMb) << 20) + 3 * bytes + (256u << 10);
    return disk.available >= need;
}

// Deleted rows leave free pages inside the file. The vacuum hands them back, and the truncating
// checkpoint then carries this out on the disk. Works only where auto_vacuum was set when the file
// was new.
void HistoryStore::giveSpaceBack()
{
    exec("PRAGMA incremental_vacuum");
    // The file shrinks at a checkpoint, the WAL when it is cut back after it.
    (void)sqlite3_wal_checkpoint_v2(m_db, nullptr, SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr);
}

void HistoryStore::acknowledged(std::int64_t row)
{
    // A negative number is a serial from keep. Changing the parked entry is enough, as
    // writePending inserts it with the new result.
    if (row < 0) {
        // Still kept: its entry says so when it is written.
        for (PendingRow& kept : m_pending.rows) {
            if (kept.serial == -row) {
                kept.entry.result = HistoryResult::Acknowledged;
                savePending();
            }
        }
        return;
    }
    if (!m_db)
        return;
    // The 0 of a job that was not recorded matches no row here, since SQLite starts these ids at
    // 1.
    Statement update(m_db, "UPDATE jobs SET result = ?1 WHERE id = ?2");
    if (!update.ok()) {
        tellWriteFailure(sqlite3_errmsg(m_db));
        return;
    }
    update.bind(1, std::string(print::historyResultName(HistoryResult::Acknowledged)));
    update.bind(2, row);
    if (const int stepped = update.step(); stepped != SQLITE_DONE) {
        // The row is stored but cannot be changed now, so its id joins the parked set. A set may
        // therefore hold acknowledgements without any rows, and that is why emptiness is tested on
        // both lists.
        if (m_keepsPending && troubleOf(stepped) == StationError::HistoryBusy) {
            if (m_pending.rows.empty() && m_pending.acknowledged.empty())
                m_pending.batch = newBatch(m_clock.now());
            m_pending.acknowledged.push_back(row);
            savePending();
            return;
        }
        tellWriteFailure(update.error());
    }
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

// Calls visit for one row after another, newest first, without collecting them. When reading fails
// midway, visit has already seen the rows before the error, so the result must be checked before
// they are taken as complete.
Result<void> HistoryStore::each(const HistoryFilter& filter, const std::function<void(const HistoryEntry&)>& visit) const
{
    if (!m_db)
        return makeError(StationError::HistoryBusy, "the print history is not open: another program holds it, or its disk is full", m_file.string());
    // The numbered parameters keep their places whichever conditions are added. Values go in
    // through bind and not into the SQL text.
    std::string sql = std::string("SELECT ") + EntryColumns + " FROM jobs WHERE 1";
    if (!filter.noteno.empty())
        sql += " AND noteno = ?1";
    if (!filter.caption.empty())
        sql += " AND caption = ?2";
    // Compared as whole text: a bare date sorts before the stamps of that day, so the day itself
    // is included.
    if (!filter.since.empty())
        sql += " AND started >= ?3";
    // Only the date part is compared. Against the full stamp a bare date would leave out the last
    // day, whose stamps sort after it.
    if (!filter.until.empty())
        sql += " AND substr(started, 1, 10) <= ?4";
    if (filter.result)
        sql += " AND result = ?5";
    // For paging: pass the id of the last row seen to get the older ones.
    if (filter.beforeRow > 0)
        sql += " AND id < ?6";
    sql += " ORDER BY id DESC";
    if (filter.limit > 0)
        sql += " LIMIT ?7";
    Statement query(m_db, sql);
    if (!query.ok())
        return makeError(StationError::HistoryUnreadable, sqlite3_errmsg(m_db), m_file.string());
    // Bound without asking whether the condition is there. An unused number is ignored or refused
    // by SQLite, and neither touches the query.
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

// Chooses by kept tables and not by the result column, so the row it finds is one whose tables
// were stored. No match is an empty optional, not an error.
Result<std::optional<HistoryEntry>> HistoryStore::latestPrinted(const std::string& noteno) const
{
    if (!m_db)
        return makeError(StationError::HistoryBusy, "the print history is not open: another program holds it, or its disk is full", m_file.string());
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
    if (!m_db)
        return makeError(StationError::HistoryBusy, "the print history is not open: another program holds it, or its disk is full", m_file.string());
    Statement query(m_db, "SELECT data FROM job_tables WHERE id = ?1");
    if (!query.ok())
        return makeError(StationError::HistoryUnreadable, sqlite3_errmsg(m_db), m_file.string());
    query.bind(1, row);
    if (query.step() != SQLITE_ROW)
        return makeError(StationError::HistoryNoTables, "no tables kept for row " + std::to_string(row), m_file.string());
    // The bytes belong to the statement, so query must live and must not step again until
    // uncompressText has read them. An empty blob comes back as null and is read as an empty view.
    const auto* bytes = static_cast<const char*>(sqlite3_column_blob(query.get(), 0));
    const std::string_view packed(bytes ? bytes : "", static_cast<std::size_t>(sqlite3_column_bytes(query.get(), 0)));
    const Result<std::string> text = uncompressText(packed);
    if (!text)
        return text.error();
    return engine::loadTablesJson(*text, tables);
}

Result<std::vector<std::string>> HistoryStore::captions() const
{
    if (!m_db)
        return makeError(StationError::HistoryBusy, "the print history is not open: another program holds it, or its disk is full", m_file.string());
    Statement query(m_db, "SELECT DISTINCT caption FROM jobs WHERE caption <> '' ORDER BY caption");
    if (!query.ok())
        return makeError(StationError::HistoryUnreadable, sqlite3_errmsg(m_db), m_file.string());
    std::vector<std::string> out;
    while (query.step() == SQLITE_ROW)
        out.push_back(query.text(0));
    return out;
}

// Counts pages in use and not the size of the file: 1000 pages with 200 free at 4096 bytes give
// 3,276,800. Deleting rows thus lowers the number at once, before the file shrinks, and the loop
// in prune depends on that.
std::uint64_t HistoryStore::usedBytes() const
{
    if (!m_db)
        return 0;
    const auto pragma = [&](const char* sql) -> std::int64_t {
        Statement s(m_db, sql);
        return s.ok() && s.step() == SQLITE_ROW ? s.integer(0) : 0;
    };
    const std::int64_t pages = pragma("PRAGMA page_count") - pragma("PRAGMA freelist_count");
    return pages > 0 ? std::uint64_t(pages) * std::uint64_t(pragma("PRAGMA page_size")) : 0;
}

// Removes the oldest jobs with their tables. False means that nothing was removed or the deletion
// failed, and the loops that call it stop on that.
bool HistoryStore::dropOldestTenth()
{
    std::int64_t below = 0;
    {
        // Finds the first id to keep. With 25 jobs the offset is 25 / 10 + 1 = 3, so the fourth id
        // is the bound and three jobs go. With a single job no such row exists, max(id) + 1 is
        // taken and that job goes. An empty table gives NULL.
        Statement tenth(m_db, "SELECT coalesce((SELECT id FROM jobs ORDER BY id LIMIT 1 OFFSET (SELECT count(*) / 10 + 1 "
                              "FROM jobs)), (SELECT max(id) + 1 FROM jobs))");
        if (!tenth.ok() || tenth.step() != SQLITE_ROW || sqlite3_column_type(tenth.get(), 0) == SQLITE_NULL)
            return false;
        below = tenth.integer(0);
    }
    if (!exec("BEGIN IMMEDIATE"))
        return false;
    Statement tables(m_db, "DELETE FROM job_tables WHERE id < ?1");
    Statement jobs(m_db, "DELETE FROM jobs WHERE id < ?1");
    bool done = tables.ok() && jobs.ok();
    if (done) {
        tables.bind(1, below);
        jobs.bind(1, below);
        // The jobs go second because sqlite3_changes reports the last finished DELETE, and it is
        // jobs that are counted.
        done = tables.step() == SQLITE_DONE && jobs.step() == SQLITE_DONE;
    }
    const bool dropped = done && sqlite3_changes(m_db) > 0;
    if (!done || !exec("COMMIT")) {
        exec("ROLLBACK");
        return false;
    }
    return dropped;
}

// Two passes: first the rows older than the allowed days, then, if the used pages are still above
// maxMb, the oldest tenth again and again. A failed pass leaves the rows in place for a later
// prune.
void HistoryStore::prune()
{
    if (!m_db)
        return;
    const DateTime at = m_clock.now();
    // Noted before the work, so a prune that fails because the database is held is not tried again
    // for each job; the next daily turn or size check does it.
    m_lastPrune = toSeconds(at);
    m_recordsSinceSizeCheck = 0;
    bool changed = false;
    if (m_limits.days > 0) {
        const std::string cutoff = shiftDays(at, -m_limits.days);
        if (exec("BEGIN IMMEDIATE")) {
            // The tables must go first: their rows are found through jobs, and once those are
            // deleted nothing would lead to them.
            Statement tables(m_db, "DELETE FROM job_tables WHERE id IN (SELECT id FROM jobs WHERE started < ?1)");
            Statement jobs(m_db, "DELETE FROM jobs WHERE started < ?1");
            bool done = tables.ok() && jobs.ok();
            if (done) {
                tables.bind(1, cutoff);
                jobs.bind(1, cutoff);
                done = tables.step() == SQLITE_DONE && jobs.step() == SQLITE_DONE;
            }
            changed = done && sqlite3_changes(m_db) > 0;
            if (!done || !exec("COMMIT")) {
                exec("ROLLBACK");
                changed = false;
            }
        }
    }
    // Megabytes to bytes: a maxMb of 200 gives 209,715,200.
    const std::uint64_t limit = std::uint64_t(m_limits.maxMb) << 20;
    // The oldest tenth at a time, until the rows fit.
    for (int round = 0; round < 64 && usedBytes() > limit; ++round) {
        if (!dropOldestTenth())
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
