/*
 * Reads the system clock as local calendar time with milliseconds, and blocks the calling thread
 * for pauses.
 */
#include "core/common/clock.h"

#include <chrono>
#include <ctime>
#include <thread>

namespace tarnvel {

DateTime SystemClock::now() const
{
    const auto now = std::chrono::system_clock::now();
    const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    // time_t counts whole seconds, so the milliseconds come from the time point itself.
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()) % 1000;
    std::tm local {};
#ifdef _WIN32
    localtime_s(&local, &seconds);
#else
    localtime_r(&seconds, &local);
#endif
    // tm counts years from 1900 and months from 0.
    return DateTime { local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min,
        local.tm_sec, static_cast<int>(ms.count()) };
}

void ThreadSleeper::sleepMs(int milliseconds)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

} // namespace tarnvel
