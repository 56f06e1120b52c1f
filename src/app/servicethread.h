#pragma once

#include "app/printoptionsboard.h"
#include "app/stationsignals.h"
#include "core/api/deployconfig.h"
#include "core/api/transport.h"
#include "core/common/clock.h"
#include "engine/reportengine.h"
#include "station/station.h"

#include <QObject>
#include <QString>
#include <QThread>

#include <functional>
#include <memory>

namespace tarnvel::app {

using station::QueuePause;

// Delivers the events posted to this thread, then the window system's: what a wait on this thread
// does so that the service thread's calls into it (a preview) are answered. processEvents() alone
// is not enough inside the delivery of a posted event (a queued signal's slot): the glib event
// loop then delivers only what was posted after that delivery began, and a preview asked for just
// before it would never be shown.
void keepEventsGoing();

// The one service thread: it runs the station's cycle (login, wait, check, print) while the
// window only mirrors its state. Calls made here reach the station in the order they were made;
// the station's log and events arrive through events() as queued signals.
class ServiceThread : public QObject {
    Q_OBJECT

public:
    struct Setup {
        api::ProtocolConstants constants;
        std::shared_ptr<api::Transport> transport; // libcurl when empty
        std::shared_ptr<Clock> clock;              // the system clock when empty
        std::shared_ptr<Sleeper> sleeper;          // real pauses when empty
        StationSignals::LoginKeysWriter saveLoginKeys;
    };

    // The station prints with the templates of `programFolder` and shows previews through `preview`.
    ServiceThread(Setup setup, const QString& programFolder, engine::PreviewHandler preview, QObject* parent = nullptr);
    // Lets the job in hand finish and waits for the thread.
    ~ServiceThread() override;

    // Starts the thread; connect to events() first, so that no line is lost.
    void start();

    StationSignals* events() const { return m_signals.get(); }
    PrintOptionsBoard& options() { return m_options; }

    void configure(const QString& httphead, const QString& printid);
    // The settings just read: their unusable values are logged once.
    void reportSettings(const settings::Settings& settings);
    void markAccountChanged();
    void selectPort(int index);
    // A start clears an earlier stop request; a stop sets it, so that a check under way ends
    // after the job in hand and no new check starts.
    void loginClick(const api::LoginInput& input, bool stopping);

    // Pauses the queue: no new check starts, and the check in hand (if any) has ended when this
    // returns; meanwhile this thread's events are processed, so a preview that check shows can
    // open and close. Releasing the pause lets the queue run on as before: a running service
    // checks again one full interval later, a stopped one stays stopped.
    [[nodiscard]] QueuePause pauseQueue();
    // The service runs and its queue is neither stopped nor paused.
    bool queueRunning() const { return m_station->queueRunning(); }

    // The last document printed with each template in this run, for the design sessions' preview.
    const print::LastPrinted& lastPrinted() const { return m_station->lastPrinted(); }

    // Ends the thread once the job in hand (if any) is done; finished() follows.
    void shutdown();
    bool isFinished() const { return m_thread->isFinished(); }
    // Waits up to `ms` milliseconds for the thread to end.
    bool wait(int ms) { return m_thread->wait(QDeadlineTimer(ms)); }

signals:
    void finished();

private:
    Setup m_setup;
    PrintOptionsBoard m_options;
    std::unique_ptr<StationSignals> m_signals;
    std::unique_ptr<station::Station> m_station;
    std::unique_ptr<QThread> m_thread;
};

} // namespace tarnvel::app
