#include "platform/singleinstance.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QStandardPaths>

namespace tarnvel::platform {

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
    m_lock = std::make_unique<QLockFile>(m_path);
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

bool SingleInstance::requestShow() const
{
    QFile mark(showRequestPath());
    return mark.open(QIODevice::WriteOnly | QIODevice::Truncate);
}

ShowRequests::ShowRequests(const SingleInstance& lock, QObject* parent)
    : QObject(parent)
    , m_mark(lock.showRequestPath())
    , m_watcher(new QFileSystemWatcher(this))
{
    QFile::remove(m_mark);
    // The folder is watched: the mark does not exist until a second start writes it.
    m_watcher->addPath(QFileInfo(m_mark).absolutePath());
    connect(m_watcher, &QFileSystemWatcher::directoryChanged, this, &ShowRequests::look);
}

void ShowRequests::look()
{
    if (!QFile::exists(m_mark))
        return;
    QFile::remove(m_mark);
    emit showRequested();
}

} // namespace tarnvel::platform
