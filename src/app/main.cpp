#include "app/mainwindow.h"
#include "app/servicethread.h"
#include "app/sessionend.h"
#include "app/startup.h"
#include "platform/programfolder.h"
#include "platform/qttranslations.h"
#include "platform/singleinstance.h"
#include "platform/upgrade/upgrader.h"

#include <QApplication>
#include <QDir>
#include <QProcess>

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    // The window hides to the notification area; the program ends only through "退出".
    QApplication::setQuitOnLastWindowClosed(false);
    // File dialogs and message boxes in Chinese like the rest of the window.
    if (!tarnvel::platform::installQtTranslations(application))
        qWarning("telvarix: Qt's Chinese translations (qtbase_zh_CN.qm) were not found");

    const QString executable = QCoreApplication::applicationFilePath();
    const QString title = tarnvel::app::applicationTitle(executable);
    tarnvel::platform::SingleInstance instance(title);
    if (!tarnvel::app::claimSingleInstance(instance, title))
        return 0;
    // The program an upgrade replaced while it ran, now that it no longer does.
    tarnvel::upgrade::removeRetiredBackups(QCoreApplication::applicationDirPath() + QLatin1Char('/'));

    // Beside the executable for a portable folder; the user's data folder for an installed package,
    // whose shipped templates are brought there at every start.
    const tarnvel::platform::ProgramFolder folder
        = tarnvel::platform::locateProgramFolder(QCoreApplication::applicationDirPath());
    const auto templates = tarnvel::platform::prepareProgramFolder(folder);
    if (!templates)
        qWarning("telvarix: %s", templates.error().text().c_str());
    tarnvel::app::WindowSetup setup = tarnvel::app::programSetup(folder, executable);
    setup.askFirstStart = true;
    tarnvel::app::TFormtelvarif window(std::move(setup));
    QObject::connect(&window, &tarnvel::app::TFormtelvarif::programEnded, &application, &QCoreApplication::quit);
    tarnvel::app::showOnSecondStart(instance, window);
    // Log off and shut down end the program as "退出" does, the job in hand given up to 2 s.
    const auto sessionEnd = tarnvel::app::sessionEndFilter([&window] { window.closeProgram(); },
        [&window](int ms) { return window.service()->wait(ms); });
    if (sessionEnd)
        application.installNativeEventFilter(sessionEnd.get());
    window.show();
    const int code = QApplication::exec();
    if (window.restartRequested()) {
        // The new program must find the instance lock free.
        instance.release();
        QProcess::startDetached(executable, {}, QCoreApplication::applicationDirPath());
    }
    return code;
}
