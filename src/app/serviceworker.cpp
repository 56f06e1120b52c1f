/*
 * Passes logins and queue checks to the core classes and turns their callbacks into Qt signals.
 * Three small adapters, for the log, the login events and the check's timer, hold a reference back
 * to the worker and emit its signals. A login that ends as Running leaves its entries in
 * m_runningInput, which session recovery is given after a check. queueCheck() does work only while
 * the login is running and no stop is requested, yet it emits checkFinished either way.
 */
#include "app/serviceworker.h"

#include "core/api/curltransport.h"
#include "core/queue/queuecheck.h"
#include "core/queue/sessionrecovery.h"

namespace tarnvel::app {

namespace {

// A string_view need not end in a null character, so its length is passed along.
QString fromUtf8(std::string_view text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

} // namespace

class ServiceWorker::Log final : public LogSink {
public:
    explicit Log(ServiceWorker& worker) : m_worker(worker) { }
    void myShowAndSCROLL(std::string_view mess, std::string_view fs) override
    {
        emit m_worker.logLine(fromUtf8(mess), fromUtf8(fs));
    }

private:
    ServiceWorker& m_worker;
};

class ServiceWorker::Events final : public api::LoginEvents {
public:
    explicit Events(ServiceWorker& worker) : m_worker(worker) { }

    void mysaveini(const settings::LoginKeys& keys) override
    {
        // The writer is optional, and calling an empty std::function would throw. It runs directly
        // on the caller's thread, not through a signal.
        if (m_worker.m_setup.saveLoginKeys)
            m_worker.m_setup.saveLoginKeys(keys);
    }
    void stateChanged(const api::LoginViewState& state) override { emit m_worker.stateChanged(state); }
    void portsChanged(const api::PrintPortList& ports) override
    {
        QStringList names;
        for (const api::PrintPort& port : ports.items())
            names.append(fromUtf8(port.name));
        // No selection becomes -1, the convention selectPort() also reads; index 2 stays 2.
        const auto selected = ports.selectedIndex();
        emit m_worker.portsChanged(names, selected ? static_cast<int>(*selected) : -1);
    }
    void clearLog() override { emit m_worker.logCleared(); }
    void focusPortList() override { emit m_worker.portFocusRequested(); }
    void stopQueueTimer() override { emit m_worker.queueTimerStopped(); }
    void startQueueTimer(int intervalMs) override { emit m_worker.queueTimerStarted(intervalMs); }
    void loginSucceeded() override { emit m_worker.loginSucceeded(); }

private:
    ServiceWorker& m_worker;
};

class ServiceWorker::Timer final : public QueueTimer {
public:
    explicit Timer(ServiceWorker& worker) : m_worker(worker) { }
    void setEnabled(bool enabled) override
    {
        // Resuming carries no interval, unlike the start that follows a login.
        if (enabled)
            emit m_worker.queueTimerResumed();
        else
            emit m_worker.queueTimerStopped();
    }

private:
    ServiceWorker& m_worker;
};

ServiceWorker::ServiceWorker(Setup setup, const PrintOptionsBoard& options, const std::atomic<bool>& stopRequested)
    : m_setup(std::move(setup))
    , m_options(options)
    , m_stopRequested(stopRequested)
    , m_log(std::make_unique<Log>(*this))
    , m_events(std::make_unique<Events>(*this))
    , m_timer(std::make_unique<Timer>(*this))
{
    // Defaults go in first, because the objects below are built from these pointers dereferenced.
    if (!m_setup.transport)
        m_setup.transport = std::make_shared<api::CurlTransport>();
    if (!m_setup.clock)
        m_setup.clock = std::make_shared<SystemClock>();
    if (!m_setup.sleeper)
        m_setup.sleeper = std::make_shared<ThreadSleeper>();

    // The order matters: the login controller needs the client, and the recovery needs the login
    // controller.
    m_api = std::make_unique<api::ApiClient>(*m_setup.transport, m_session, m_setup.constants, *m_setup.clock);
    m_login = std::make_unique<api::LoginController>(*m_api, *m_setup.sleeper, *m_log, *m_events);
    m_recovery = std::make_unique<SessionRecovery>(*m_login, *m_setup.clock, *m_log);
    m_context = std::make_unique<ServiceContext>(
        ServiceContext { *m_api, *m_log, *m_setup.clock, *m_setup.sleeper, m_options });
    // The factory gets a reference to the context, so that must exist first. m_routines is
    // declared after m_context and is therefore destroyed before it.
    if (m_setup.makeRoutines)
        m_routines = m_setup.makeRoutines(*m_context);
}

// Defined here because the header only declares the adapters and SessionRecovery, and unique_ptr
// needs the full types to delete them.
ServiceWorker::~ServiceWorker() = default;

void ServiceWorker::configure(const QString& httphead, const QString& printid)
{
    m_session.httphead = httphead.toStdString();
    // The preselection only matters until a login has picked a port.
    if (!m_login->running())
        m_session.pPrintidstr = printid.toStdString();
}

void ServiceWorker::markAccountChanged()
{
    m_login->markAccountChanged();
}

void ServiceWorker::selectPort(int index)
{
    // Every negative index means no port. The test precedes the cast, which would turn -1 into a
    // huge index.
    m_login->selectPort(index < 0 ? std::nullopt : std::optional<std::size_t>(static_cast<std::size_t>(index)));
}

void ServiceWorker::loginClick(const api::LoginInput& input)
{
    const api::LoginOutcome outcome = m_login->BitBtnLoginClick(input);
    // Other outcomes keep the entries of the earlier login.
    if (outcome == api::LoginOutcome::Running)
        m_runningInput = input;
    emit loginFinished(static_cast<int>(outcome));
}

void ServiceWorker::queueCheck()
{
    // A check asked for just before a stop was carried out, or after it: nothing to do.
    if (!m_login->running() || m_stopRequested.load()) {
        emit checkFinished(static_cast<int>(CheckEnd::Stopped), 0);
        return;
    }
    Q_ASSERT(m_routines); // the window always provides the print routines
    // Built anew for each check. The two lambdas read the print size and the stop flag when they
    // are called, so a stop raised during the check is seen.
    QueueCheck check(QueueCheck::Deps {
        *m_api,
        *m_routines,
        *m_log,
        *m_setup.clock,
        *m_setup.sleeper,
        *m_timer,
        [this] { return m_options.get().sizeprt; },
        [this] { return m_stopRequested.load(); },
    });
    const CheckReport report = check.Timer1Timer();
    // After a stop, recovery is skipped, but the end of the check is still reported.
    if (!m_stopRequested.load())
        m_recovery->afterCheck(report.end, m_runningInput);
    emit checkFinished(static_cast<int>(report.end), report.handled);
}

} // namespace tarnvel::app
