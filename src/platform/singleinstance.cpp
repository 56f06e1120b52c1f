// What the single-instance lock does alike on every system: the second start's request to show
// the first instance's window, as a mark in a folder the holder watches.
#include "platform/singleinstance.h"

#include <QFile>
#include <QFileInfo>
#include <QFileSystemWatcher>

namespace tarnvel::platform {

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
