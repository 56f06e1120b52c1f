#include "app/servicethread.h"

namespace tarnvel::app {

ServiceThread::ServiceThread(ServiceWorker::Setup setup, QObject* parent)
    : QObject(parent)
{
    qRegisterMetaType<api::LoginInput>();
    qRegisterMetaType<api::LoginViewState>();
    m_thread.setObjectName(QStringLiteral("service"));
    m_worker = new ServiceWorker(std::move(setup), m_options, m_stopRequested);
    m_worker->moveToThread(&m_thread);
    // Deferred deletions of the thread's objects run when its loop ends.
    connect(&m_thread, &QThread::finished, m_worker, &QObject::deleteLater);
    connect(&m_thread, &QThread::finished, this, &ServiceThread::finished);
    m_thread.start();
}

ServiceThread::~ServiceThread()
{
    shutdown();
    m_thread.wait();
}

void ServiceThread::configure(const QString& httphead, const QString& printid)
{
    QMetaObject::invokeMethod(
        m_worker, [w = m_worker, httphead, printid] { w->configure(httphead, printid); }, Qt::QueuedConnection);
}

void ServiceThread::markAccountChanged()
{
    QMetaObject::invokeMethod(m_worker, &ServiceWorker::markAccountChanged, Qt::QueuedConnection);
}

void ServiceThread::selectPort(int index)
{
    QMetaObject::invokeMethod(m_worker, [w = m_worker, index] { w->selectPort(index); }, Qt::QueuedConnection);
}

void ServiceThread::loginClick(const api::LoginInput& input, bool stopping)
{
    m_stopRequested = stopping;
    QMetaObject::invokeMethod(m_worker, [w = m_worker, input] { w->loginClick(input); }, Qt::QueuedConnection);
}

void ServiceThread::queueCheck()
{
    QMetaObject::invokeMethod(m_worker, &ServiceWorker::queueCheck, Qt::QueuedConnection);
}

void ServiceThread::shutdown()
{
    m_stopRequested = true;
    m_thread.quit();
}

} // namespace tarnvel::app
