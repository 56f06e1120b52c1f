#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <cerrno>
#include <cstring>
#include <string>

#ifdef __linux__
#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>
#endif

namespace tarnvel::testing {

// A disk of its own for writes that must meet a full disk: a tmpfs of `bytes` mounted on a
// temporary folder for the life of the object. Mounting needs root (CI runs the tests as root);
// where it is refused, mounted() is false and reason() says why, for GTEST_SKIP.
class SmallDisk {
public:
    explicit SmallDisk(qint64 bytes = 64 * 1024)
    {
#ifdef __linux__
        if (!m_dir.isValid()) {
            m_reason = "no temporary folder for the mount";
            return;
        }
        const std::string options = "size=" + std::to_string(bytes) + ",mode=0755";
        if (::mount("tmpfs", QFile::encodeName(m_dir.path()).constData(), "tmpfs", 0, options.c_str()) != 0) {
            m_reason = std::string("tmpfs cannot be mounted here: ") + std::strerror(errno);
            return;
        }
        m_mounted = true;
#else
        (void)bytes;
        m_reason = "tmpfs is a Linux file system";
#endif
    }
    ~SmallDisk()
    {
#ifdef __linux__
        if (m_mounted)
            ::umount2(QFile::encodeName(m_dir.path()).constData(), MNT_DETACH);
#endif
    }
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;

    bool mounted() const { return m_mounted; }
    const std::string& reason() const { return m_reason; }
    QString path() const { return m_dir.path(); }
    QString filePath(const QString& name) const { return m_dir.filePath(name); }

    // Takes up every free byte with a filler file, then gives `spare` bytes back (tmpfs counts
    // whole pages: give multiples of 4096). False when the filler cannot be made.
    bool fill(qint64 spare = 0)
    {
#ifdef __linux__
        const QByteArray filler = QFile::encodeName(filePath(QStringLiteral(".filler")));
        const int fd = ::open(filler.constData(), O_WRONLY | O_CREAT | O_APPEND, 0600);
        if (fd < 0)
            return false;
        const QByteArray block(4096, 'f');
        while (::write(fd, block.constData(), static_cast<std::size_t>(block.size())) > 0) { }
        const bool full = errno == ENOSPC;
        const off_t size = ::lseek(fd, 0, SEEK_END);
        const bool freed = size >= spare && ::ftruncate(fd, size - spare) == 0;
        ::close(fd);
        return full && freed;
#else
        (void)spare;
        return false;
#endif
    }
    // Removes the filler: the disk has room again.
    bool release() { return QFile::remove(filePath(QStringLiteral(".filler"))); }

private:
    QTemporaryDir m_dir;
    bool m_mounted = false;
    std::string m_reason;
};

} // namespace tarnvel::testing
