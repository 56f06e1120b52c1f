#pragma once

#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <thread>

struct sqlite3;

namespace tarnvel::station {

// Brings the print history's newest rows to the disk on a thread of its own, so that a job never
// waits for a flush of the history. The service's connection commits without one (a commit in
// WAL mode is in the file the moment it returns: a kill loses nothing); this thread then
// checkpoints the WAL through a second connection, which flushes the WAL before it copies the
// rows into the database file and flushes that after (what a power cut needs). A row is thus on
// the disk a few milliseconds after its job, not before its acknowledgement; the print journal,
// flushed before every printout, stays what keeps a job from printing twice.
class HistorySyncer {
public:
    // Null when the file cannot be opened a second time; the store then flushes in its commits.
    static std::unique_ptr<HistorySyncer> open(const std::filesystem::path& file);
    // Brings what was committed to the disk first.
    ~HistorySyncer();
    HistorySyncer(const HistorySyncer&) = delete;
    HistorySyncer& operator=(const HistorySyncer&) = delete;

    // After a commit: the rows committed so far reach the disk soon. Never blocks.
    void request();

private:
    explicit HistorySyncer(sqlite3* db);
    void run();

    sqlite3* m_db;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::uint64_t m_requests = 0; // requests made
    std::uint64_t m_done = 0;     // requests that a finished checkpoint covers
    bool m_stop = false;
    std::thread m_thread;
};

} // namespace tarnvel::station
