#pragma once

#include "app/serviceworker.h"

#include <QObject>
#include <QThread>

#include <atomic>

namespace tarnvel::app {

// The one service thread and its worker. Calls made here are queued to the worker and run in
// the order they were made; the worker's signals reach the caller's thread queued.
class ServiceThread : public QObject {
    Q_OBJECT

public:
    ServiceThread(ServiceWorker::Setup setup, QObject* parent = nullptr);
    // Lets the job in hand finish and waits for the thread.
    ~ServiceThread() override;

    ServiceWorker* worker() const { return m_worker; }
    PrintOptionsBoard& options() { return m_options; }

    void configure(const QString& httphead, const QString& printid);
    void markAccountChanged();
    void selectPort(int index);
    // A start clears an earlier stop request; a stop sets it, so that a check under way ends
    // after the job in hand and no queued check starts.
    void loginClick(const api::LoginInput& input, bool stopping);
    void queueCheck();

    // Ends the thread once the job in hand (if any) is done; finished() follows.
    void shutdown();
    bool isFinished() const { return m_thread.isFinished(); }
    // Waits up to `ms` milliseconds for the thread to end.
    bool wait(int ms) { return m_thread.wait(QDeadlineTimer(ms)); }

signals:
    void finished();

private:
    QThread m_thread;
    PrintOptionsBoard m_options;
    std::atomic<bool> m_stopRequested { false };
    ServiceWorker* m_worker = nullptr;
};

} // namespace tarnvel::app
