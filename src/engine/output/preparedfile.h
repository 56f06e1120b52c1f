#pragma once

#include "core/common/result.h"
#include "engine/layout/pages.h"

#include <string>

// Prepared pages kept in a file, so that a preview can be saved and shown again later exactly
// as it was laid out, without the template or the data. The layout (little-endian throughout):
//
//   "TVPAGES\0"   8 bytes
//   u32           format version (PreparedFileVersion)
//   strings       u32 count, each u32 length + UTF-8 bytes
//   fonts         u32 count, each: string family, f64 size in points, u8 bold, italic, underline
//   images        u32 count, each u32 length + bytes
//   string printer, i32 copies, f64 offset x, f64 offset y (mm)
//   pages         u32 count, each: f64 width, f64 height (mm), u32 item count, items of 40 bytes:
//                 u8 kind, u8 rotation, u8 keep aspect, u8 0, u16 font, u16 0, u32 colour,
//                 u32 fill, u32 ref, f32 x, y, w, h, line width
//
// Reading checks every count against the bytes left and every reference (string, font, image)
// against its table, so that a damaged or hostile file is refused with where it broke instead
// of being drawn from beyond its end.
namespace tarnvel::engine {

inline constexpr std::uint32_t PreparedFileVersion = 1;
// Larger files are refused before they are read.
inline constexpr std::uintmax_t MaxPreparedFileBytes = 512ull * 1024 * 1024;

std::string encodePreparedPages(const PreparedReport& report);
// Error code EngineError::PreparedPages; where: the byte offset at which the file stopped making sense.
Result<PreparedReport> decodePreparedPages(const std::string& bytes);

// The file as a whole: written whole or not at all, read with the size limit above.
Result<void> savePreparedPages(const PreparedReport& report, const std::string& path);
Result<PreparedReport> loadPreparedPages(const std::string& path);

} // namespace tarnvel::engine
