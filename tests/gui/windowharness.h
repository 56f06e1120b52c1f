#pragma once

#include "app/mainwindow.h"
#include "app/startup.h"
#include "guitestsupport.h"

#include <QTemporaryDir>

#include <memory>

namespace tarnvel::testsupport {

// A main window on a program folder of its own (a temporary directory), with its autostart entry
// in that folder too. Settings come from `store`, or from the real file when the store is null.
struct WindowHarness {
    explicit WindowHarness(std::shared_ptr<app::SettingsStore> store = nullptr, bool prepareOnly = false)
    {
        runPath = dir.path() + QLatin1Char('/');
        autostartFolder = dir.path() + QStringLiteral("/autostart");
        setup = app::programSetup(runPath, runPath + QStringLiteral("telvarix"), autostartFolder);
        if (store)
            setup.settings = std::move(store);
        if (!prepareOnly)
            create();
    }

    void create() { window = std::make_unique<app::TFormtelvarif>(setup); }

    QTemporaryDir dir;
    QString runPath;
    QString autostartFolder;
    app::WindowSetup setup;
    std::unique_ptr<app::TFormtelvarif> window;
};

} // namespace tarnvel::testsupport
