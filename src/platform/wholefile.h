#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <optional>
#include <string>

namespace tarnvel::platform {

// Small files read and written whole: the settings file, the autostart entry.

enum class FileFault {
    Unreadable, // the file exists and cannot be opened or read
    TooLarge,   // more bytes than the reader takes
    DiskFull,   // no room on the disk (or in the user's quota) for the new file
    Unwritable, // any other failure to write: permissions, a folder in the way, the rename
};

struct FileError {
    FileFault fault = FileFault::Unwritable;
    std::string reason; // the system's words, lower case
};

// The file's bytes when it holds at most `maxBytes`. Never reads more than `maxBytes` + 1 bytes,
// so neither a huge file nor a device without end takes more memory. A missing file reads as
// empty.
std::optional<FileError> readWholeFile(const QString& path, qint64 maxBytes, QByteArray& bytes);

// Replaces the file by `bytes`: written beside it under a temporary name, every write checked,
// flushed to the disk, then renamed over it. On any failure the old file stays as it was, byte
// for byte, and the temporary file is removed: nothing partial is ever published.
std::optional<FileError> replaceWholeFile(const QString& path, QByteArrayView bytes);

} // namespace tarnvel::platform
