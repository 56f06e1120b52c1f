#pragma once

#include <QMap>
#include <QObject>
#include <QString>

namespace tarnvel::app {

// Decides when a printer's trouble or a failed job is worth a notification: once per printer
// and cause, not at every check that finds it again. A printer found ready again, or a job of
// it that printed, lets the same cause be told again the next time it comes.
class PrinterAlerts : public QObject {
    Q_OBJECT

public:
    explicit PrinterAlerts(QObject* parent = nullptr);

    // "alert=1": the notification comes with a sound.
    void setSound(bool sound) { m_sound = sound; }

public slots:
    void printerChanged(const QString& printer, int issue, int jobsWaiting, const QString& noteno, const QString& message);
    void jobFailed(qint64 queueId, const QString& noteno, const QString& printer, int issue, const QString& reason,
        const QString& advice);

signals:
    // Show `message` under `title` (the tray's balloon), with a sound when `sound`.
    void notify(const QString& title, const QString& message, bool sound);

private:
    void tell(const QString& printer, const QString& cause, const QString& message);

    bool m_sound = false;
    QMap<QString, QString> m_told; // by printer: the cause told last
};

} // namespace tarnvel::app
