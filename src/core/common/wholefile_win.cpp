#include "core/common/wholefile_system.h"

#include <cerrno>

#include <windows.h>

namespace tarnvel::detail {

namespace {

int errnoOf(DWORD error)
{
    switch (error) {
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
        return ENOSPC;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_WRITE_PROTECT:
        return EACCES;
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
        return ENOENT;
    default:
        return EIO;
    }
}

} // namespace

int writeAndSync(const std::filesystem::path& path, std::string_view bytes)
{
    // Nobody else may open the new file while it is written.
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return errnoOf(GetLastError());
    std::size_t written = 0;
    while (written < bytes.size()) {
        const std::size_t left = bytes.size() - written;
        const DWORD chunk = left > (1u << 30) ? (1u << 30) : static_cast<DWORD>(left);
        DWORD n = 0;
        if (!WriteFile(file, bytes.data() + written, chunk, &n, nullptr) || n == 0) {
            const int error = n == 0 && GetLastError() == ERROR_SUCCESS ? EIO : errnoOf(GetLastError());
            CloseHandle(file);
            return error;
        }
        written += n;
    }
    // Written through the system's cache to the disk before the file takes the old one's place.
    if (!FlushFileBuffers(file)) {
        const int error = errnoOf(GetLastError());
        CloseHandle(file);
        return error;
    }
    return CloseHandle(file) ? 0 : errnoOf(GetLastError());
}

int replaceDurably(const std::filesystem::path& from, const std::filesystem::path& to)
{
    // One rename that replaces the old file, returning only once it is on the disk.
    if (!MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return errnoOf(GetLastError());
    return 0;
}

} // namespace tarnvel::detail
