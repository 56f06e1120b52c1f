/*
 * Forwards each job to the CUPS or the Qt path, a choice fixed when the program is built.
 */
#include "engine/printspooler.h"

namespace tarnvel::engine {

Result<PrintReceipt> spoolPages(const PreparedReport& report, const std::string& printer, const std::string& jobName)
{
#ifdef TARNVEL_PRINT_CUPS
    return spoolPagesWithCups(report, printer, jobName);
#else
    return spoolPagesWithQt(report, printer, jobName);
#endif
}

} // namespace tarnvel::engine
