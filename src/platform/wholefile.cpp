#include "platform/wholefile.h"

#include <QFile>
#include <QSaveFile>

#include <cerrno>
#include <cstring>

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

namespace tarnvel::platform {

namespace {

FileError errorOf(FileFault fault, const QFileDevice& file)
{
    return FileError { fault, file.errorString().toLower().toStdString() };
}

FileError writeErrorOf(const QFileDevice& file)
{
    return errorOf(file.error() == QFileDevice::ResourceError ? FileFault::DiskFull : FileFault::Unwritable, file);
}

// The file's data on the disk before it takes the old file's name: some file systems report a
// full disk only here. Zero or the system's error number.
int syncToDisk(int handle)
{
#ifdef _WIN32
    return ::_commit(handle) == 0 ? 0 : errno;
#else
    return ::fsync(handle) == 0 ? 0 : errno;
#endif
}

bool isNoRoom(int error)
{
#ifdef EDQUOT
    if (error == EDQUOT)
        return true;
#endif
    return error == ENOSPC;
}

} // namespace

std::optional<FileError> readWholeFile(const QString& path, qint64 maxBytes, QByteArray& bytes)
{
    bytes.clear();
    QFile file(path);
    if (!file.exists())
        return std::nullopt;
    if (!file.open(QIODevice::ReadOnly))
        return errorOf(FileFault::Unreadable, file);
    if (!file.isSequential() && file.size() > maxBytes)
        return FileError { FileFault::TooLarge, "larger than " + std::to_string(maxBytes) + " bytes" };
    bytes = file.read(maxBytes + 1);
    if (file.error() != QFileDevice::NoError) {
        bytes.clear();
        return errorOf(FileFault::Unreadable, file);
    }
    if (bytes.size() > maxBytes) {
        bytes.clear();
        return FileError { FileFault::TooLarge, "larger than " + std::to_string(maxBytes) + " bytes" };
    }
    return std::nullopt;
}

std::optional<FileError> replaceWholeFile(const QString& path, QByteArrayView bytes)
{
    // Unbuffered, so that every write reaches the file system and a short write is seen here:
    // a buffered QSaveFile takes the bytes into its buffer, and when the flush in commit() fails
    // for want of space it still renames the cut temporary file over the old one.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return writeErrorOf(file);
    qint64 written = 0;
    while (written < bytes.size()) {
        const qint64 step = file.write(bytes.data() + written, bytes.size() - written);
        if (step <= 0) {
            // The first short write is not an error yet; the next one says why the disk refused.
            const FileError error = writeErrorOf(file);
            file.cancelWriting();
            return error;
        }
        written += step;
    }
    if (!file.flush()) {
        const FileError error = writeErrorOf(file);
        file.cancelWriting();
        return error;
    }
    if (const int error = syncToDisk(file.handle()); error != 0) {
        file.cancelWriting();
        return FileError { isNoRoom(error) ? FileFault::DiskFull : FileFault::Unwritable,
            QString::fromLocal8Bit(std::strerror(error)).toLower().toStdString() };
    }
    if (!file.commit())
        return writeErrorOf(file);
    return std::nullopt;
}

} // namespace tarnvel::platform
