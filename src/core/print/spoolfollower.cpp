/*
 * Watches jobs the spooler has taken until they are printed, given up or lost, and only then
 * acknowledges them or frees them to be printed again. add() puts a job in m_jobs; follow() looks
 * at each one and drops those that look() has settled. A job whose wait ran out moves to m_left
 * and stays Spooled in the journal, and settleOffered() decides about it when it is offered again.
 * holds() answers from the same three places. The log, the history and the printer listener are
 * told along the way; the last report per queue and the last reason per job are remembered to
 * avoid repeats.
 */
#include "core/print/spoolfollower.h"

#include "core/print/jobsteps.h"
#include "core/print/printjournal.h"

#include <algorithm>
#include <chrono>

namespace tarnvel::print {

namespace {

    // A steady clock, so that setting the system time neither ends a wait early nor stretches it.
    // Only differences between two readings are used.
    double steadySeconds()
    {
        using namespace std::chrono;
        return duration<double>(steady_clock::now().time_since_epoch()).count();
    }

    // The printer's message explains only where the spooler has no reason of its own for it.
    bool showsMessage(PrinterIssue issue)
    {
        return issue == PrinterIssue::NotFinished || issue == PrinterIssue::Offline || issue == PrinterIssue::PrinterFault;
    }

} // namespace

// Joins the issue, the queue, the message in brackets and the advice, in that order, leaving out
// whichever is empty.
std::string issueWords(PrinterIssue issue, const std::string& queue, const std::string& message)
{
    std::string words(issueText(issue));
    if (!queue.empty())
        words += " " + queue;
    if (!message.empty() && showsMessage(issue))
        words += " (" + message + ")";
    if (const std::string_view advice = issueAdvice(issue); !advice.empty())
        words += "，" + std::string(advice);
    return words;
}

// An empty clock function is replaced by steadySeconds, so m_seconds can be called without a
// check.
SpoolFollower::SpoolFollower(PrinterDeps& deps, Seconds seconds)
    : m_deps(deps)
    , m_seconds(seconds ? std::move(seconds) : Seconds(steadySeconds))
{
}

void SpoolFollower::add(std::int64_t id, std::string_view noteno, const SpooledJob& job, std::int64_t historyRow,
    int waitSeconds)
{
    Followed followed;
    followed.id = id;
    followed.noteno = std::string(noteno);
    followed.job = job;
    followed.historyRow = historyRow;
    followed.waitSeconds = waitSeconds;
    followed.spooledAt = m_seconds();
    // The log's mark at this moment lets endLine() see later whether other lines came in between.
    followed.lineMark = m_deps.log.lineMark();
    if (m_deps.journal) {
        // The journal's own time is preferred, so that a later settlement names the same moment;
        // the history's clock is the fallback. With neither, the text stays empty.
        if (const auto entry = m_deps.journal->find(id, noteno, journalOwner(m_deps)))
            followed.spooledText = entry->printedAt;
    }
    if (followed.spooledText.empty() && m_deps.history)
        followed.spooledText = m_deps.history->now();
    m_jobs.push_back(std::move(followed));
}

// Without a sleeper this makes at most one pass over the jobs. With one it repeats, sleeping
// LookMs between passes, until no job is left or stop says so.
void SpoolFollower::follow(Sleeper* sleeper, const std::function<bool()>& stop)
{
    // Between jobs a look costs two requests to the spooler per followed job: a page of jobs
    // spooled one after another looks at most every LookMs, not after every job.
    if (!sleeper && !m_jobs.empty() && m_seconds() - m_lastLook < LookMs / 1000.0)
        return;
    for (;;) {
        if (!m_jobs.empty())
            m_lastLook = m_seconds();
        // look() returns true for a job that needs no more following, whether it printed or not.
        std::erase_if(m_jobs, [&](Followed& job) { return look(job); });
        // stop is asked after the pass, so the jobs are looked at once even when it is already
        // true.
        if (m_jobs.empty() || !sleeper || (stop && stop()))
            return;
        sleeper->sleepMs(LookMs);
    }
}

int SpoolFollower::waitingAt(const std::string& queue) const
{
    return static_cast<int>(std::count_if(m_jobs.begin(), m_jobs.end(), [&](const Followed& f) { return f.job.queue == queue; }));
}

// Passes a queue's state to the printer listener when the issue, the waiting count or the noteno
// differs from the last report. A changed message alone is not passed on. The first report for a
// queue goes out even when it has no issue to tell.
void SpoolFollower::report(const std::string& queue, PrinterIssue issue, std::string_view noteno,
    const std::string& message, int waiting)
{
    if (!m_deps.printers)
        return;
    PrinterReport now { queue, issue, waiting, std::string(noteno), issue == PrinterIssue::None ? std::string() : message };
    const auto last = m_lastReport.find(queue);
    // The same look again is no news.
    if (last != m_lastReport.end() && last->second.issue == now.issue && last->second.jobsWaiting == now.jobsWaiting
        && last->second.noteno == now.noteno)
        return;
    m_lastReport[queue] = now;
    m_deps.printers->printerReport(now);
}

void SpoolFollower::endLine(const Followed& job, std::string_view sameLine, std::string_view ownLine)
{
    // An unchanged mark means the job's own line is still the last one, so the result is appended
    // to it with "+". Otherwise, or with a zero mark, a full line naming the job is written.
    if (job.lineMark && m_deps.log.lineMark() == job.lineMark)
        m_deps.log.myShowAndSCROLL(sameLine, "+");
    else
        m_deps.log.myShowAndSCROLL(ownLine);
}

// Counts only the acknowledgements that got through. settleOffered() calls acknowledgeJob()
// directly, so its jobs are not in this count.
bool SpoolFollower::acknowledgeFollowed(std::int64_t id)
{
    std::optional<Error> journalError;
    const bool told = acknowledgeJob(m_deps, id, &journalError);
    if (told)
        ++m_acknowledged;
    return told;
}

// Records a Failed entry for a job the spooler will not print. Start and end are the same moment,
// and a record that fails does not stop the release.
void SpoolFollower::releasedToHistory(std::int64_t id, std::string_view noteno, const std::string& queue,
    PrinterIssue issue)
{
    if (!m_deps.history)
        return;
    HistoryEntry entry;
    entry.queueId = id;
    entry.noteno = std::string(noteno);
    entry.printer = queue;
    entry.started = m_deps.history->now();
    entry.ended = entry.started;
    entry.result = HistoryResult::Failed;
    entry.errorCode = std::string(issueSpelling(issue));
    entry.errorText = std::string(issueText(issue));
    (void)m_deps.history->record(entry, nullptr);
}

// Here the message goes into the reason only for NotFinished, fewer issues than in issueWords(),
// and the advice travels as a field of its own.
void SpoolFollower::problem(std::int64_t id, std::string_view noteno, const std::string& queue, PrinterIssue issue,
    const std::string& message)
{
    if (!m_deps.printers)
        return;
    std::string reason(issueText(issue));
    if (!message.empty() && issue == PrinterIssue::NotFinished)
        reason += " (" + message + ")";
    m_deps.printers->jobProblem(JobProblem { id, std::string(noteno), queue, issue, reason, std::string(issueAdvice(issue)) });
}

bool SpoolFollower::look(Followed& job)
{
    // With no spooler to ask, the job is dropped at the first look, without an acknowledgement and
    // with its journal entry untouched.
    if (!m_deps.spoolWatch)
        return true;
    const SpoolStatus status = m_deps.spoolWatch->status(job.job);
    const double now = m_seconds();
    // The age of an issue restarts whenever the issue changes. A job spooled at 100 whose printer
    // went offline at 130 is judged at 150 with 50 seconds since spooling and 20 of that issue.
    if (status.issue != job.issue) {
        job.issue = status.issue;
        job.issueSince = now;
    }
    // Only the wait is set per job; the grace time is the default of FollowLimits.
    const FollowDecision decision = decideFollow(status, now - job.spooledAt, now - job.issueSince,
        FollowLimits { job.waitSeconds, FollowLimits {}.graceSeconds });
    const int othersWaiting = waitingAt(job.job.queue) - 1;
    switch (decision.step) {
    case FollowStep::Wait:
        report(job.job.queue, status.issue, job.noteno, status.message, othersWaiting + 1);
        return false;
    case FollowStep::Acknowledge: {
        report(job.job.queue, PrinterIssue::None, job.noteno, {}, othersWaiting);
        const bool told = acknowledgeFollowed(job.id);
        // The history row is marked only after the acknowledgement got through; row 0 means there
        // is none to mark. Likewise jobPrinted() below is not called when it failed.
        if (told && job.historyRow != 0 && m_deps.history)
            m_deps.history->acknowledged(job.historyRow);
        std::string words = "ok";
        if (!told)
            words += AckFailedWord;
        endLine(job, words, "打印完成 " + job.noteno + " ... " + words);
        if (m_deps.printers && told)
            m_deps.printers->jobPrinted(job.id);
        return true;
    }
    case FollowStep::Leave: {
        // It may still print: the journal keeps it as spooled and the next offer settles it.
        report(job.job.queue, decision.issue, job.noteno, status.message, othersWaiting + 1);
        const std::string words = issueWords(decision.issue, job.job.queue, status.message);
        endLine(job, words, "等待打印 " + job.noteno + ": " + words);
        // Remembered so that settleOffered() does not log the same reason again at the next offer.
        m_lastTold[job.id] = decision.issue;
        // This run's own copy of the journal entry, with the spooler's queue and job id, so the
        // job can still be asked about if the journal did not keep it.
        m_left[job.id] = JournalEntry { job.id, journalText(job.noteno), job.spooledText, JournalState::Spooled,
            journalOwner(m_deps), job.job.queue, job.job.jobId };
        // Bounds the memory used. A job dropped here can afterwards be recognised only through the
        // journal.
        while (m_left.size() > MaxLeft)
            m_left.erase(m_left.begin());
        problem(job.id, job.noteno, job.job.queue, decision.issue, status.message);
        return true;
    }
    case FollowStep::Release: {
        report(job.job.queue, decision.issue, job.noteno, status.message, othersWaiting);
        // Once the entry is gone from the journal, a new offer no longer finds the job there as
        // Spooled, which would keep it from being printed again.
        if (m_deps.journal)
            (void)m_deps.journal->forget(job.id, journalOwner(m_deps));
        releasedToHistory(job.id, job.noteno, job.job.queue, decision.issue);
        const std::string words = issueWords(decision.issue, job.job.queue, status.message);
        endLine(job, words, "未打印 " + job.noteno + ": " + words);
        problem(job.id, job.noteno, job.job.queue, decision.issue, status.message);
        return true;
    }
    }
    return true;
}

// True while the spooler may still print the job: it is followed, was left after its wait, or
// stands as Spooled in the journal.
bool SpoolFollower::holds(std::int64_t id, std::string_view noteno) const
{
    if (std::any_of(m_jobs.begin(), m_jobs.end(), [&](const Followed& f) { return f.id == id; }) || m_left.contains(id))
        return true;
    if (!m_deps.journal)
        return false;
    const std::optional<JournalEntry> entry = m_deps.journal->find(id, noteno, journalOwner(m_deps));
    return entry && entry->state == JournalState::Spooled;
}

// Decides what to do with a job offered again. Handled means it must not be printed now, because
// it is printed or may still be; nullopt leaves the job to the caller.
std::optional<JobEnd> SpoolFollower::settleOffered(std::int64_t id, std::string_view noteno)
{
    // No spooler to ask here: resendAcknowledgement takes what the spooler took as printed.
    if (!m_deps.spoolWatch)
        return std::nullopt;
    // Still followed (offered again on a later page, or after a check that ended early): it is
    // in hand already.
    if (std::any_of(m_jobs.begin(), m_jobs.end(), [&](const Followed& f) { return f.id == id; }))
        return JobEnd::Handled;
    std::optional<JournalEntry> entry;
    if (m_deps.journal)
        entry = m_deps.journal->find(id, noteno, journalOwner(m_deps));
    if (!entry || entry->state != JournalState::Spooled) {
        // A journal that could not keep it (a full disk) still has this run's record of it.
        const auto left = m_left.find(id);
        // The id alone is not enough: the noteno must match too, in the journalText() form in
        // which look() stored it.
        if (left == m_left.end() || left->second.noteno != journalText(noteno))
            return std::nullopt;
        entry = left->second;
    }
    const SpooledJob job { entry->spoolQueue, entry->spoolJob };
    const SpoolStatus status = m_deps.spoolWatch->status(job);
    switch (status.state) {
    case SpoolJobState::Completed: {
        m_lastTold.erase(id);
        m_left.erase(id);
        report(job.queue, PrinterIssue::None, noteno, {}, waitingAt(job.queue));
        m_deps.log.myShowAndSCROLL("确认打印 " + std::string(noteno) + " (已于 " + entry->printedAt + " 送往 " + job.queue
            + ") ... ");
        // Counted as the job in hand's acknowledgement by the routines.
        std::optional<Error> journalError;
        const bool told = acknowledgeJob(m_deps, id, &journalError);
        // Recorded only when the acknowledgement got through, as Resent, with the time it was
        // spooled as the start and now as the end.
        if (told && m_deps.history) {
            HistoryEntry done;
            done.queueId = id;
            done.noteno = std::string(noteno);
            done.printer = job.queue;
            done.started = entry->printedAt;
            done.ended = m_deps.history->now();
            done.result = HistoryResult::Resent;
            (void)m_deps.history->record(done, nullptr);
            if (m_deps.notes)
                m_deps.notes->historyRecorded = true;
        }
        // The routines tell the window that the job printed, as for any job in hand.
        m_deps.log.myShowAndSCROLL(told ? std::string("ok") : "ok" + std::string(AckFailedWord), "+");
        return JobEnd::Handled;
    }
    case SpoolJobState::Ended: {
        m_lastTold.erase(id);
        m_left.erase(id);
        // An ended job without a reason is told as JobGone, so the history and the log have
        // something to name.
        const PrinterIssue issue = status.issue == PrinterIssue::None ? PrinterIssue::JobGone : status.issue;
        // Forgotten before nullopt is returned, so the caller's new print does not meet the old
        // Spooled entry.
        if (m_deps.journal)
            (void)m_deps.journal->forget(id, journalOwner(m_deps));
        releasedToHistory(id, noteno, job.queue, issue);
        m_deps.log.myShowAndSCROLL("重新打印 " + std::string(noteno) + ": " + std::string(issueText(issue)) + " " + job.queue);
        return std::nullopt;
    }
    case SpoolJobState::Waiting:
        break;
    }
    // Its wait was spent when it was spooled: one look a check, told again only when the reason
    // changes, so that a printer left switched off does not fill the log.
    const PrinterIssue issue = status.issue == PrinterIssue::None ? PrinterIssue::NotFinished : status.issue;
    // This job itself is waiting, so at least 1 is reported even when the spooler counts 0.
    report(job.queue, issue, noteno, status.message, std::max(1, status.jobsWaiting));
    const auto told = m_lastTold.find(id);
    if (told == m_lastTold.end() || told->second != issue) {
        m_lastTold[id] = issue;
        m_deps.log.myShowAndSCROLL("等待打印 " + std::string(noteno) + ": " + issueWords(issue, job.queue, status.message));
        problem(id, noteno, job.queue, issue, status.message);
    }
    // Bounds the memory used; a job whose entry is dropped has its reason told once more at its
    // next offer.
    while (m_lastTold.size() > 1000)
        m_lastTold.erase(m_lastTold.begin());
    // Handled although nothing was acknowledged: the spooler still has the job, and printing it
    // now could put it on paper twice.
    return JobEnd::Handled;
}

} // namespace tarnvel::print
