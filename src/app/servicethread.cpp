/*
 * Builds the station and the thread it runs on, and passes the window's calls to it. The
 * constructor prepares what the station needs, then the station, then the thread, which runs
 * nothing until start(). Settings, account and port changes are posted as closures for the station
 * to run; login clicks, pauses and shutdown call the station directly. Destruction ends the thread
 * before the objects it uses are freed.
 */
#include "app/servicethread.h"

#include "core/api/curltransport.h"

#include <QCoreApplication>

namespace tarnvel::app {

ServiceThread::ServiceThread(Setup setup, const QString& programFolder, engine::PreviewHandler preview, QObject* parent)
    : QObject(parent)
    , m_setup(std::move(setup))
{
    // Registered so that queued signals can carry these types between threads.
    qRegisterMetaType<api::LoginInput>();
    qRegisterMetaType<api::LoginViewState>();
    if (!m_setup.transport)
        m_setup.transport = std::make_shared<api::CurlTransport>();
    if (!m_setup.clock)
        m_setup.clock = std::make_shared<SystemClock>();
    if (!m_setup.sleeper)
        m_setup.sleeper = std::make_shared<ThreadSleeper>();

    m_signals = std::make_unique<StationSignals>(m_setup.saveLoginKeys);
    // The station works with objects held by m_setup, m_options and m_signals. Those members are
    // declared before m_station and so are destroyed after it; keep that order. The options lambda
    // reads the board at each call, so a changed choice is seen without building the station anew.
    m_station = std::make_unique<station::Station>(station::Station::Setup {
        .constants = m_setup.constants,
        .transport = *m_setup.transport,
        .clock = *m_setup.clock,
        .sleeper = *m_setup.sleeper,
        .log = *m_signals,
        .events = *m_signals,
        .programFolder = programFolder.toStdString(),
        .options = [this] { return m_options.get(); },
        .preview = std::move(preview),
        .output = {},
        .shutdownSignal = nullptr,
        .keepLastPrinted = true, // the design sessions preview with them
        .history = {},
        .printers = m_signals.get(),
    });
    // The thread holds a plain pointer to the station, which stays valid because the destructor
    // waits for the thread before any member goes.
    m_thread.reset(QThread::create([station = m_station.get()] { station->run(); }));
    m_thread->setObjectName(QStringLiteral("service"));
    connect(m_thread.get(), &QThread::finished, this, &ServiceThread::finished);
}

ServiceThread::~ServiceThread()
{
    // The shutdown request must come first: without it the wait would last as long as run() keeps
    // going.
    shutdown();
    m_thread->wait();
}

void ServiceThread::start()
{
    m_thread->start();
}

void ServiceThread::configure(const QString& httphead, const QString& printid)
{
    // The strings are converted here and owned by the closure, so the caller's may be gone when it
    // runs.
    m_station->post([s = m_station.get(), httphead = httphead.toStdString(), printid = printid.toStdString()] {
        s->configure(httphead, printid);
    });
}

void ServiceThread::reportSettings(const settings::Settings& settings)
{
    m_station->post([s = m_station.get(), settings] { s->reportSettings(settings); });
}

void ServiceThread::markAccountChanged()
{
    m_station->post([s = m_station.get()] { s->markAccountChanged(); });
}

void ServiceThread::selectPort(int index)
{
    m_station->post([s = m_station.get(), index] {
        // A negative index becomes "no port"; cast directly, -1 would turn into a huge position.
        // An index of 2 is passed on as 2.
        s->selectPort(index < 0 ? std::nullopt : std::optional<std::size_t>(static_cast<std::size_t>(index)));
    });
}

void ServiceThread::loginClick(const api::LoginInput& input, bool stopping)
{
    m_station->click(input, stopping);
}

void keepEventsGoing()
{
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

QueuePause ServiceThread::pauseQueue()
{
    // A check in hand may wait for this thread to show its preview: keep this thread's events going.
    return m_station->pause(keepEventsGoing);
}

void ServiceThread::shutdown()
{
    m_station->shutdown();
}

} // namespace tarnvel::app
