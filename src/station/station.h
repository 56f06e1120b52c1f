#pragma once

#include "core/api/apiclient.h"
#include "core/api/deployconfig.h"
#include "core/api/logincontroller.h"
#include "core/api/session.h"
#include "core/api/transport.h"
#include "core/common/clock.h"
#include "core/common/logsink.h"
#include "core/queue/queuecheck.h"
#include "core/queue/sessionrecovery.h"
#include "core/settings/settings.h"
#include "station/stationgate.h"
#include "station/stationprinter.h"

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace tarnvel::station {

// What the station tells its owner, always on the station's thread. The queue-timer calls of
// LoginEvents mirror Timer1: on (startQueueTimer, queueTimerResumed) exactly while the station
// waits for its next check, off while a check, a login or a pause is under way and while stopped.
class StationEvents : public api::LoginEvents {
public:
    // The wait for the next check began again after a check or a pause.
    virtual void queueTimerResumed() { }
    virtual void loginFinished(api::LoginOutcome /*outcome*/) { }
    virtual void checkFinished(const CheckReport& /*report*/) { }
};

// The print service assembled once for both programs: the session, the API client, the login,
// the session recovery, the print side (tables, engine, output, journal) and the cycle
// login -> wait one interval -> check -> wait ... until a stop, a pause or the end.
//
// One thread runs the station (run(), or the synchronous steps login(), check() and waitFor()
// in order); it does login attempts, queue checks and print jobs strictly one at a time. Other
// threads talk to it only through the members marked thread-safe.
class Station {
public:
    struct Setup {
        api::ProtocolConstants constants;
        api::Transport& transport;
        const Clock& clock;
        Sleeper& sleeper; // page pauses and the wait between checks
        LogSink& log;
        StationEvents& events;
        std::string programFolder;
        std::function<PrintOptions()> options;
        engine::PreviewHandler preview; // empty without a desktop
        OutputFactory output;           // empty: the engine prints and previews
        // Set from a signal handler: ends the station as shutdown() does. May be null.
        const std::atomic<bool>* shutdownSignal = nullptr;
        // Keep a copy of the last document printed with each template (lastPrinted()): only a
        // program with design sessions needs it.
        bool keepLastPrinted = false;
        // How much print history to keep ([history] of the settings); opened with the journal.
        HistoryLimits history {};
        // Told how each printer the jobs used is doing (the window's printer panel); may be none.
        print::PrinterReports* printers = nullptr;
    };

    // The longest the wait between checks sleeps before it looks for commands and pauses again.
    static constexpr int WaitSliceMs = 50;

    explicit Station(Setup setup);
    ~Station();
    Station(const Station&) = delete;
    Station& operator=(const Station&) = delete;

    // --- On the station's thread (or before run() starts) ---

    // Reads the print journal (its trouble goes to the log). login(), check() and run() do it
    // first when it was not done; a program calls it itself to have the line where it wants it.
    void open();

    // The server address and the print port to preselect, from the settings just read.
    void configure(const std::string& httphead, const std::string& printid);
    // Tells the settings file's unusable values ("设置文件中的 ... 无法使用，已改用默认值"),
    // once in the station's life however often the file is read, and takes the history's
    // limits from them (Setup::history until then).
    void reportSettings(const settings::Settings& settings);
    void markAccountChanged() { m_login.markAccountChanged(); }
    // An item of the print-port list was picked; nothing for none.
    void selectPort(std::optional<std::size_t> index) { m_login.selectPort(index); }
    const api::PrintPortList& ports() const { return m_login.ports(); }

    // The start/stop button: a login when stopped, a stop when running.
    api::LoginOutcome login(const api::LoginInput& input);
    // One queue check now, without the session recovery. While a pause is held none starts: the
    // report then ends as Stopped with nothing handled.
    CheckReport check();
    // Sleeps `ms` through the Sleeper; false as soon as the end was asked for.
    bool waitFor(int ms);
    // When the first check of run() comes: one interval after the login, as the window does, or
    // right after it (a runner started by hand or by a test need not wait for it).
    enum class FirstCheck { AfterInterval, AtStart };
    // The cycle: runs posted commands and, while the login runs, waits one interval and checks,
    // again and again, until shutdown(). After a check that failed on the server's side the
    // session recovery may log in again. A pause or a stop holds the cycle; commands still run.
    void run(FirstCheck first = FirstCheck::AfterInterval);

    // The print side's tables and engine: on the station's thread, or on any thread while a
    // pause is held (no job uses them then).
    ReportTables& tables() { return m_printer.tables(); }
    engine::ReportEngine& engine() { return m_printer.engine(); }
    const JobTally& tally() const { return m_printer.tally(); }
    const api::Session& session() const { return m_session; }

    // --- Thread-safe ---

    // The last document printed with each template in this run.
    const print::LastPrinted& lastPrinted() const { return m_printer.lastPrinted(); }
    // Runs `command` on the station's thread, after the commands posted before it.
    void post(std::function<void()> command) { m_gate->post(std::move(command)); }
    // The button pressed: a stop takes effect at once (the check in hand ends after the job in
    // hand and no new one starts), then the click runs as a command. A start clears an earlier stop.
    void click(const api::LoginInput& input, bool stopping);
    // Stops new checks from starting, waits for the check in hand (calling `pump` meanwhile) and
    // returns the pause. Released, a running service waits one full interval and checks again;
    // a stopped one stays stopped; a stop or a login asked during the pause has been carried out.
    [[nodiscard]] QueuePause pause(const std::function<void()>& pump = {});
    // The login runs (the button means stop).
    bool running() const { return m_running.load(); }
    // The login runs and the queue is neither stopped nor paused.
    bool queueRunning() const;
    // Ends run() after the job in hand; no new check starts.
    void shutdown() { m_gate->shutdown(); }

private:
    class Relay;
    class CheckTimer;

    bool endAsked() const;
    bool stopping() const;
    void runCommands();
    void mirrorTimer(bool on);
    void checkAndRecover();

    Setup m_setup;
    CountedLog m_log { m_setup.log }; // what the station writes: a job's line knows whether it is still the last
    std::shared_ptr<StationGate> m_gate;
    std::unique_ptr<Relay> m_relay;
    std::unique_ptr<CheckTimer> m_checkTimer;
    api::Session m_session;
    api::ApiClient m_api;
    api::LoginController m_login;
    SessionRecovery m_recovery;
    StationPrinter m_printer;
    api::LoginInput m_runningInput; // the entries of the login that runs
    std::atomic<bool> m_running { false };
    std::atomic<bool> m_stopRequested { false };
    int m_intervalMs = 0;
    bool m_timerOn = false;
    bool m_opened = false;
    bool m_settingsReported = false;
};

} // namespace tarnvel::station
