#pragma once

#include "core/common/result.h"
#include "core/memtable/memtable.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace tarnvel::engine {

// Fills the four tables from a JSON text, for rendering templates without the cloud:
//   {"A": {"fields": [{"name": "单据号", "kind": "text", "width": 20}, ...],
//          "records": [{"单据号": "PF001", ...}, ...]}, "B": ...}
// Kinds: text, number, datetime, date, integer, blob (Base64). A record is an object by field
// name or a list in field order; values are written with the tables' own conversions. Tables
// the text does not name are left empty with no fields. Errors name the table, record and field.
//
// The text is read as it goes, without a document tree of the whole of it, and what the tables
// may hold is bounded, so that no file takes more than a few hundred MB (a million records of
// seven fields take some 340 MB; the worst the bounds let through, some 600 MB): a file larger
// than MaxTablesFileBytes is refused before it is read, and more records, values or fields than
// the bounds allow are errors naming the record or field.
inline constexpr std::uintmax_t MaxTablesFileBytes = std::uintmax_t(256) << 20;

struct TablesBounds {
    std::size_t records = 1'000'000; // over all four tables
    std::size_t values = 8'000'000;  // each record holds a value for every field of its table
    std::size_t fields = 1'000;      // in one table
};

Result<void> loadTablesJson(const std::string& text, ReportTables& tables, const TablesBounds& bounds = {});
Result<void> loadTablesJsonFile(const std::string& path, ReportTables& tables, const TablesBounds& bounds = {});

} // namespace tarnvel::engine
