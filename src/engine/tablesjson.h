#pragma once

#include "core/common/result.h"
#include "core/memtable/memtable.h"

#include <string>

namespace tarnvel::engine {

// Fills the four tables from a JSON text, for rendering templates without the cloud:
//   {"A": {"fields": [{"name": "单据号", "kind": "text", "width": 20}, ...],
//          "records": [{"单据号": "PF001", ...}, ...]}, "B": ...}
// Kinds: text, number, datetime, date, integer, blob (Base64). A record is an object by field
// name or a list in field order; values are written with the tables' own conversions. Tables
// the text does not name are left empty with no fields. Errors name the table, record and field.
Result<void> loadTablesJson(const std::string& text, ReportTables& tables);
Result<void> loadTablesJsonFile(const std::string& path, ReportTables& tables);

} // namespace tarnvel::engine
