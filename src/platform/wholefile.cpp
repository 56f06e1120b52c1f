/*
 * Fits the core library's whole-file functions to Qt's path and byte types and turns their errors
 * into the few FileFault kinds, with the system's words kept as the reason.
 */
#include "platform/wholefile.h"

#include "core/common/coreerror.h"
#include "core/common/wholefile.h"

#include <QFile>

#include <filesystem>

namespace tarnvel::platform {

namespace {

std::filesystem::path pathOf(const QString& path)
{
    // Goes through UTF-16, so that names outside ASCII do not depend on the system's narrow code
    // page on Windows.
    return std::filesystem::path(path.toStdU16String());
}

} // namespace

std::optional<FileError> readWholeFile(const QString& path, qint64 maxBytes, QByteArray& bytes)
{
    bytes.clear();
    // Missing is no error: bytes stays empty.
    if (!QFile::exists(path))
        return std::nullopt;
    const Result<std::string> read = tarnvel::readWholeFile(pathOf(path), static_cast<std::uintmax_t>(maxBytes));
    if (!read)
        return FileError { read.error().code == CoreError::FileTooLarge ? FileFault::TooLarge : FileFault::Unreadable,
            read.error().message };
    bytes = QByteArray::fromStdString(*read);
    return std::nullopt;
}

std::optional<FileError> replaceWholeFile(const QString& path, QByteArrayView bytes)
{
    const Result<void> written = replaceFileDurably(pathOf(path), std::string_view(bytes.data(), bytes.size()));
    if (!written)
        return FileError { written.error().code == CoreError::DiskFull ? FileFault::DiskFull : FileFault::Unwritable,
            written.error().message };
    return std::nullopt;
}

} // namespace tarnvel::platform
