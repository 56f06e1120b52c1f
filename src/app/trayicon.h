#pragma once

#include <QObject>
#include <QString>

class QAction;
class QMenu;
class QSystemTrayIcon;
class QWidget;

namespace tarnvel::app {

// The notification-area icon and how the window hides to it and comes back. Where the desktop has
// no notification area, hiding minimises the window instead, so it can always be found again.
class TrayIcon : public QObject {
    Q_OBJECT

public:
    static inline const QString InitialHint = QStringLiteral("双击打开");

    explicit TrayIcon(QWidget* window);
    ~TrayIcon() override;

    void setHint(const QString& hint);
    QString hint() const;
    bool available() const;

    // Hide to the notification area (or minimise when there is none).
    void hideWindow();
    // Show the window restored and bring it to the front.
    void restoreWindow();
    // A balloon at the icon; nothing where there is no notification area (the window's list of
    // problems still shows it).
    void notify(const QString& title, const QString& message);

    QAction* muShow = nullptr;
    QAction* muCLose = nullptr;
    QMenu* menu() const { return m_menu; }

signals:
    // "退出" in the icon's menu: the exit confirmation.
    void exitRequested();

private:
    QWidget* m_window;
    QSystemTrayIcon* m_icon;
    QMenu* m_menu;
};

} // namespace tarnvel::app
