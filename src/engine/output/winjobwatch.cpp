/*
 * Follows a spooled job by polling: a status call asks the spooler for the printer first, then for
 * the job, and combines both through spoolerstates. The last waiting or held view of a job is kept
 * in m_lastSeen, because a vanished job can only be judged by what was seen before; a hold that no
 * status call saw is therefore unknown. The two free functions search the queues by document name
 * instead.
 */
#include "engine/output/winjobwatch.h"

namespace tarnvel::engine {

namespace {

    using print::PrinterCondition;
    using print::PrinterIssue;

    // The two pauses are tested on the raw bits first, because the view's condition can fold them
    // into Offline, where a held job and a stopped queue look the same.
    PrinterIssue issueOf(const spooler::JobView& view, std::uint32_t jobStatus, std::uint32_t printerStatus)
    {
        if (jobStatus & spooler::job::Paused)
            return PrinterIssue::JobHeld;
        if (printerStatus & spooler::printer::Paused)
            return PrinterIssue::QueueStopped;
        switch (view.condition.value_or(PrinterCondition::Ready)) {
        case PrinterCondition::PaperOut:
            return PrinterIssue::PaperOut;
        case PrinterCondition::PaperJam:
            return PrinterIssue::PaperJam;
        case PrinterCondition::CoverOpen:
            return PrinterIssue::DoorOpen;
        case PrinterCondition::Offline:
            return PrinterIssue::Offline;
        case PrinterCondition::RibbonOut:
        case PrinterCondition::Fault:
            return PrinterIssue::PrinterFault;
        case PrinterCondition::Ready:
        case PrinterCondition::NoAnswer:
            break;
        }
        return PrinterIssue::None;
    }

} // namespace

WindowsJobWatch::WindowsJobWatch(std::shared_ptr<WindowsSpooler> spooler)
    : m_spooler(std::move(spooler))
{
}

print::SpoolStatus WindowsJobWatch::status(const print::SpooledJob& job)
{
    using print::SpoolJobState;
    print::SpoolStatus out;
    WindowsSpooler::Printer printer;
    switch (m_spooler->printer(job.queue, printer)) {
    case WindowsSpooler::Lookup::Found:
        break;
    case WindowsSpooler::Lookup::NoPrinter:
        out.state = SpoolJobState::Ended;
        out.issue = PrinterIssue::PrinterMissing;
        return out;
    // The state keeps its default and m_lastSeen is untouched, so a passing failure doesn't decide
    // the job's fate.
    case WindowsSpooler::Lookup::NoJob:
    case WindowsSpooler::Lookup::Failed:
        out.issue = PrinterIssue::NoSpooler;
        return out;
    }
    out.message = spooler::statusWords(printer.status, printer.attributes);
    out.jobsWaiting = printer.jobs;
    const auto key = std::make_pair(job.queue, job.jobId);
    WindowsSpooler::Job found;
    const WindowsSpooler::Lookup lookup = m_spooler->job(job.queue, job.jobId, found);
    if (lookup == WindowsSpooler::Lookup::Failed) {
        out.issue = PrinterIssue::NoSpooler;
        return out;
    }
    // NoJob, or NoPrinter when the printer vanished between the two lookups: both count as gone.
    if (lookup != WindowsSpooler::Lookup::Found) {
        const auto last = m_lastSeen.find(key);
        // Copied out, because the erase below destroys the stored view.
        const std::optional<spooler::JobView> seen
            = last == m_lastSeen.end() ? std::nullopt : std::optional<spooler::JobView>(last->second);
        if (last != m_lastSeen.end())
            m_lastSeen.erase(last);
        if (spooler::goneJob(seen) == spooler::JobState::Printed) {
            out.state = SpoolJobState::Completed;
        } else {
            out.state = SpoolJobState::Ended;
            out.issue = PrinterIssue::JobGone;
        }
        out.jobsWaiting = 0;
        return out;
    }
    const spooler::JobView view = spooler::jobView(found.status, printer.status, printer.attributes);
    switch (view.state) {
    case spooler::JobState::Printed:
        // A settled job's entry is dropped, so the map doesn't grow with finished jobs.
        m_lastSeen.erase(key);
        out.state = SpoolJobState::Completed;
        break;
    case spooler::JobState::Removed:
        m_lastSeen.erase(key);
        out.state = SpoolJobState::Ended;
        out.issue = PrinterIssue::JobCancelled;
        break;
    case spooler::JobState::Held:
        m_lastSeen[key] = view;
        out.issue = issueOf(view, found.status, printer.status);
        break;
    case spooler::JobState::Waiting:
        // Overwrites an earlier hold: a job held for paper, then seen waiting, then gone ends as
        // Completed.
        m_lastSeen[key] = view;
        break;
    }
    return out;
}

int spooledJobId(WindowsSpooler& spooler, const std::string& printer, const std::string& document)
{
    std::vector<WindowsSpooler::Job> jobs;
    if (spooler.jobs(printer, jobs) != WindowsSpooler::Lookup::Found)
        return 0;
    // The highest id is taken as the newest: ids 7 and 12 with the same name give 12. The caller
    // also gets 0 for a queue that could not be read.
    int newest = 0;
    for (const WindowsSpooler::Job& job : jobs)
        if (job.document == document && job.id > newest)
            newest = job.id;
    return newest;
}

bool anyJobNamed(WindowsSpooler& spooler, const std::string& nameEnd)
{
    for (const std::string& printer : spooler.printers()) {
        std::vector<WindowsSpooler::Job> jobs;
        if (spooler.jobs(printer, jobs) != WindowsSpooler::Lookup::Found)
            continue;
        // The length test comes first, as the subtraction would wrap for a name shorter than
        // nameEnd. An empty nameEnd matches any queued job.
        for (const WindowsSpooler::Job& job : jobs)
            if (job.document.size() >= nameEnd.size()
                && job.document.compare(job.document.size() - nameEnd.size(), nameEnd.size(), nameEnd) == 0)
                return true;
    }
    return false;
}

} // namespace tarnvel::engine
