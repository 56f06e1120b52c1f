#include "core/print/printjobs.h"

#include "core/labels/labelprinter.h"
#include "core/print/documentpipeline.h"

namespace tarnvel::print {

PrintJobs::PrintJobs(PrinterDeps deps)
    : m_deps(std::move(deps))
{
}

JobEnd PrintJobs::myPrintbar(std::int64_t id, const std::string& epid, const std::string& houseid)
{
    return labels::printLabels(m_deps, id, epid, houseid);
}

JobEnd PrintJobs::myPrintcalss(std::int64_t id, const std::string& classid)
{
    return labels::printShift(m_deps, id, classid);
}

JobEnd PrintJobs::myPrintNoteh(std::int64_t progid, std::int64_t id, const std::string& idstr,
    const std::string& noteno)
{
    const DocumentType* type = findDocumentType(Layout::SizeAcross, progid);
    if (!type)
        return JobEnd::Handled;
    return printDocument(m_deps, *type, id, idstr, noteno);
}

JobEnd PrintJobs::myPrintNote(std::int64_t progid, std::int64_t id, const std::string& idstr,
    const std::string& noteno)
{
    const DocumentType* type = findDocumentType(Layout::Standard, progid);
    if (!type)
        return JobEnd::Handled;
    return printDocument(m_deps, *type, id, idstr, noteno);
}

} // namespace tarnvel::print
