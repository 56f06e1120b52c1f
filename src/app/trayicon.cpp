/*
 * Keeps an icon in the notification area and moves one window between it and the screen. A double
 * click and the icon's menu both lead to restoreWindow(), while the exit entry only emits
 * exitRequested(). hideWindow() and notify() ask available() at each call, so they follow a
 * notification area that comes or goes while the program runs.
 */
#include "app/trayicon.h"

#include "app/programicon.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QSystemTrayIcon>
#include <QWidget>

namespace tarnvel::app {

TrayIcon::TrayIcon(QWidget* window)
    : QObject(window)
    , m_window(window)
    , m_icon(new QSystemTrayIcon(this))
    , m_menu(new QMenu(window))
{
    setObjectName(QStringLiteral("RzTrayIcon1"));
    m_menu->setObjectName(QStringLiteral("PopupMenuTray"));
    muShow = m_menu->addAction(QStringLiteral("显示"));
    muShow->setObjectName(QStringLiteral("muShow"));
    m_menu->addSeparator();
    muCLose = m_menu->addAction(QStringLiteral("退出"));
    muCLose->setObjectName(QStringLiteral("muCLose"));
    connect(muShow, &QAction::triggered, this, &TrayIcon::restoreWindow);
    connect(muCLose, &QAction::triggered, this, &TrayIcon::exitRequested);

    m_icon->setIcon(programIcon());
    m_icon->setToolTip(InitialHint);
    // setContextMenu() takes no ownership; the menu is deleted with the window, its parent.
    m_icon->setContextMenu(m_menu);
    connect(m_icon, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason == QSystemTrayIcon::DoubleClick)
            restoreWindow();
    });
    m_icon->show();
}

TrayIcon::~TrayIcon() = default;

void TrayIcon::setHint(const QString& hint)
{
    m_icon->setToolTip(hint);
}

QString TrayIcon::hint() const
{
    return m_icon->toolTip();
}

bool TrayIcon::available() const
{
    return QSystemTrayIcon::isSystemTrayAvailable();
}

void TrayIcon::hideWindow()
{
    if (available())
        m_window->hide();
    else
        m_window->showMinimized();
}

void TrayIcon::restoreWindow()
{
    // showNormal() also clears the maximised state, so a window hidden while maximised comes back
    // at its normal size.
    m_window->showNormal();
    // Raising changes only the stacking order; keyboard focus has to be requested separately.
    m_window->raise();
    m_window->activateWindow();
}

void TrayIcon::notify(const QString& title, const QString& message)
{
    // The time is in milliseconds, 15 seconds here, and the desktop may ignore it.
    if (available())
        m_icon->showMessage(title, message, QSystemTrayIcon::Warning, 15000);
}

} // namespace tarnvel::app
