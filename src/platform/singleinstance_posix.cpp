#include "platform/singleinstance.h"

#include <QDir>
#include <QFileInfo>
#include <QLockFile>
#include <QStandardPaths>

namespace tarnvel::platform {

struct SingleInstance::Lock : QLockFile {
    using QLockFile::QLockFile;
};

namespace {

QString defaultFolder(QString* suffix)
{
    QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (!runtime.isEmpty())
        return runtime;
    // The temporary folder is shared between users: the user's name keeps the lock per user.
    QString user = qEnvironmentVariable("USER", qEnvironmentVariable("USERNAME"));
    if (!user.isEmpty())
        *suffix = QLatin1Char('-') + user;
    return QDir::tempPath();
}

} // namespace

SingleInstance::SingleInstance(const QString& name, QString folder)
{
    QString suffix;
    if (folder.isEmpty())
        folder = defaultFolder(&suffix);
    m_path = folder + QLatin1Char('/') + name + suffix + QStringLiteral(".lock");
    m_lock = std::make_unique<Lock>(m_path);
    // Never stale by age: a running instance may hold the lock for months. A lock whose process
    // is gone is still recognised and removed by QLockFile.
    m_lock->setStaleLockTime(0);
}

SingleInstance::~SingleInstance()
{
    release();
}

bool SingleInstance::tryAcquire()
{
    if (m_held)
        return true;
    QDir().mkpath(QFileInfo(m_path).absolutePath());
    m_held = m_lock->tryLock(0);
    return m_held;
}

void SingleInstance::release()
{
    if (!m_held)
        return;
    m_lock->unlock();
    m_held = false;
}

QString SingleInstance::showRequestPath() const
{
    QString mark = m_path;
    mark.chop(int(sizeof ".lock") - 1);
    return mark + QStringLiteral(".show");
}

} // namespace tarnvel::platform
