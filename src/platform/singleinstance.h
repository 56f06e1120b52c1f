#pragma once

#include <QObject>
#include <QString>

#include <memory>

class QFileSystemWatcher;

namespace tarnvel::platform {

// One running instance per user. On POSIX systems a lock file held for the life of the process; a
// lock left behind by a crashed instance is taken over (the lock records the holder's process id).
// On Windows a named mutex of the user's session, which ends with its process, so no process id
// reused by another program can make it look held.
class SingleInstance {
public:
    // `name` names the lock ("telvarix"). `folder` overrides where the lock lives (tests); empty
    // means the user's runtime folder, or the temporary folder with the user's name in the lock.
    // On Windows the folder only tells one lock from another (the mutex's name includes it).
    explicit SingleInstance(const QString& name, QString folder = {});
    ~SingleInstance();

    SingleInstance(const SingleInstance&) = delete;
    SingleInstance& operator=(const SingleInstance&) = delete;

    // True when this process now holds the lock (or already held it); false while another
    // running process holds it.
    bool tryAcquire();
    bool held() const { return m_held; }
    void release();

    // The lock file, or on Windows the mutex's name.
    const QString& lockPath() const { return m_path; }

    // From a second start: asks the instance holding the lock to show its window, by a mark
    // beside the lock that the holder's ShowRequests sees. False when the mark cannot be written.
    bool requestShow() const;
    // Where that mark is.
    QString showRequestPath() const;

private:
    struct Lock;
    QString m_path;
    std::unique_ptr<Lock> m_lock;
    bool m_held = false;
};

// The holder's side of requestShow(): emits showRequested() when a second start left its mark,
// and takes the mark away. A mark left from before this instance started is taken away unseen.
class ShowRequests : public QObject {
    Q_OBJECT

public:
    explicit ShowRequests(const SingleInstance& lock, QObject* parent = nullptr);

signals:
    void showRequested();

private:
    void look();

    QString m_mark;
    QFileSystemWatcher* m_watcher;
};

} // namespace tarnvel::platform
