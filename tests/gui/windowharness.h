#pragma once

#include "app/mainwindow.h"
#include "app/startup.h"
#include "guitestsupport.h"

#include <QTemporaryDir>

#include <functional>
#include <memory>

namespace tarnvel::testsupport {

// A main window on a program folder of its own (a temporary directory), with its autostart entry
// and password key in that folder too. `prepare` fills the folder before the window reads it.
// Settings come from `store`, or from the folder's telvarix.ini when the store is null.
struct WindowHarness {
    explicit WindowHarness(std::shared_ptr<app::SettingsStore> store = nullptr,
        const std::function<void(const QString& runPath)>& prepare = {})
    {
        runPath = dir.path() + QLatin1Char('/');
        autostartFolder = dir.path() + QStringLiteral("/autostart");
        keyFile = dir.path() + QStringLiteral("/key/telvarix.key");
        if (prepare)
            prepare(runPath);
        setup = app::programSetup(runPath, runPath + QStringLiteral("telvarix"), { autostartFolder, keyFile });
        if (store)
            setup.settings = std::move(store);
        window = std::make_unique<app::TFormtelvarif>(setup);
    }

    QTemporaryDir dir;
    QString runPath;
    QString autostartFolder;
    QString keyFile;
    app::WindowSetup setup;
    std::unique_ptr<app::TFormtelvarif> window;
};

} // namespace tarnvel::testsupport
