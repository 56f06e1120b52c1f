#include "core/common/wholefile.h"

#include "core/common/coreerror.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>

#ifdef _WIN32
#include <io.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

namespace tarnvel {

namespace {

    std::string pathText(const std::filesystem::path& path) { return path.string(); }

    Error writeError(const std::filesystem::path& path, int error)
    {
        bool noRoom = error == ENOSPC;
#ifdef EDQUOT
        noRoom = noRoom || error == EDQUOT;
#endif
        if (noRoom)
            return makeError(CoreError::DiskFull, "no space left on the disk", pathText(path));
        return makeError(CoreError::FileUnwritable, std::string("cannot be written: ") + std::strerror(error),
            pathText(path));
    }

    // Writes `bytes` to a new file at `path` and forces them to the disk; the system's error
    // number on failure, 0 on success.
    int writeAndSync(const std::filesystem::path& path, std::string_view bytes)
    {
#ifdef _WIN32
        std::FILE* file = _wfopen(path.c_str(), L"wb");
        if (!file)
            return errno != 0 ? errno : EIO;
        errno = 0;
        bool ok = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size() && std::fflush(file) == 0
            && _commit(_fileno(file)) == 0;
        const int error = errno != 0 ? errno : EIO;
        ok = std::fclose(file) == 0 && ok;
        return ok ? 0 : error;
#else
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (fd < 0)
            return errno;
        std::size_t written = 0;
        while (written < bytes.size()) {
            const ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0) {
                // A short write is followed by one that says why (a full disk).
                const int error = n < 0 ? errno : EIO;
                ::close(fd);
                return error;
            }
            written += static_cast<std::size_t>(n);
        }
        if (::fsync(fd) != 0) {
            const int error = errno;
            ::close(fd);
            return error;
        }
        return ::close(fd) == 0 ? 0 : errno;
#endif
    }

    // The rename itself made durable by flushing the folder (Windows has no such step).
    void syncFolder([[maybe_unused]] const std::filesystem::path& folder)
    {
#ifndef _WIN32
        const int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd >= 0) {
            (void)::fsync(fd);
            ::close(fd);
        }
#endif
    }

} // namespace

Result<std::string> readWholeFile(const std::filesystem::path& path, std::uintmax_t maxBytes)
{
    const auto tooLarge = [&] {
        return makeError(CoreError::FileTooLarge, "larger than " + std::to_string(maxBytes) + " bytes",
            pathText(path));
    };
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return makeError(CoreError::FileUnreadable, "cannot be opened", pathText(path));
    std::error_code ec;
    const std::uintmax_t size = std::filesystem::is_regular_file(path, ec) ? std::filesystem::file_size(path, ec) : 0;
    if (!ec && size > maxBytes)
        return tooLarge();
    // The size is a hint only (a file that grows meanwhile, a pipe): never more than the bound
    // is kept.
    std::string bytes;
    bytes.reserve(ec ? 0 : static_cast<std::size_t>(size));
    char buffer[65536];
    while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
        if (bytes.size() + static_cast<std::uintmax_t>(in.gcount()) > maxBytes)
            return tooLarge();
        bytes.append(buffer, static_cast<std::size_t>(in.gcount()));
    }
    if (in.bad())
        return makeError(CoreError::FileUnreadable, "cannot be read", pathText(path));
    return bytes;
}

Result<void> replaceFileDurably(const std::filesystem::path& path, std::string_view bytes)
{
    std::filesystem::path temp = path;
    temp += ".new";
    std::error_code ec;
    if (const int error = writeAndSync(temp, bytes); error != 0) {
        std::filesystem::remove(temp, ec);
        return writeError(path, error);
    }
    // The new file keeps the old one's permissions (a settings file kept from other users).
    if (const auto old = std::filesystem::status(path, ec); !ec && std::filesystem::exists(old))
        std::filesystem::permissions(temp, old.permissions(), ec);
    std::filesystem::rename(temp, path, ec);
    if (ec) {
        const int error = ec.value();
        std::filesystem::remove(temp, ec);
        return writeError(path, error);
    }
    syncFolder(path.parent_path());
    return {};
}

} // namespace tarnvel
