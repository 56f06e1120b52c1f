#pragma once

#include "core/catalogue/catalogue.h"
#include "core/common/datetime.h"
#include "core/common/result.h"
#include "core/memtable/memtable.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The template design sessions of the "打印设计" menu: which template an entry opens and the
// tables with sample records that the designer works over.
namespace tarnvel::design {

struct DesignSession {
    const print::DocumentType* type = nullptr; // the catalogue row whose template is designed
    std::string caption; // the menu entry's caption, e.g. "临时盘点单 "
    std::string templateFile; // "prt_1302.fr5", "prth_1302.fr5", "prt_1015.fr5"
    std::vector<std::string> datasets; // the datasets the designer lists, e.g. {"A", "B"}
};

// The session of the "打印设计" entry with this tag (the fifteen document entries, 1015 and
// 1208). With `sizeAcross` (the box "尺码横向打印" checked) the types with a size-across layout
// open their "prth_" session; the others, the labels and the shift report ignore it. Nothing for
// a tag no entry has.
std::optional<DesignSession> designSession(std::int64_t tag, bool sizeAcross);

// The session over the template of this file name ("prth_1302.fr5"), for a designer started on
// a file; nothing for a name no session designs.
std::optional<DesignSession> designSessionForTemplate(std::string_view fileName);

// Rebuilds the four report tables as the session does: every table's field definitions cleared
// (a dataset the session does not list is left without fields and records), then the session's
// tables built in order (close, clearFieldDefs, addFieldDef..., clearIndexDefs, createTable,
// open) and their sample records appended and posted. `now` gives the document number's date,
// the date-time fields and the day of the shift's times.
Result<void> fillDesignTables(
    const DesignSession& session, ReportTables& tables, const DateTime& now);

} // namespace tarnvel::design
