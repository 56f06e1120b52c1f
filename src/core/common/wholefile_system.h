#pragma once

// The system's part of replacing a file durably (wholefile_posix.cpp, wholefile_win.cpp).

#include <filesystem>
#include <string_view>

namespace tarnvel::detail {

// Writes `bytes` to a new file at `path` and forces them to the disk; the error number (errno's
// values: ENOSPC for a full disk) on failure, 0 on success.
int writeAndSync(const std::filesystem::path& path, std::string_view bytes);

// Puts `from` in the place of `to` in one step and makes the change itself durable; an error
// number as above. `to` is never left missing or half written.
int replaceDurably(const std::filesystem::path& from, const std::filesystem::path& to);

} // namespace tarnvel::detail
