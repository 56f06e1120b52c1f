#pragma once

#include "core/api/logincontroller.h"
#include "core/common/clock.h"
#include "core/common/logsink.h"
#include "core/queue/queuecheck.h"

#include <cstdint>
#include <optional>

namespace tarnvel {

// Heals a session the server no longer accepts (the cloud restarted, the session expired): when
// queue checks keep ending in "接口调用失败！", logs in again with the entries of the running
// login, as the automatic connection does, and the queue goes on with the new session. At most
// one such login a minute, timed through the Clock, so that a cloud that refuses everything is
// not flooded. Checks that end for want of the network neither count nor reset the count: a new
// login cannot help before the server answers again.
class SessionRecovery {
public:
    static constexpr int FailedChecksBeforeLogin = 2;
    static constexpr std::int64_t SecondsBetweenLogins = 60;

    SessionRecovery(api::LoginController& login, const Clock& clock, LogSink& log);

    // After every queue check, with the entries the running login was made with. True when a new
    // session is in place.
    bool afterCheck(CheckEnd end, const api::LoginInput& input);

    int failedChecks() const { return m_failedChecks; }

private:
    api::LoginController& m_login;
    const Clock& m_clock;
    LogSink& m_log;
    int m_failedChecks = 0;
    std::optional<std::int64_t> m_lastLogin; // seconds, see secondsSinceEpoch
};

// Local time as a count of seconds (days from 1970-01-01 in the proleptic Gregorian calendar),
// for differences between two readings of the Clock.
std::int64_t secondsSinceEpoch(const DateTime& time);

} // namespace tarnvel
