#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace tarnvel::station {

class StationGate;

// A pause of the queue. While one is held no queue check starts; releasing the last one lets the
// queue run on as it did before. Move-only; releasing it after the station has ended is harmless.
class QueuePause {
public:
    QueuePause() = default;
    QueuePause(QueuePause&& other) noexcept;
    QueuePause& operator=(QueuePause&& other) noexcept;
    QueuePause(const QueuePause&) = delete;
    QueuePause& operator=(const QueuePause&) = delete;
    ~QueuePause();

    // Ends this pause now; the destructor then does nothing.
    void release();
    bool held() const { return m_gate != nullptr; }

private:
    friend class StationGate;
    explicit QueuePause(std::shared_ptr<StationGate> gate);

    std::shared_ptr<StationGate> m_gate;
};

// What the station's thread shares with the others: the commands queued for it, the pauses of
// the queue, whether a check is in hand, and the end of the station. Every member is thread-safe.
class StationGate : public std::enable_shared_from_this<StationGate> {
public:
    using Command = std::function<void()>;
    // How often pause() calls its pump while it waits for the check in hand.
    static constexpr int PumpIntervalMs = 10;

    // Queues a command for the station's thread; commands run in the order they were posted.
    void post(Command command);
    // The station's thread: the commands posted so far, in order.
    std::deque<Command> takeCommands();

    // Stops new checks from starting and waits until the check in hand (if any) has ended,
    // calling `pump` (when given) about every PumpIntervalMs meanwhile. Never from the station's
    // own thread while a check is in hand: that check could not end.
    QueuePause pause(const std::function<void()>& pump);
    bool paused() const;
    // How many pauses were ever taken: the station restarts its wait after any of them.
    std::uint64_t pausesTaken() const;

    // The station's thread, before and after each check. beginCheck() refuses while paused or
    // after the end was asked for.
    bool beginCheck();
    void endCheck();

    void shutdown();
    bool shuttingDown() const;

    // The station's thread: returns after a post, a pause, a release or shutdown(), or after
    // `ms` milliseconds at the most.
    void waitForWork(int ms);

    // The thread that runs the station, for the pause's check against waiting on itself.
    void setStationThread(std::thread::id id);

private:
    friend class QueuePause;
    void release();
    void signal(); // with m_mutex held

    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<Command> m_commands;
    int m_pauses = 0;
    std::uint64_t m_pausesTaken = 0;
    bool m_checking = false;
    bool m_shutdown = false;
    bool m_signalled = false;
    std::thread::id m_stationThread;
};

} // namespace tarnvel::station
