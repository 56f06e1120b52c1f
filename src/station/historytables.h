#pragma once

#include "core/common/result.h"
#include "core/memtable/memtable.h"

#include <string>
#include <string_view>

namespace tarnvel::station {

// The four tables as the text engine::loadTablesJson reads (fields with kind and width, records
// as lists in field order), so that tables written here load back with the same values: a
// printed document is kept in the history in this form, compressed.
std::string tablesJson(const ReportTables& tables);

// zlib's format; the original size goes before the stream.
std::string compressText(std::string_view text);
Result<std::string> uncompressText(std::string_view packed);

} // namespace tarnvel::station
