#include "station/historysyncer.h"

#include <sqlite3.h>

#include <chrono>

namespace tarnvel::station {

namespace {

// A checkpoint that could not copy the whole WAL is tried again after this, up to `MaxFailures`
// times in a row (at the end of the program `Retries`) before its rows wait for the next job's.
constexpr auto RetryPause = std::chrono::milliseconds(20);
constexpr int Retries = 25;
constexpr int MaxFailures = 500;

} // namespace

std::unique_ptr<HistorySyncer> HistorySyncer::open(const std::filesystem::path& file)
{
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(file.string().c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK) {
        sqlite3_close_v2(db);
        return nullptr;
    }
    sqlite3_busy_timeout(db, 200);
    // NORMAL flushes the WAL before each checkpoint and the database after it.
    if (sqlite3_exec(db, "PRAGMA synchronous=NORMAL", nullptr, nullptr, nullptr) != SQLITE_OK) {
        sqlite3_close_v2(db);
        return nullptr;
    }
    return std::unique_ptr<HistorySyncer>(new HistorySyncer(db));
}

HistorySyncer::HistorySyncer(sqlite3* db)
    : m_db(db)
    , m_thread([this] { run(); })
{
}

HistorySyncer::~HistorySyncer()
{
    {
        std::lock_guard lock(m_mutex);
        m_stop = true;
    }
    m_wake.notify_one();
    m_thread.join();
    sqlite3_close_v2(m_db);
}

void HistorySyncer::request()
{
    {
        std::lock_guard lock(m_mutex);
        ++m_requests;
    }
    m_wake.notify_one();
}

void HistorySyncer::run()
{
    std::unique_lock lock(m_mutex);
    int failures = 0; // checkpoints in a row that left rows behind
    for (;;) {
        m_wake.wait(lock, [&] { return m_stop || m_requests > m_done; });
        if (m_requests == m_done)
            return; // stopping with nothing left to bring to the disk
        const std::uint64_t covered = m_requests;
        lock.unlock();
        // The writer goes on meanwhile: a passive checkpoint never holds it up. It may copy
        // less than the whole WAL (a reader of another program in the way, the file busy): the
        // rest is tried again after a pause, until it is all in the database file.
        int logFrames = 0;
        int copiedFrames = 0;
        const int rc = sqlite3_wal_checkpoint_v2(m_db, nullptr, SQLITE_CHECKPOINT_PASSIVE, &logFrames, &copiedFrames);
        const bool whole = rc == SQLITE_OK && copiedFrames >= logFrames;
        lock.lock();
        if (!whole && ++failures < (m_stop ? Retries : MaxFailures)) {
            lock.unlock();
            std::this_thread::sleep_for(RetryPause);
            lock.lock();
            continue;
        }
        m_done = covered; // in the file, or left to the next job's checkpoint
        failures = 0;
    }
}

} // namespace tarnvel::station
