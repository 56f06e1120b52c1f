/*
 * Turns repeated refusals of queue checks into a new login. afterCheck counts the checks that end
 * in InterfaceFailed and, once both the count and the time since the last attempt allow it, has
 * the login controller renew the session. The count and that time persist between calls;
 * secondsSinceEpoch makes clock readings comparable.
 */
#include "core/queue/sessionrecovery.h"

#include <string>

namespace tarnvel {

std::int64_t secondsSinceEpoch(const DateTime& t)
{
    // Days from civil (H. Hinnant's algorithm).
    const std::int64_t y = t.year - (t.month <= 2 ? 1 : 0);
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const std::int64_t yoe = y - era * 400;
    // Months count from March (0) to February (11), which puts a leap day last in the year. For
    // 1970-01-01, y is 1969, era 4, yoe 369, mp 10, doy 306 and doe 135080, so days is 0.
    const std::int64_t mp = (t.month + 9) % 12;
    const std::int64_t doy = (153 * mp + 2) / 5 + t.day - 1;
    const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    const std::int64_t days = era * 146097 + doe - 719468;
    return days * 86400 + t.hour * 3600 + t.minute * 60 + t.second;
}

SessionRecovery::SessionRecovery(api::LoginController& login, const Clock& clock, LogSink& log)
    : m_login(login)
    , m_clock(clock)
    , m_log(log)
{
}

bool SessionRecovery::afterCheck(CheckEnd end, const api::LoginInput& input)
{
    if (end == CheckEnd::Completed) {
        m_failedChecks = 0;
        return false;
    }
    if (end != CheckEnd::InterfaceFailed || !m_login.running())
        return false;
    if (++m_failedChecks < FailedChecksBeforeLogin)
        return false;

    const std::int64_t now = secondsSinceEpoch(m_clock.now());
    // A clock set back counts as time gone by: the wait must not grow by the step.
    if (m_lastLogin && now >= *m_lastLogin && now - *m_lastLogin < SecondsBetweenLogins)
        return false;
    // Set before the attempt, so a failed login starts the wait too. The count is kept then, and
    // the next refused check after the wait tries again.
    m_lastLogin = now;

    m_log.myShowAndSCROLL("队列检查连续" + std::to_string(m_failedChecks) + "次接口调用失败，用保存的设置重新登录...");
    const api::LoginOutcome outcome = m_login.renewSession(input);
    if (outcome == api::LoginOutcome::Running) {
        m_failedChecks = 0;
        m_log.myShowAndSCROLL("重新登录成功，继续打印");
        return true;
    }
    m_log.myShowAndSCROLL("重新登录失败，" + std::to_string(SecondsBetweenLogins / 60) + "分钟后再试");
    return false;
}

} // namespace tarnvel
