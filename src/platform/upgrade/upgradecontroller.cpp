/*
 * Runs checks and installs on a single worker thread and brings their results back to the owner's
 * thread. check() and install() hand a job to start(); the job calls the blocking upgrade
 * functions and then queues checkDone() or installDone() through Qt. The busy flag and the offer
 * therefore need no lock, while the atomic m_cancel is shared with the worker. A check that finds
 * a newer version stores the offer install() needs.
 */
#include "platform/upgrade/upgradecontroller.h"

#include <QMetaObject>

namespace tarnvel::upgrade {

UpgradeController::UpgradeController(UpgradeSetup setup, QObject* parent)
    : QObject(parent)
    , m_setup(std::move(setup))
{
}

// An install that is already swapping files does not look at m_cancel, so the join can wait until
// the swap ends.
UpgradeController::~UpgradeController()
{
    m_cancel = true;
    if (m_thread.joinable())
        m_thread.join();
}

void UpgradeController::start(std::function<void()> work)
{
    if (m_thread.joinable())
        m_thread.join(); // finished: its result has already been delivered
    m_busy = true;
    // Reset only after the join, so that a cancel meant for the previous job cannot stop the new
    // one.
    m_cancel = false;
    m_thread = std::thread(std::move(work));
}

bool UpgradeController::check()
{
    if (m_busy)
        return false;
    start([this] {
        CheckResult result = checkForUpdate(m_setup, &m_cancel);
        QMetaObject::invokeMethod(this, [this, result] { checkDone(result); }, Qt::QueuedConnection);
    });
    return true;
}

void UpgradeController::checkDone(const CheckResult& result)
{
    m_busy = false;
    if (result.failed) {
        if (m_reportNoUpdate && result.failure.kind != FailureKind::Cancelled)
            emit checkFailed(result.failure.message());
        return;
    }
    if (result.newer) {
        m_offered = result.info;
        m_hasOffer = true;
        emit updateAvailable(QString::fromStdString(result.info.version.text()),
            QString::fromStdString(result.info.notes));
        return;
    }
    if (m_reportNoUpdate)
        emit upToDate(QString::fromStdString(m_setup.running.text()));
}

bool UpgradeController::install()
{
    if (m_busy || !m_hasOffer)
        return false;
    // The job carries its own copy of the offer and so does not read m_offered from the worker
    // thread.
    start([this, info = m_offered] {
        auto failure = downloadUpdate(m_setup, info, [this](std::uint64_t received, std::uint64_t total) {
            QMetaObject::invokeMethod(this, [this, received, total] {
                emit progress(static_cast<qint64>(received), static_cast<qint64>(total));
            }, Qt::QueuedConnection);
        }, &m_cancel);
        if (!failure)
            failure = installUpdate(m_setup, info);
        QMetaObject::invokeMethod(this, [this, failure] { installDone(failure); }, Qt::QueuedConnection);
    });
    return true;
}

void UpgradeController::installDone(const std::optional<Failure>& failure)
{
    m_busy = false;
    if (failure) {
        emit installFailed(failure->message());
        return;
    }
    // Cleared only on success: after a failure the same offer can be installed again.
    m_hasOffer = false;
    emit installed(QString::fromStdString(m_offered.version.text()));
}

void UpgradeController::cancel()
{
    m_cancel = true;
}

} // namespace tarnvel::upgrade
