#include "platform/singleinstance.h"

#include <QCryptographicHash>
#include <QDir>

#include <windows.h>

namespace tarnvel::platform {

struct SingleInstance::Lock {
    HANDLE mutex = nullptr;
    QString showMark; // the second start's request to show the window (singleinstance.cpp)
};

SingleInstance::SingleInstance(const QString& name, QString folder)
    : m_lock(std::make_unique<Lock>())
{
    // "Local\" is the user's session: another user logged on at the same time has its own.
    m_path = QStringLiteral("Local\\tarnvel-") + name;
    if (!folder.isEmpty()) {
        const QByteArray key = QDir::cleanPath(QDir(folder).absolutePath()).toLower().toUtf8();
        m_path += QLatin1Char('-')
            + QString::fromLatin1(QCryptographicHash::hash(key, QCryptographicHash::Sha256).toHex().left(16));
    }
    // The user's own temporary folder, in a folder of its own so that the holder's watch sees
    // little else.
    const QString marks = folder.isEmpty() ? QDir::tempPath() + QStringLiteral("/tarnvel-instance") : folder;
    QDir().mkpath(marks);
    m_lock->showMark = marks + QLatin1Char('/') + name + QStringLiteral(".show");
}

QString SingleInstance::showRequestPath() const
{
    return m_lock->showMark;
}

SingleInstance::~SingleInstance()
{
    release();
}

bool SingleInstance::tryAcquire()
{
    if (m_held)
        return true;
    HANDLE mutex = CreateMutexW(nullptr, FALSE, reinterpret_cast<const wchar_t*>(m_path.utf16()));
    if (!mutex)
        return false;
    if (GetLastError() == ERROR_ALREADY_EXISTS) {
        CloseHandle(mutex); // another instance holds it: it lives as long as that process does
        return false;
    }
    m_lock->mutex = mutex;
    m_held = true;
    return true;
}

void SingleInstance::release()
{
    if (!m_held)
        return;
    CloseHandle(m_lock->mutex);
    m_lock->mutex = nullptr;
    m_held = false;
}

} // namespace tarnvel::platform
