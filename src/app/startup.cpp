/*
 * Prepares the program's start: its title, the check for a running instance, the link that lets a
 * second start bring the window back, and the setup the window is built from. The portable form of
 * programSetup wraps its path in a ProgramFolder and goes through the general one, so both follow
 * the same steps.
 */
#include "app/startup.h"
#include "app/trayicon.h"

#include "app/exitconfirmation.h"
#include "app/filesettingsstore.h"
#include "core/api/deployconfig.h"
#include "platform/autostartentry.h"
#include "platform/programfolder.h"
#include "platform/singleinstance.h"
#include "platform/upgrade/programversion.h"

#include <QFileInfo>

namespace tarnvel::app {

QString applicationTitle(const QString& executablePath)
{
    // Only the last suffix is cut, and the first character keeps its case: "TELVARIX.exe" gives
    // "Telvarix", "App.Two.exe" gives "App.two".
    const QString base = QFileInfo(executablePath).completeBaseName();
    if (base.isEmpty())
        return base;
    return base.left(1) + base.mid(1).toLower();
}

bool claimSingleInstance(platform::SingleInstance& lock, const QString& title)
{
    if (lock.tryAcquire())
        return true;
    showAlreadyRunning(title);
    lock.requestShow();
    return false;
}

void showOnSecondStart(const platform::SingleInstance& lock, TFormtelvarif& window)
{
    auto* requests = new platform::ShowRequests(lock, &window);
    QObject::connect(requests, &platform::ShowRequests::showRequested, window.tray(), &TrayIcon::restoreWindow);
}

WindowSetup programSetup(const QString& runPath, const QString& executablePath, const ProgramPlaces& places)
{
    // One path serves as both the data folder and the executable's folder, and the folder counts
    // as not installed.
    return programSetup(platform::ProgramFolder { runPath, runPath, false, {} }, executablePath, places);
}

WindowSetup programSetup(const platform::ProgramFolder& folder, const QString& executablePath, const ProgramPlaces& places)
{
    const QString& runPath = folder.path;
    WindowSetup setup;
    setup.runPath = runPath;
    // The upgrade is given the executable's folder, while the settings below use folder.path; for
    // an installed package the two can differ.
    setup.upgrade.programFolder = folder.executableFolder;
    setup.upgrade.managedBySystem = folder.installed;
    // A version text that cannot be parsed falls back to a default Version instead of stopping the
    // start.
    setup.upgrade.running
        = ::tarnvel::upgrade::Version::parse(::tarnvel::upgrade::programVersion()).value_or(::tarnvel::upgrade::Version {});
    setup.executablePath = executablePath;
    setup.autostart = std::make_shared<platform::AutostartEntry>(QStringLiteral("telvarix"), places.autostartFolder);
    setup.settings = std::make_shared<FileSettingsStore>(runPath, places.keyFile);

    const QString deployPath = platform::deployFilePath(folder);
    const Result<api::DeployConfig> deploy = api::DeployConfig::load(deployPath.toStdString());
    // A failed load does not end the setup: the host, protocol constants and upgrade address and
    // key keep their defaults, and deployError carries the reason to the caller.
    if (deploy) {
        setup.apiHost = QString::fromStdString(deploy->apiHost);
        setup.service.constants = deploy->protocol;
        setup.upgrade.hostUrl = api::upgradeAddress(*deploy);
        setup.upgrade.publicKey = deploy->upgradePublicKey;
    } else {
        setup.deployError = QString::fromStdString(deploy.error().text());
    }
    return setup;
}

} // namespace tarnvel::app
