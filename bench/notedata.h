#pragma once

#include "core/common/result.h"
#include "core/memtable/memtable.h"

#include <string>

namespace tarnvel::bench {

// The wholesale delivery note of the peer comparison: header members to table A, the lines of
// "明细" to table B, as the print pipeline would fill them.
Result<void> loadNote(const std::string& json, ReportTables& tables);

// A deterministic note of `lines` lines in the same shape, for benchmarks without files.
std::string syntheticNote(int lines);

} // namespace tarnvel::bench
