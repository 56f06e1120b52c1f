#pragma once

#include "core/common/result.h"
#include "engine/model/model.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace tarnvel::engine {

// Far above any template with pictures; a larger file is refused before it is read.
inline constexpr std::uintmax_t MaxTemplateBytes = std::uintmax_t(64) << 20;
// JSON values (numbers, texts, lists, objects) in one template, far above the few thousand of a
// busy form; a text with more is refused before it is built.
inline constexpr std::size_t MaxTemplateValues = 250'000;

// The template file: UTF-8 JSON, keys in a fixed order, values equal to their defaults left out
// (FORMAT.md). Errors name the element ("bands[2] \"明细\" objects[0] \"Memo3\"") and the key.
// A text with more than MaxTemplateValues values is an error.
Result<Report> parseReport(const std::string& text);
std::string serializeReport(const Report& report);
// The version a report is written with: the lowest that carries everything in it, so that a
// template without the newer objects still opens in programs that read only the older versions.
int formatVersionOf(const Report& report);

// An absent file gives an empty report, as callers load a type's template whether or not the
// operator designed one; a file that cannot be read or parsed, or is larger than
// MaxTemplateBytes, is an error.
Result<Report> loadReportFile(const std::string& path);
// Replaces the file in one step (see AtomicFile): on any failure the old file stays as it was,
// and a full disk is CoreError::DiskFull. A report the loader would refuse for its size is not
// written.
Result<void> saveReportFile(const Report& report, const std::string& path);

} // namespace tarnvel::engine
