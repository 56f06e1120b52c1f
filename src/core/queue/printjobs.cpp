#include "core/queue/printjobs.h"

#include "core/catalogue/labelcatalogue.h"
#include "core/common/coreerror.h"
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

std::string unknownTypeWords(std::int64_t progid)
{
    return "单据类型 " + std::to_string(progid) + " 未知，未打印";
}

PrintJobs::PrintJobs(PrinterDeps deps)
    : m_jobLog(deps.log)
    , m_deps { deps.api, deps.tables, deps.output, m_jobLog, std::move(deps.options), std::move(deps.programFolder),
        deps.journal, deps.tally, deps.lastPrinted, &m_notes, deps.history,
        deps.outages ? deps.outages : &m_outages, deps.spoolWatch, deps.printers, nullptr, &m_next }
{
    m_deps.follower = &m_follower;
}

void PrintJobs::followSpooled(Sleeper* sleeper, const std::function<bool()>& stop)
{
    m_follower.follow(sleeper, stop);
}

std::optional<JobEnd> PrintJobs::settleKnown(std::int64_t id, std::string_view noteno)
{
    if (const std::optional<JobEnd> settled = m_follower.settleOffered(id, noteno))
        return settled;
    if (resendAcknowledgement(m_deps, id, noteno))
        return JobEnd::Handled;
    return std::nullopt;
}

void PrintJobs::checkBegins()
{
    m_deps.outages->beginCheck();
}

void PrintJobs::dropAhead()
{
    m_next.reset();
    m_deps.api.dropAhead();
}

template<typename Run>
JobEnd PrintJobs::job(std::int64_t id, std::string_view name, const JobIdentity& identity, Run run)
{
    m_jobLog.beginJob(id);
    m_notes = JobNotes {};
    const std::string started = m_deps.history ? m_deps.history->now() : std::string();
    const auto warn = [&] {
        if (!m_notes.textRepaired || !m_warnedText.insert(id).second)
            return;
        m_jobLog.myShowAndSCROLL(damagedTextLine(name));
        while (m_warnedText.size() > MaxWarned)
            m_warnedText.erase(m_warnedText.begin());
    };
    try {
        const JobEnd end = run();
        if (m_notes.acknowledged)
            ++m_acknowledged;
        warn();
        std::string text = m_jobLog.jobText();
        tellOutcome(id, identity.noteno, end, text);
        m_jobLog.endJob(end);
        recordEarlyEnd(id, identity, end, started, std::move(text));
        return end;
    } catch (...) {
        m_jobLog.endJob(JobEnd::TransportFault);
        throw;
    }
}

void PrintJobs::tellOutcome(std::int64_t id, std::string_view noteno, JobEnd end, const std::string& text)
{
    if (!m_deps.printers || end == JobEnd::TransportFault)
        return;
    if (m_notes.acknowledged) {
        m_deps.printers->jobPrinted(id);
        return;
    }
    // Printed with its acknowledgement lost (resent at the next offer), waiting at the spooler
    // (its follower tells), or ended without a word (a type this station does not print): no
    // problem of its own.
    if (m_notes.printed || text.empty() || m_follower.holds(id, noteno))
        return;
    JobProblem problem;
    problem.queueId = id;
    problem.noteno = std::string(noteno);
    problem.printer = m_notes.printer;
    problem.issue = m_notes.outputIssue;
    // Held for its printer's back-off: the printer was not reached, told as such once a cause.
    if (m_notes.held) {
        problem.printer = m_deps.output.templatePrinter();
        problem.issue = PrinterIssue::Offline;
    }
    const std::size_t words = text.rfind(" ... ");
    problem.reason = words == std::string::npos ? text : text.substr(words + 5);
    problem.advice = std::string(problem.issue == PrinterIssue::None ? JobFaultAdvice : issueAdvice(problem.issue));
    m_deps.printers->jobProblem(problem);
}

void PrintJobs::recordEarlyEnd(std::int64_t id, const JobIdentity& identity, JobEnd end, const std::string& started,
    std::string text)
{
    // A job whose output was tried has its row already; one the server took (no longer there)
    // or that ended silently (an unknown type) is no failure of the station.
    if (!m_deps.history || m_notes.historyRecorded || m_notes.acknowledged || m_notes.held || text.empty()) {
        m_lastEarlyEnd.erase(id);
        return;
    }
    // Offered again at every check, the same failure is one row, not one every few seconds.
    const auto last = m_lastEarlyEnd.find(id);
    if (last != m_lastEarlyEnd.end() && last->second == text)
        return;
    HistoryEntry entry;
    entry.queueId = id;
    entry.progid = identity.document.progid;
    entry.noteno = std::string(identity.noteno);
    entry.caption = std::string(identity.document.caption);
    entry.templateFile = identity.templateFile;
    entry.started = started;
    recordFailure(m_deps, std::move(entry), makeError(end == JobEnd::JobFault ? CoreError::JobData : CoreError::JobEnded, text));
    m_lastEarlyEnd[id] = std::move(text);
    while (m_lastEarlyEnd.size() > MaxWarned)
        m_lastEarlyEnd.erase(m_lastEarlyEnd.begin());
}

JobEnd PrintJobs::myPrintbar(std::int64_t id, const std::string& epid, const std::string& houseid)
{
    const JobIdentity identity { { labels::LabelProgid, labels::labelType().caption },
        labels::templateFile(labels::LabelProgid), epid };
    return job(id, "商品条码 " + epid, identity, [&] {
        if (const std::optional<JobEnd> settled = settleKnown(id, epid))
            return *settled;
        return labels::printLabels(m_deps, id, epid, houseid);
    });
}

JobEnd PrintJobs::myPrintcalss(std::int64_t id, const std::string& classid)
{
    const JobIdentity identity { { labels::ShiftProgid, labels::shiftType().caption },
        labels::templateFile(labels::ShiftProgid), classid };
    return job(id, "交班表 " + classid, identity, [&] {
        if (const std::optional<JobEnd> settled = settleKnown(id, classid))
            return *settled;
        return labels::printShift(m_deps, id, classid);
    });
}

JobEnd PrintJobs::note(Layout layout, std::int64_t progid, std::int64_t id, const std::string& idstr,
    const std::string& noteno)
{
    const DocumentType* type = findDocumentType(layout, progid);
    if (!type) {
        // The job stays queued for a program that knows it; the shop sees why it does not print
        // here (once per run, as a data fault is).
        const bool standardOnly = layout == Layout::SizeAcross && findDocumentType(Layout::Standard, progid);
        return job(id, noteno, JobIdentity { { progid, {} }, {}, noteno }, [&] {
            m_jobLog.myShowAndSCROLL("正在打印 " + noteno + " ... "
                + (standardOnly ? "单据类型 " + std::to_string(progid) + " 不能尺码横向打印，未打印" : unknownTypeWords(progid)));
            return JobEnd::JobFault;
        });
    }
    const JobIdentity identity { { type->progid, type->caption }, templateFileName(*type), noteno };
    return job(id, noteno, identity, [&] {
        if (const std::optional<JobEnd> settled = settleKnown(id, noteno))
            return *settled;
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
