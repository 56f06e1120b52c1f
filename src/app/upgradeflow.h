#pragma once

#include "platform/upgrade/upgrader.h"

#include <QObject>

class QWidget;

namespace tarnvel::upgrade {
class UpgradeController;
}

namespace tarnvel::app {

class UpgradeDialog;

// Ties the upgrade controller to its dialog for the main window: the check at the first showing,
// the menu's check, the offer, the download, the outcome, and the restart when the new files are
// in place.
class UpgradeFlow : public QObject {
    Q_OBJECT

public:
    UpgradeFlow(upgrade::UpgradeSetup setup, QWidget* window);
    ~UpgradeFlow() override;

    // The check at the first showing of the window: quiet unless it finds a newer version. Not
    // made at all without an upgrade host or a public key.
    void checkAtStart();
    // "在线升级": from now on "no update" and failures are reported too; ignored while a check or a
    // download runs.
    void checkFromMenu();

    UpgradeDialog* dialog() const { return m_dialog; }
    upgrade::UpgradeController* controller() const { return m_controller; }

signals:
    // The new version is installed; the program should end and start again.
    void restartRequested();

private:
    upgrade::UpgradeController* m_controller = nullptr;
    UpgradeDialog* m_dialog = nullptr;
};

} // namespace tarnvel::app
