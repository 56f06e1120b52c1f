#pragma once

#include "core/common/result.h"
#include "engine/pages.h"

#include <string>

namespace tarnvel::engine {

// A PDF with every page at its own size; fonts are embedded.
Result<void> writePdf(const PreparedReport& report, const std::string& path, const std::string& title = {});

// PNG images: the first page to `path`, further pages beside it as name-2.png, name-3.png...
Result<void> writePng(const PreparedReport& report, const std::string& path, int dotsPerInch = 200);

// Prints without a dialog and returns when the pages are handed to the spooler. `printer`
// empty takes the report's printer; "Default" is the system's default printer. A printer that
// does not exist or refuses the job is an error. The report's print offset applies here only:
// it lines paper up in a particular printer.
Result<void> printPages(const PreparedReport& report, const std::string& printer = {}, const std::string& jobName = {});

// The path of page `index` (0-based) for writePng.
std::string pngPagePath(const std::string& path, std::size_t index);

} // namespace tarnvel::engine
