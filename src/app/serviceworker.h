#pragma once

#include "app/printoptionsboard.h"
#include "core/api/apiclient.h"
#include "core/api/deployconfig.h"
#include "core/api/logincontroller.h"
#include "core/common/clock.h"
#include "core/common/logsink.h"
#include "core/queue/printroutines.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <memory>

Q_DECLARE_METATYPE(tarnvel::api::LoginInput)
Q_DECLARE_METATYPE(tarnvel::api::LoginViewState)

namespace tarnvel {
class SessionRecovery;
}

namespace tarnvel::app {

// What a print routine set is built from; it lives on the service thread.
struct ServiceContext {
    api::ApiClient& api;
    LogSink& log;
    const Clock& clock;
    Sleeper& sleeper;
    const PrintOptionsBoard& options;
};

using RoutinesFactory = std::function<std::unique_ptr<PrintRoutines>(ServiceContext&)>;
using LoginKeysWriter = std::function<void(const settings::LoginKeys&)>;

// Runs login attempts, queue checks and print jobs one at a time on the service thread. The
// window talks to it only through queued calls and hears from it only through queued signals.
class ServiceWorker : public QObject {
    Q_OBJECT

public:
    struct Setup {
        api::ProtocolConstants constants;
        std::shared_ptr<api::Transport> transport; // libcurl when empty
        std::shared_ptr<Clock> clock;              // the system clock when empty
        std::shared_ptr<Sleeper> sleeper;          // real pauses when empty
        RoutinesFactory makeRoutines;
        LoginKeysWriter saveLoginKeys;
    };

    ServiceWorker(Setup setup, const PrintOptionsBoard& options, const std::atomic<bool>& stopRequested);
    ~ServiceWorker() override;

public slots:
    // The server address and the print port to preselect, from the settings just read.
    void configure(const QString& httphead, const QString& printid);
    void markAccountChanged();
    // An item of the print-port list was picked; -1 for none.
    void selectPort(int index);
    void loginClick(const tarnvel::api::LoginInput& input);
    void queueCheck();

signals:
    void logLine(const QString& mess, const QString& fs);
    void logCleared();
    void stateChanged(const tarnvel::api::LoginViewState& state);
    // The print-port list: display texts in order and the selected index (-1 for none).
    void portsChanged(const QStringList& names, int selected);
    void portFocusRequested();
    // Timer1 on with its interval (a login) or off.
    void queueTimerStarted(int intervalMs);
    void queueTimerStopped();
    // A check ended and Timer1 may run again.
    void queueTimerResumed();
    void loginSucceeded();
    void loginFinished(int outcome);
    void checkFinished(int end, int handled);

private:
    class Events;
    class Log;
    class Timer;

    Setup m_setup;
    const PrintOptionsBoard& m_options;
    const std::atomic<bool>& m_stopRequested;
    api::Session m_session;
    std::unique_ptr<Log> m_log;
    std::unique_ptr<Events> m_events;
    std::unique_ptr<Timer> m_timer;
    std::unique_ptr<api::ApiClient> m_api;
    std::unique_ptr<api::LoginController> m_login;
    std::unique_ptr<SessionRecovery> m_recovery;
    api::LoginInput m_runningInput; // the entries of the login that is running
    std::unique_ptr<ServiceContext> m_context;
    std::unique_ptr<PrintRoutines> m_routines;
};

} // namespace tarnvel::app
