#pragma once

#include "core/common/result.h"
#include "engine/pages.h"

#include <string>

class QIODevice;
class QPageSize;

namespace tarnvel::engine {

// A PDF with every page at its own size; fonts are embedded. The file appears only when it is
// complete: it is written under a temporary name beside it and renamed at the end.
Result<void> writePdf(const PreparedReport& report, const std::string& path, const std::string& title = {});

// The same PDF drawn onto `device`, which is open for writing. With `atPrintOffset` the report's
// print offset applies, as when printing.
Result<void> drawPdf(const PreparedReport& report, QIODevice& device, const std::string& title, bool atPrintOffset);

// The size of one page, exactly.
QPageSize pageSize(const PreparedPage& page);

// PNG images: the first page to `path`, further pages beside it as name-2.png, name-3.png...
Result<void> writePng(const PreparedReport& report, const std::string& path, int dotsPerInch = 200);

// Prints without a dialog and returns when the spooler has taken the job (spoolPages). `printer`
// empty takes the report's printer; "Default" is the system's default printer. A printer that
// does not exist or refuses the job is an error. The report's print offset applies here only:
// it lines paper up in a particular printer.
Result<void> printPages(const PreparedReport& report, const std::string& printer = {}, const std::string& jobName = {});

// The path of page `index` (0-based) for writePng.
std::string pngPagePath(const std::string& path, std::size_t index);

} // namespace tarnvel::engine
