/*
 * Runs each queued job inside one frame: the job log is opened, the notes are cleared, the job's
 * work runs, a text warning may follow, and the log is closed with the result. The work first asks
 * resendAcknowledgement and goes on to the print call only when that returns false. These steps
 * share m_deps, which refers to this object's own m_jobLog and m_notes.
 */
#include "core/print/printjobs.h"

#include "core/labels/labelprinter.h"
#include "core/print/documentpipeline.h"
#include "core/print/printjournal.h"

namespace tarnvel::print {

namespace {

// Remembered like the job log's faults: enough for any queue, not growing for weeks.
constexpr std::size_t MaxWarned = 1000;

} // namespace

std::string damagedTextLine(std::string_view name)
{
    return "警告: " + std::string(name) + " 的数据含有无效的文字编码，已替换为 \uFFFD";
}

// m_deps gets m_jobLog in place of the caller's log, so what the print calls write through it goes
// to the job log.
PrintJobs::PrintJobs(PrinterDeps deps)
    : m_jobLog(deps.log)
    , m_deps { deps.api, deps.tables, deps.output, m_jobLog, std::move(deps.options), std::move(deps.programFolder),
        deps.journal, deps.tally, deps.lastPrinted, &m_notes, deps.history }
{
}

template<typename Run>
JobEnd PrintJobs::job(std::int64_t id, std::string_view name, Run run)
{
    m_jobLog.beginJob(id);
    m_notes = JobNotes {};
    const auto warn = [&] {
        // The id is inserted only after a repair was noted; the same id offered again fails the
        // insert and does not warn twice.
        if (!m_notes.textRepaired || !m_warnedText.insert(id).second)
            return;
        m_jobLog.myShowAndSCROLL(damagedTextLine(name));
        while (m_warnedText.size() > MaxWarned)
            m_warnedText.erase(m_warnedText.begin());
    };
    try {
        const JobEnd end = run();
        warn();
        m_jobLog.endJob(end);
        return end;
    } catch (...) {
        // An exception still closes the job in the log before it goes on to the caller; the text
        // warning is skipped.
        m_jobLog.endJob(JobEnd::TransportFault);
        throw;
    }
}

JobEnd PrintJobs::myPrintbar(std::int64_t id, const std::string& epid, const std::string& houseid)
{
    return job(id, "商品条码 " + epid, [&] {
        if (resendAcknowledgement(m_deps, id, epid))
            return JobEnd::Handled;
        return labels::printLabels(m_deps, id, epid, houseid);
    });
}

JobEnd PrintJobs::myPrintcalss(std::int64_t id, const std::string& classid)
{
    return job(id, "交班表 " + classid, [&] {
        if (resendAcknowledgement(m_deps, id, classid))
            return JobEnd::Handled;
        return labels::printShift(m_deps, id, classid);
    });
}

JobEnd PrintJobs::note(Layout layout, std::int64_t progid, std::int64_t id, const std::string& idstr,
    const std::string& noteno)
{
    const DocumentType* type = findDocumentType(layout, progid);
    // Returns before job() is entered, so an unknown type leaves no begin or end in the job log.
    if (!type)
        return JobEnd::Handled;
    return job(id, noteno, [&] {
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
