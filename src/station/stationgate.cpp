/*
 * Lets one thread run queue checks while others post commands, pause the queue or end it, with all
 * state under one mutex. beginCheck and endCheck bracket a check; pause first raises a count that
 * makes beginCheck refuse, then waits until the running check has ended. A QueuePause stands for
 * one unit of that count and gives it back once.
 */
#include "station/stationgate.h"

#include <cassert>
#include <chrono>
#include <utility>

namespace tarnvel::station {

QueuePause::QueuePause(std::shared_ptr<StationGate> gate)
    : m_gate(std::move(gate))
{
}

QueuePause::QueuePause(QueuePause&& other) noexcept
    : m_gate(std::move(other.m_gate))
{
}

QueuePause& QueuePause::operator=(QueuePause&& other) noexcept
{
    // Without this test, assigning a pause to itself would release it.
    if (this != &other) {
        release();
        m_gate = std::move(other.m_gate);
    }
    return *this;
}

QueuePause::~QueuePause()
{
    release();
}

void QueuePause::release()
{
    // Emptying m_gate first makes a second call do nothing, and the local pointer keeps the gate
    // alive during the call.
    if (const auto gate = std::exchange(m_gate, nullptr))
        gate->release();
}

void StationGate::signal()
{
    // The flag keeps a signal that comes while nobody is waiting, so the next waitForWork returns
    // at once.
    m_signalled = true;
    m_changed.notify_all();
}

void StationGate::post(Command command)
{
    std::lock_guard lock(m_mutex);
    m_commands.push_back(std::move(command));
    signal();
}

std::deque<StationGate::Command> StationGate::takeCommands()
{
    std::lock_guard lock(m_mutex);
    // The whole queue is taken under the lock and run by the caller outside it, so a command may
    // itself post another.
    return std::exchange(m_commands, {});
}

QueuePause StationGate::pause(const std::function<void()>& pump)
{
    std::unique_lock lock(m_mutex);
    // Counted before the wait, so no new check can slip in once the current one ends.
    ++m_pauses;
    ++m_pausesTaken;
    signal();
    assert(!(m_checking && std::this_thread::get_id() == m_stationThread));
    while (m_checking) {
        if (pump) {
            // The check in hand may be waiting for this very thread (a preview it shows).
            lock.unlock();
            pump();
            lock.lock();
            if (!m_checking)
                break;
        }
        m_changed.wait_for(lock, std::chrono::milliseconds(PumpIntervalMs));
    }
    return QueuePause(shared_from_this());
}

void StationGate::release()
{
    std::lock_guard lock(m_mutex);
    assert(m_pauses > 0);
    // With two pauses held, the first release leaves 1 and the queue stays held.
    --m_pauses;
    signal();
}

bool StationGate::paused() const
{
    std::lock_guard lock(m_mutex);
    return m_pauses > 0;
}

std::uint64_t StationGate::pausesTaken() const
{
    std::lock_guard lock(m_mutex);
    return m_pausesTaken;
}

bool StationGate::beginCheck()
{
    std::lock_guard lock(m_mutex);
    // Test and mark happen under one lock, so a pause sees either no check or one it must wait
    // for.
    if (m_pauses > 0 || m_shutdown)
        return false;
    m_checking = true;
    return true;
}

void StationGate::endCheck()
{
    std::lock_guard lock(m_mutex);
    m_checking = false;
    signal();
}

void StationGate::shutdown()
{
    std::lock_guard lock(m_mutex);
    m_shutdown = true;
    signal();
}

bool StationGate::shuttingDown() const
{
    std::lock_guard lock(m_mutex);
    return m_shutdown;
}

void StationGate::waitForWork(int ms)
{
    std::unique_lock lock(m_mutex);
    m_changed.wait_for(lock, std::chrono::milliseconds(ms), [this] { return m_signalled; });
    // Several signals merge into one wake, so the caller has to look at commands, pauses and
    // shutdown afresh each time.
    m_signalled = false;
}

void StationGate::setStationThread(std::thread::id id)
{
    std::lock_guard lock(m_mutex);
    m_stationThread = id;
}

} // namespace tarnvel::station
