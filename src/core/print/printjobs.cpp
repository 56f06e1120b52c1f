#include "core/print/printjobs.h"

#include "core/labels/labelprinter.h"
#include "core/print/documentpipeline.h"
#include "core/print/printjournal.h"

namespace tarnvel::print {

PrintJobs::PrintJobs(PrinterDeps deps)
    : m_jobLog(deps.log)
    , m_deps { deps.api, deps.tables, deps.output, m_jobLog, std::move(deps.options), std::move(deps.programFolder),
        deps.journal, deps.tally, deps.lastPrinted }
{
}

template<typename Run>
JobEnd PrintJobs::job(std::int64_t id, Run run)
{
    m_jobLog.beginJob(id);
    try {
        const JobEnd end = run();
        m_jobLog.endJob(end);
        return end;
    } catch (...) {
        m_jobLog.endJob(JobEnd::TransportFault);
        throw;
    }
}

JobEnd PrintJobs::myPrintbar(std::int64_t id, const std::string& epid, const std::string& houseid)
{
    return job(id, [&] {
        if (resendAcknowledgement(m_deps, id, epid))
            return JobEnd::Handled;
        return labels::printLabels(m_deps, id, epid, houseid);
    });
}

JobEnd PrintJobs::myPrintcalss(std::int64_t id, const std::string& classid)
{
    return job(id, [&] {
        if (resendAcknowledgement(m_deps, id, classid))
            return JobEnd::Handled;
        return labels::printShift(m_deps, id, classid);
    });
}

JobEnd PrintJobs::note(Layout layout, std::int64_t progid, std::int64_t id, const std::string& idstr,
    const std::string& noteno)
{
    const DocumentType* type = findDocumentType(layout, progid);
    if (!type)
        return JobEnd::Handled;
    return job(id, [&] {
        if (resendAcknowledgement(m_deps, id, noteno))
            return JobEnd::Handled;
        return printDocument(m_deps, *type, id, idstr, noteno);
    });
}

JobEnd PrintJobs::myPrintNoteh(std::int64_t progid, std::int64_t id, const std::string& idstr,
    const std::string& noteno)
{
    return note(Layout::SizeAcross, progid, id, idstr, noteno);
}

JobEnd PrintJobs::myPrintNote(std::int64_t progid, std::int64_t id, const std::string& idstr,
    const std::string& noteno)
{
    return note(Layout::Standard, progid, id, idstr, noteno);
}

} // namespace tarnvel::print
