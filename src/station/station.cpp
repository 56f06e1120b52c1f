#include "station/station.h"

#include "core/common/freememory.h"

#include <algorithm>
#include <thread>
#include <utility>

namespace tarnvel::station {

namespace {

// How long an idle station sleeps before it looks at the signal flag again (a signal handler
// cannot wake it).
constexpr int IdleWakeMs = 200;

} // namespace

// The login's events: noted where the cycle needs them (the interval, the running mark, the
// mirror of Timer1), then passed on to the owner.
class Station::Relay final : public api::LoginEvents {
public:
    explicit Relay(Station& station) : m_station(station) { }

    void mysaveini(const settings::LoginKeys& keys) override { events().mysaveini(keys); }
    void stateChanged(const api::LoginViewState& state) override
    {
        m_station.m_running = state.running;
        events().stateChanged(state);
    }
    void portsChanged(const api::PrintPortList& ports) override { events().portsChanged(ports); }
    void clearLog() override { events().clearLog(); }
    void focusPortList() override { events().focusPortList(); }
    void stopQueueTimer() override
    {
        m_station.m_timerOn = false;
        events().stopQueueTimer();
    }
    void startQueueTimer(int intervalMs) override
    {
        m_station.m_intervalMs = intervalMs;
        m_station.m_timerOn = true;
        events().startQueueTimer(intervalMs);
    }
    void loginSucceeded() override { events().loginSucceeded(); }

private:
    StationEvents& events() { return m_station.m_setup.events; }
    Station& m_station;
};

// Timer1 as the queue check switches it: off at the start of a check. Whether it comes on again
// is the cycle's decision (not during a stop, a pause or the end).
class Station::CheckTimer final : public QueueTimer {
public:
    explicit CheckTimer(Station& station) : m_station(station) { }
    void setEnabled(bool enabled) override
    {
        if (!enabled)
            m_station.mirrorTimer(false);
    }

private:
    Station& m_station;
};

Station::Station(Setup setup)
    : m_setup(std::move(setup))
    , m_gate(std::make_shared<StationGate>())
    , m_relay(std::make_unique<Relay>(*this))
    , m_checkTimer(std::make_unique<CheckTimer>(*this))
    , m_api(m_setup.transport, m_session, m_setup.constants, m_setup.clock)
    , m_login(m_api, m_setup.sleeper, m_log, *m_relay)
    , m_recovery(m_login, m_setup.clock, m_log)
    , m_printer(StationPrinter::Setup { m_api, m_log, m_setup.clock, m_setup.programFolder, m_setup.options,
          m_setup.preview, m_setup.output, m_setup.keepLastPrinted, m_setup.history, m_setup.printers })
{
    // The end of the program (a signal, the window's exit) must not wait for a slow answer: the
    // call in hand fails, and its job stays queued.
    m_setup.transport.setInterrupt([this] { return endAsked(); });
}

Station::~Station()
{
    m_setup.transport.setInterrupt({});
    // A pause still held elsewhere keeps the gate, not the station.
    m_gate->shutdown();
}

void Station::open()
{
    if (m_opened)
        return;
    m_opened = true;
    m_printer.openJournal();
}

void Station::configure(const std::string& httphead, const std::string& printid)
{
    m_session.httphead = httphead;
    // The preselection only matters until a login has picked a port.
    if (!m_login.running())
        m_session.pPrintidstr = printid;
}

void Station::reportSettings(const settings::Settings& settings)
{
    m_printer.setHistoryLimits(HistoryLimits { settings.historyDays, settings.historyMaxMb, settings.historyKeepFreeMb });
    if (m_settingsReported)
        return;
    if (const auto line = settings::unusableLine(settings)) {
        m_settingsReported = true;
        m_log.myShowAndSCROLL(*line);
    }
}

api::LoginOutcome Station::login(const api::LoginInput& input)
{
    open();
    const api::LoginOutcome outcome = m_login.BitBtnLoginClick(input);
    // The log says when the service stopped, so that a quiet log is not taken for one that waits.
    if (outcome == api::LoginOutcome::Stopped)
        m_log.myShowAndSCROLL("服务已停止 " + checkTimestamp(m_setup.clock.now()));
    if (outcome == api::LoginOutcome::Running)
        m_runningInput = input;
    m_setup.events.loginFinished(outcome);
    return outcome;
}

CheckReport Station::check()
{
    open();
    // Rows kept while another program held the history go in as soon as it is free.
    if (HistoryStore* history = m_printer.history())
        (void)history->writePending();
    if (!m_gate->beginCheck()) {
        CheckReport held;
        held.end = CheckEnd::Stopped;
        return held;
    }
    struct InHand {
        StationGate& gate;
        ~InHand() { gate.endCheck(); }
    };
    CheckReport report;
    {
        const InHand inHand { *m_gate };
        QueueCheck queue(QueueCheck::Deps {
            m_api,
            m_printer.routines(),
            m_log,
            m_setup.clock,
            m_setup.sleeper,
            *m_checkTimer,
            [this] { return m_setup.options && m_setup.options().sizeprt; },
            [this] { return stopping() || endAsked(); },
            [this] { return m_gate->paused(); },
        });
        report = queue.Timer1Timer();
    }
    m_setup.events.checkFinished(report);
    return report;
}

bool Station::waitFor(int ms)
{
    for (int left = ms; left > 0 && !endAsked(); left -= WaitSliceMs)
        m_setup.sleeper.sleepMs(std::min(left, WaitSliceMs));
    return !endAsked();
}

void Station::run(FirstCheck first)
{
    m_gate->setStationThread(std::this_thread::get_id());
    open();
    bool waiting = false;
    bool checkAtOnce = first == FirstCheck::AtStart; // until the first check
    int untilCheck = 0;
    std::uint64_t pausesSeen = m_gate->pausesTaken();
    for (;;) {
        runCommands();
        if (endAsked())
            break;
        const std::uint64_t pauses = m_gate->pausesTaken();
        if (!m_login.running() || stopping() || m_gate->paused()) {
            waiting = false;
            mirrorTimer(false);
            m_gate->waitForWork(IdleWakeMs);
            continue;
        }
        if (pauses != pausesSeen) {
            // A pause the cycle did not see held (taken and released at once) restarts the wait too.
            pausesSeen = pauses;
            waiting = false;
        }
        if (!waiting) {
            // The next check comes one full interval after the login, the last check or the pause.
            waiting = true;
            untilCheck = std::exchange(checkAtOnce, false) ? 0 : m_intervalMs;
            mirrorTimer(true);
        }
        if (untilCheck > 0) {
            const int slice = std::min(untilCheck, WaitSliceMs);
            m_setup.sleeper.sleepMs(slice);
            untilCheck -= slice;
            continue;
        }
        waiting = false;
        checkAndRecover();
    }
}

void Station::checkAndRecover()
{
    const CheckReport report = check();
    // Between checks the service holds only what it keeps; the memory the documents of this
    // check took goes back to the system, not left with the allocator for weeks.
    if (report.handled > 0)
        releaseFreeMemory();
    if (!stopping() && !endAsked())
        m_recovery.afterCheck(report.end, m_runningInput);
}

void Station::runCommands()
{
    for (auto& command : m_gate->takeCommands())
        command();
}

void Station::mirrorTimer(bool on)
{
    if (on == m_timerOn)
        return;
    m_timerOn = on;
    if (on)
        m_setup.events.queueTimerResumed();
    else
        m_setup.events.stopQueueTimer();
}

void Station::click(const api::LoginInput& input, bool stopping)
{
    m_stopRequested = stopping;
    post([this, input] { login(input); });
}

QueuePause Station::pause(const std::function<void()>& pump)
{
    return m_gate->pause(pump);
}

bool Station::queueRunning() const
{
    return m_running.load() && !m_stopRequested.load() && !m_gate->paused() && !m_gate->shuttingDown();
}

bool Station::stopping() const
{
    return m_stopRequested.load();
}

bool Station::endAsked() const
{
    return m_gate->shuttingDown() || (m_setup.shutdownSignal && m_setup.shutdownSignal->load());
}

} // namespace tarnvel::station
