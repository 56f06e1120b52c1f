#pragma once

#include "core/common/result.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

// Small files read and replaced whole (settings, the print journal, the deployment file,
// templates, tables), for every layer: what each of them needs of a file, checked once.
namespace tarnvel {

// The bytes of `path` when it holds at most `maxBytes`. A larger file is refused before a byte
// is read, and one whose size cannot be known beforehand (a pipe, a device) once it passes the
// bound, so that no file takes more memory than its reader allows. Errors name the path.
Result<std::string> readWholeFile(const std::filesystem::path& path, std::uintmax_t maxBytes);

// Replaces `path` by `bytes`: written beside it under a temporary name ("NAME.new"), every write
// checked, forced to the disk (fsync; some file systems report a full disk only there), given the
// old file's permissions, renamed over it and the rename made durable. On any failure the old file stays as it was,
// byte for byte, the temporary file is removed and the error says why (CoreError File codes; the
// path as where).
Result<void> replaceFileDurably(const std::filesystem::path& path, std::string_view bytes);

} // namespace tarnvel
