/*
 * Builds the settings menu, whose first line only shows the program folder and whose second opens
 * it.
 */
#include "app/settingsmenu.h"

#include <QAction>
#include <QDesktopServices>
#include <QDir>
#include <QMenu>
#include <QMenuBar>
#include <QUrl>

namespace tarnvel::app {

QMenu* addSettingsMenu(QMenuBar* bar, const QString& programFolder)
{
    QMenu* menu = bar->addMenu(QStringLiteral("设置"));
    menu->setObjectName(QStringLiteral("muSettings"));
    QAction* folder = menu->addAction(QStringLiteral("程序目录: ") + QDir::toNativeSeparators(programFolder));
    folder->setObjectName(QStringLiteral("muProgramFolder"));
    folder->setEnabled(false);
    QAction* open = menu->addAction(QStringLiteral("打开程序目录"));
    open->setObjectName(QStringLiteral("muOpenProgramFolder"));
    // The path is captured by value because the lambda outlives this call; with the menu as
    // context, the connection ends when the menu is destroyed.
    QObject::connect(open, &QAction::triggered, menu,
        [programFolder] { QDesktopServices::openUrl(QUrl::fromLocalFile(programFolder)); });
    return menu;
}

} // namespace tarnvel::app
