#pragma once

#include "app/mainwindow.h"

#include <QString>

namespace tarnvel::platform {
class SingleInstance;
struct ProgramFolder;
}

namespace tarnvel::app {

// The application title: the executable's file name without its extension, every character
// after the first in lower case ("telvarix" for telvarix.exe).
QString applicationTitle(const QString& executablePath);

// True when this is the only running instance. Otherwise tells the operator "<title> 已启动！",
// then asks the running instance to show its window (a window put away where there is no
// notification area could not be found again) and returns false.
bool claimSingleInstance(platform::SingleInstance& lock, const QString& title);

// The running instance's side: a second start restores the window and brings it to the front.
// Lives as long as the window.
void showOnSecondStart(const platform::SingleInstance& lock, TFormtelvarif& window);

// Where a program folder's companions live; empty members mean the user's own places.
struct ProgramPlaces {
    QString autostartFolder; // the XDG autostart folder
    QString keyFile;         // the key that protects the stored password hash
};

// What the window needs for a program folder: its telvarix.ini, the deployment file it reads
// (platform::deployFilePath) and, for an installed package, an online upgrade that is refused.
WindowSetup programSetup(const platform::ProgramFolder& folder, const QString& executablePath, const ProgramPlaces& places = {});
// The same for a portable program folder `runPath`, where the deployment file is too.
WindowSetup programSetup(const QString& runPath, const QString& executablePath, const ProgramPlaces& places = {});

} // namespace tarnvel::app
