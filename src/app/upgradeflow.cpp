/*
 * Passes signals between the upgrade controller and its dialog, so that neither calls the other
 * directly. The controller's results, progress and failures go to the dialog's show methods, while
 * the dialog's clicks come back as install() and cancel(). Both checks end in the controller's
 * check(), whose outcome arrives later through these connections. A finished installation ends in
 * restartRequested after a short delay.
 */
#include "app/upgradeflow.h"

#include "app/upgradedialog.h"
#include "platform/upgrade/upgradecontroller.h"

#include <QPushButton>
#include <QTimer>

namespace tarnvel::app {

namespace {

// Long enough to read "升级完成" before the window goes.
constexpr int RestartDelayMs = 1500;

} // namespace

UpgradeFlow::UpgradeFlow(upgrade::UpgradeSetup setup, QWidget* window)
    : QObject(window)
    , m_controller(new upgrade::UpgradeController(std::move(setup), this))
    , m_dialog(new UpgradeDialog(window))
{
    using upgrade::UpgradeController;
    // The setup has been moved into the controller, so the version is read back from there.
    const QString running = QString::fromStdString(m_controller->setup().running.text());
    connect(m_controller, &UpgradeController::updateAvailable, this,
        [this, running](const QString& version, const QString& notes) { m_dialog->showOffer(version, running, notes); });
    connect(m_controller, &UpgradeController::upToDate, m_dialog, &UpgradeDialog::showUpToDate);
    connect(m_controller, &UpgradeController::checkFailed, m_dialog, &UpgradeDialog::showFailure);
    connect(m_controller, &UpgradeController::progress, m_dialog, &UpgradeDialog::showProgress);
    connect(m_controller, &UpgradeController::installFailed, m_dialog, &UpgradeDialog::showFailure);
    connect(m_controller, &UpgradeController::installed, this, [this](const QString& version) {
        m_dialog->showInstalled(version);
        // With this object as context, the timer emits nothing if the flow is destroyed within the
        // 1500 ms.
        QTimer::singleShot(RestartDelayMs, this, &UpgradeFlow::restartRequested);
    });
    connect(m_dialog, &UpgradeDialog::upgradeNowClicked, this, [this] {
        // When install() returns false, the dialog keeps its current view.
        if (m_controller->install())
            m_dialog->showDownloading();
    });
    connect(m_dialog, &UpgradeDialog::cancelClicked, this, [this] {
        m_dialog->cancelButton()->setEnabled(false);
        m_controller->cancel();
    });
}

UpgradeFlow::~UpgradeFlow() = default;

void UpgradeFlow::checkAtStart()
{
    const upgrade::UpgradeSetup& setup = m_controller->setup();
    // These conditions hold back only the check at start; checkFromMenu() doesn't test them.
    if (setup.hostUrl.empty() || setup.publicKey.empty() || setup.managedBySystem)
        return;
    m_controller->check();
}

void UpgradeFlow::checkFromMenu()
{
    m_controller->reportNoUpdate();
    m_controller->check();
}

} // namespace tarnvel::app
