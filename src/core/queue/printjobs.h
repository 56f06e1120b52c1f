#pragma once

#include "core/print/joblog.h"
#include "core/print/jobsteps.h"
#include "core/print/printeroutages.h"
#include "core/print/printroutines.h"
#include "core/print/spoolfollower.h"

#include <map>
#include <set>
#include <string>
#include <string_view>

namespace tarnvel::print {

// The four print routines the queue check dispatches to, over one set of tables, one report
// output and one API client. A job found in the journal (printed, acknowledgement lost) is
// acknowledged again instead of printed. A data fault is logged once per job and run (JobLog),
// and so is the warning that a job's answers carried text that is not UTF-8.
class PrintJobs final : public PrintRoutines {
public:
    explicit PrintJobs(PrinterDeps deps);

    // What was learnt in the last check of printers that were not reached is kept, not the
    // hold for the rest of that check.
    void checkBegins() override;

    JobEnd myPrintbar(std::int64_t id, const std::string& epid, const std::string& houseid) override;
    JobEnd myPrintcalss(std::int64_t id, const std::string& classid) override;
    // Program ids without a size-across description end at once, not acknowledged, with the job's
    // line saying so (unknownTypeWords).
    JobEnd myPrintNoteh(std::int64_t progid, std::int64_t id, const std::string& idstr,
        const std::string& noteno) override;
    // Program ids outside the catalogue end at once, not acknowledged, with the job's line saying so.
    JobEnd myPrintNote(std::int64_t progid, std::int64_t id, const std::string& idstr,
        const std::string& noteno) override;
    void followSpooled(Sleeper* sleeper, const std::function<bool()>& stop) override;
    long long acknowledgedJobs() const override { return m_acknowledged + m_follower.acknowledged(); }
    void setNextJob(std::optional<NextJob> next) override { m_next = std::move(next); }
    void dropAhead() override;

    // For what others tell while a job runs (JobLog::aside): it comes after the job's line.
    LogSink& asideLog() { return m_jobLog.aside(); }

private:
    // What names a job in the history when it ends before its output.
    struct JobIdentity {
        HistoryDocument document {};
        std::string templateFile {};
        std::string_view noteno {}; // as the journal names it (label and shift jobs: their NOTEID)
    };

    // Runs one job; `name` names it in a warning line (the document number). A job that ends
    // before its output (refused, its data at fault, no template) is recorded in the history as
    // failed with the words it logged, once for as long as it fails the same way.
    template<typename Run>
    JobEnd job(std::int64_t id, std::string_view name, const JobIdentity& identity, Run run);
    // Tells the printer reports whether the job printed or what kept it from printing.
    void tellOutcome(std::int64_t id, std::string_view noteno, JobEnd end, const std::string& text);
    void recordEarlyEnd(std::int64_t id, const JobIdentity& identity, JobEnd end, const std::string& started,
        std::string text);
    // A document of the layout's catalogue row for the program id.
    JobEnd note(Layout layout, std::int64_t progid, std::int64_t id, const std::string& idstr, const std::string& noteno);
    // A job offered again that the journal knows: settled by the spooler's job id, or its lost
    // acknowledgement sent again; nothing when it has to be printed.
    std::optional<JobEnd> settleKnown(std::int64_t id, std::string_view noteno);

    JobLog m_jobLog;
    JobNotes m_notes;
    PrinterOutages m_outages; // unless the deps bring their own
    std::optional<NextJob> m_next;
    PrinterDeps m_deps; // the given ones, logging through m_jobLog, noting in m_notes
    SpoolFollower m_follower { m_deps };
    long long m_acknowledged = 0; // jobs acknowledged while in hand
    std::set<std::int64_t> m_warnedText; // queue ids whose damaged text was told in this run
    std::map<std::int64_t, std::string> m_lastEarlyEnd; // by queue id: the words last recorded
};

// The warning line of a job whose answers carried bytes that are not UTF-8.
std::string damagedTextLine(std::string_view name);

// The outcome words of a job whose program id no print routine knows: "单据类型 -1201 未知，未打印".
std::string unknownTypeWords(std::int64_t progid);

} // namespace tarnvel::print
