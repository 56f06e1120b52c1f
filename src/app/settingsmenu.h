#pragma once

#include <QString>

class QMenu;
class QMenuBar;

namespace tarnvel::app {

// "设置" in the menu bar: which program folder is in use (beside the executable for a portable
// folder, the user's data folder for an installed package), as a line of its own that cannot be
// chosen, and "打开程序目录", which shows that folder in the desktop's file manager.
QMenu* addSettingsMenu(QMenuBar* bar, const QString& programFolder);

} // namespace tarnvel::app
