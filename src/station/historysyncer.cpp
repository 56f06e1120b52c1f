#include "station/historysyncer.h"

#include <sqlite3.h>

#include <chrono>

namespace tarnvel::station {

namespace {

// A checkpoint that finds the file busy (another program writing) is tried again after this.
constexpr auto RetryPause = std::chrono::milliseconds(20);
constexpr int Retries = 25;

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
    for (;;) {
        m_wake.wait(lock, [&] { return m_stop || m_requests > m_done; });
        if (m_requests == m_done)
            return; // stopping with nothing left to bring to the disk
        const std::uint64_t covered = m_requests;
        lock.unlock();
        // The writer goes on meanwhile: a passive checkpoint never holds it up.
        for (int attempt = 0; attempt < Retries; ++attempt) {
            const int rc = sqlite3_wal_checkpoint_v2(m_db, nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
            if (rc != SQLITE_BUSY && rc != SQLITE_LOCKED)
                break;
            std::this_thread::sleep_for(RetryPause);
        }
        lock.lock();
        m_done = covered;
    }
}

} // namespace tarnvel::station
