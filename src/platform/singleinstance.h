#pragma once

#include <QLockFile>
#include <QString>

#include <memory>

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

private:
    QString m_path;
    std::unique_ptr<QLockFile> m_lock;
    bool m_held = false;
};

} // namespace tarnvel::platform
