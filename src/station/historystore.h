#pragma once

#include "core/common/clock.h"
#include "core/common/logsink.h"
#include "core/common/result.h"
#include "core/memtable/memtable.h"
#include "core/print/printhistory.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

struct sqlite3;

namespace tarnvel::station {

class HistorySyncer;

// How much history a station keeps ([history] in telvarix.ini).
struct HistoryLimits {
    int days = 30;    // rows older than this are pruned; 0 keeps no history at all
    int maxMb = 200;  // beyond this the oldest rows are pruned
    int keepFreeMb = 64; // the free space of its disk the history never takes
};

// Which rows a listing shows; empty members do not filter.
struct HistoryFilter {
    std::string noteno {};                    // the document number, exactly
    std::string caption {};                   // the document type's caption, exactly
    std::string since {};                     // "yyyy-mm-dd": started on or after that day
    std::string until {};                     // "yyyy-mm-dd": started on or before that day
    std::optional<print::HistoryResult> result {};
    std::int64_t beforeRow = 0;               // only rows older than this one (the next page)
    std::size_t limit = 0;                    // 0: all
};

// The print history, "telvarix.history.db" in the program folder: an SQLite database in WAL mode
// with one row per job and attempt, and for each printed document its four tables (compressed
// tables JSON), so that it can be printed again exactly.
//
// It is best effort: no method throws, and a write that fails is told once in the log ("打印历史
// 无法写入: ...", again only after a write succeeded) while the job goes on. A database another
// program holds (busy or locked) is waited for a moment and then left for this job: the
// service's store keeps the row in "telvarix.history.pending" (replaced durably, in order) and
// writes the rows kept there, once each, into the database as soon as it is free again (at the
// next record, the next check, or the next start). A full disk is told as such. Beyond its
// size bound (max_mb) and whenever its disk would have less than keep_free_mb left, the oldest
// rows go first, with their tables; a row that would take the last of that space is not written
// (told once). Every row is committed
// before record() returns, so a kill loses no row of a job that was acknowledged after it; the
// service's store then brings it to the disk on a thread of its own (HistorySyncer) a few
// milliseconds later, so that no job waits for the disk (a store without that thread flushes a
// printed row in its commit). The print journal stays the record that keeps a job from printing
// twice; the history never decides anything about a job.
class HistoryStore final : public print::PrintHistory {
public:
    ~HistoryStore() override;
    HistoryStore(const HistoryStore&) = delete;
    HistoryStore& operator=(const HistoryStore&) = delete;

    // `folder` / "telvarix.history.db"
    static std::filesystem::path pathIn(const std::filesystem::path& folder);

    // The service's store. Only a file SQLite finds not to be a database or damaged, confirmed
    // by PRAGMA quick_check, is moved aside as "telvarix.history.db.damaged-<yyyymmddhhmmss>"
    // (with its -wal and -journal, which belong to it; the -shm is SQLite's index of the WAL and
    // is left to it) and a new one started, with one line in the log; then rows beyond `limits`
    // are pruned. A file that another program holds, or that cannot be opened for a full disk,
    // is left as it is: the store opens it at a later record and keeps the rows meanwhile.
    // Nothing when `limits.days` is 0, or when the file cannot be used for another reason (told
    // in the log).
    static std::unique_ptr<HistoryStore> openForService(
        const std::filesystem::path& folder, const HistoryLimits& limits, const Clock& clock, LogSink& log);
    // An existing store, for listing and reprinting; an error when it is missing or does not read.
    // Nothing is moved aside, and the file is not checked through (the service does that at its
    // start), so that a long history opens at once. On a full disk, where SQLite cannot make the
    // files it reads a WAL database with, it is read as the database file alone has it, and
    // records fail. It keeps no pending rows: a row it cannot write is only told.
    static Result<std::unique_ptr<HistoryStore>> openExisting(
        const std::filesystem::path& folder, const Clock& clock, LogSink& log);

    std::string now() const override;
    std::int64_t record(const print::HistoryEntry& entry, const ReportTables* tables) override;
    void acknowledged(std::int64_t row) override;

    // Whether a write that fails is told in the log by the store (the default), or only kept for
    // lastWriteFailure(), for a caller that tells it on its own line.
    void setTellsWriteFailures(bool tells) { m_tellsWriteFailures = tells; }
    // Why the last record() wrote nothing; empty after one that wrote its row.
    const std::string& lastWriteFailure() const { return m_lastWriteFailure; }
    // Writes the rows kept while the database was held; true when none is left. The service
    // calls it at every queue check, so that the rows do not wait for the next job.
    bool writePending();
    // Rows kept for a database that was held, not written yet.
    std::size_t pendingRows() const { return m_pending.rows.size(); }

    // Newest first; without the tables.
    Result<std::vector<print::HistoryEntry>> list(const HistoryFilter& filter) const;
    // The same rows one at a time, none kept: for listings of any length.
    Result<void> each(const HistoryFilter& filter, const std::function<void(const print::HistoryEntry&)>& visit) const;
    // The newest row of `noteno` whose tables are kept.
    Result<std::optional<print::HistoryEntry>> latestPrinted(const std::string& noteno) const;
    // The tables row `row` was printed from, into `tables` (emptied first).
    Result<void> loadTables(std::int64_t row, ReportTables& tables) const;
    // The captions of the document types in the history, for a filter's choices.
    Result<std::vector<std::string>> captions() const;

    // Applied at the next prune. Days of 0 keep what there is: the history is switched off at
    // the next start.
    void setLimits(const HistoryLimits& limits)
    {
        if (limits.days > 0)
            m_limits = limits;
    }
    // Drops rows older than the limit's days, then the oldest rows while the file holds more
    // than its size limit, and gives the space back. Done at the start and once a day.
    void prune();
    // The bytes the rows take (the file without its free pages).
    std::uint64_t usedBytes() const;

private:
    // A row kept for a database that was held; its key is -serial until it is written.
    struct PendingRow {
        std::int64_t serial = 0;
        print::HistoryEntry entry;
        std::string packed; // its tables, compressed; empty: none
    };
    struct Pending {
        std::string batch; // names this set of rows in the database once they are written
        std::vector<PendingRow> rows;
        std::vector<std::int64_t> acknowledged; // written rows whose acknowledgement waits
    };

    HistoryStore(sqlite3* db, std::filesystem::path file, HistoryLimits limits, const Clock& clock, LogSink& log);
    static Result<sqlite3*> openFile(const std::filesystem::path& file, bool create, bool check, int busyMs);
    // The service's connection is ready: its syncer, its prune, the rows kept meanwhile.
    void attach();
    // Opens the database that was held or on a full disk at the start; false while it still is.
    bool ensureOpen();
    std::int64_t keep(const print::HistoryEntry& entry, std::string packed, const std::string& why);
    void loadPending();
    void savePending();
    std::int64_t insert(const print::HistoryEntry& entry, const std::string& packed, int* rc);
    // Whether the disk keeps keepFreeMb after a row of `bytes` (and its copies on the way).
    bool roomFor(std::uint64_t bytes) const;
    // The oldest tenth of the rows with their tables, in one commit; false when none went.
    bool dropOldestTenth();
    void giveSpaceBack();
    void tellWriteFailure(const std::string& what);
    bool exec(const char* sql) const;

    sqlite3* m_db;
    std::unique_ptr<HistorySyncer> m_syncer; // the service's store only
    std::filesystem::path m_file;
    HistoryLimits m_limits;
    const Clock& m_clock;
    LogSink& m_log;
    bool m_writeFailureTold = false;
    bool m_tellsWriteFailures = true;
    std::string m_lastWriteFailure;
    bool m_keepsPending = false; // the service's store
    bool m_readOnFullDisk = false; // the database file alone, read only
    std::filesystem::path m_pendingFile;
    Pending m_pending;
    std::int64_t m_nextSerial = 0;
    std::chrono::steady_clock::time_point m_retryAt {};
    std::optional<std::chrono::sys_seconds> m_lastPrune;
    int m_recordsSinceSizeCheck = 0;
};

// A local time stamp "yyyy-mm-dd hh:mm:ss" moved by whole days (negative: back).
std::string shiftDays(const DateTime& at, int days);

} // namespace tarnvel::station
