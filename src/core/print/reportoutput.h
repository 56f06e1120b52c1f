#pragma once

#include "core/common/result.h"

#include <string>

namespace tarnvel {

// The report engine as the print routines use it. The implementation is bound to the four
// ReportTables and reaches them by dataset name ("A".."D") and field name.
class ReportOutput {
public:
    virtual ~ReportOutput() = default;
    // Empties the report, then loads the template; an absent file leaves the report empty.
    virtual Result<void> load(const std::string& path) = 0;
    // Prepares the report (discarding earlier pages) and prints it without a dialog, with the
    // printer and copies of the loaded template; returns when the pages are spooled.
    virtual Result<void> print() = 0;
    // Prepares and shows the preview; returns when the operator has closed it.
    virtual Result<void> preview() = 0;
};

} // namespace tarnvel
