#pragma once

#include <QLockFile>
#include <QObject>
#include <QString>

#include <memory>

class QFileSystemWatcher;

namespace tarnvel::platform {

// One running instance per user: a lock file held for the life of the process. A lock left
// behind by a crashed instance is taken over (the lock records the holder's process id).
class SingleInstance {
public:
    // `name` names the lock ("telvarix"). `folder` overrides where the lock lives (tests); empty
    // means the user's runtime folder, or the temporary folder with the user's name in the lock.
    explicit SingleInstance(const QString& name, QString folder = {});
    ~SingleInstance();

    SingleInstance(const SingleInstance&) = delete;
    SingleInstance& operator=(const SingleInstance&) = delete;

    // True when this process now holds the lock (or already held it); false while another
    // running process holds it.
    bool tryAcquire();
    bool held() const { return m_held; }
    void release();

    const QString& lockPath() const { return m_path; }

    // From a second start: asks the instance holding the lock to show its window, by a mark
    // beside the lock that the holder's ShowRequests sees. False when the mark cannot be written.
    bool requestShow() const;
    // Where that mark is.
    QString showRequestPath() const;

private:
    QString m_path;
    std::unique_ptr<QLockFile> m_lock;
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
