#pragma once

#include "core/common/result.h"
#include "engine/model.h"

#include <string>

namespace tarnvel::engine {

// The template file: UTF-8 JSON, keys in a fixed order, values equal to their defaults left out
// (FORMAT.md). Errors name the element ("bands[2] \"明细\" objects[0] \"Memo3\"") and the key.
Result<Report> parseReport(const std::string& text);
std::string serializeReport(const Report& report);

// An absent file gives an empty report, as callers load a type's template whether or not the
// operator designed one; a file that cannot be read or parsed is an error.
Result<Report> loadReportFile(const std::string& path);
// Replaces the file in one step (see AtomicFile): on any failure the old file stays as it was,
// and a full disk is outputerror::DiskFull.
Result<void> saveReportFile(const Report& report, const std::string& path);

} // namespace tarnvel::engine
