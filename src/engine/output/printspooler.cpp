/*
 * Turns a report that is already laid out into a page source, so that it takes the same route as
 * pages drawn while they are laid out, and sends it down the one spooling path chosen at compile
 * time. Without CUPS the questions about queues get neutral answers: no job found, resolution
 * unknown, no watch.
 */
#include "engine/output/printspooler.h"

#include "engine/common/engineerror.h"
#include "engine/output/systemspoolwatch.h"

namespace tarnvel::engine {

Result<PrintReceipt> spoolPages(const PreparedReport& report, const std::string& printer, const std::string& jobName)
{
    if (report.pages.empty())
        return makeError(EngineError::Print, "the report has no pages");
    return spoolPageStream(printer.empty() ? report.printer : printer, jobName, [&](const PageSink& page) -> Result<void> {
        // The first page the sink refuses ends the job's pages, and its error goes back through
        // the source.
        for (std::size_t i = 0; i < report.pages.size(); ++i)
            if (Result<void> taken = page(report, i); !taken)
                return taken;
        return {};
    });
}

#ifndef TARNVEL_PRINT_CUPS
bool spooledJobNamed(const std::string& /*nameEnd*/)
{
    return false;
}

double queueDotsPerMm(const std::string& /*printer*/)
{
    return 0;
}

std::unique_ptr<print::SpoolWatch> makeSystemSpoolWatch()
{
    return nullptr;
}
#endif

Result<PrintReceipt> spoolPageStream(const std::string& printer, const std::string& jobName, const PageSource& pages)
{
#ifdef TARNVEL_PRINT_CUPS
    return spoolPageStreamWithCups(printer, jobName, pages);
#else
    return spoolPageStreamWithQt(printer, jobName, pages);
#endif
}

} // namespace tarnvel::engine
