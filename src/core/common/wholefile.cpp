/*
 * Reads a file into memory under a size bound, and replaces one through a neighbouring temporary
 * file. Replacing runs in a fixed order: write and sync the new file, copy the permissions, then
 * rename, so the old content is touched only by the last step. The system calls report plain error
 * numbers, which are turned here into an Error.
 */
#include "core/common/wholefile.h"

#include "core/common/coreerror.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>

#include "core/common/wholefile_system.h"

namespace tarnvel {

namespace {

    std::string pathText(const std::filesystem::path& path) { return path.string(); }

    // The path given is the target and not the temporary file, so the message names the file the
    // caller knows. A used-up quota counts as a full disk where the system has that code.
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
    // Anything but a regular file counts as size 0 and is left to the check in the loop.
    const std::uintmax_t size = std::filesystem::is_regular_file(path, ec) ? std::filesystem::file_size(path, ec) : 0;
    if (!ec && size > maxBytes)
        return tooLarge();
    // The size is a hint only (a file that grows meanwhile, a pipe): never more than the bound
    // is kept.
    std::string bytes;
    bytes.reserve(ec ? 0 : static_cast<std::size_t>(size));
    char buffer[65536];
    // The last block usually fails as a short read but still holds bytes, hence gcount: 70000
    // bytes come as 65536 and then 4464.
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
    if (const int error = detail::writeAndSync(temp, bytes); error != 0) {
        // A failure to remove goes into ec and is dropped; the caller gets the first error.
        std::filesystem::remove(temp, ec);
        return writeError(path, error);
    }
    // The new file keeps the old one's permissions (a settings file kept from other users).
    if (const auto old = std::filesystem::status(path, ec); !ec && std::filesystem::exists(old))
        std::filesystem::permissions(temp, old.permissions(), ec);
    if (const int error = detail::replaceDurably(temp, path); error != 0) {
        std::filesystem::remove(temp, ec);
        return writeError(path, error);
    }
    return {};
}

} // namespace tarnvel
