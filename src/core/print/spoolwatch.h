#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// Following a job that the system spooler took, until it has printed or cannot print. The
// spooler behind the interface is the platform's (CUPS on Linux); the decisions over what it
// tells are the same everywhere.
namespace tarnvel::print {

// What keeps a printer (or a job at it) from printing, as far as the spooler or the printer
// tells. Each has the words the operator reads and what to do about it.
enum class PrinterIssue {
    None,           // ready, or printing
    QueueStopped,   // the spooler's queue is stopped: it holds its jobs until it is resumed
    QueueRejecting, // the queue takes no new jobs
    PaperOut,       // the printer reports no paper (or labels)
    PaperJam,       // paper jam
    DoorOpen,       // a door or cover is open
    Offline,        // switched off, not connected, or not answering
    PrinterMissing, // no such printer
    PrinterFault,   // any other fault the printer reports
    JobStopped,     // the job itself was stopped
    JobHeld,        // the job is held
    JobCancelled,   // cancelled at the spooler: it will never print
    JobAborted,     // the spooler gave the job up
    JobGone,        // the spooler no longer knows the job
    NotFinished,    // the job did not end within the wait, and the spooler told no reason
    NoSpooler,      // the spooler itself could not be asked
};

// "打印机缺纸", "打印队列已停止", ...; empty for None.
std::string_view issueText(PrinterIssue issue);
// What the operator does next: "请装纸后无需操作，单据会自动补打", ...; empty for None.
std::string_view issueAdvice(PrinterIssue issue);
// A condition a printer often reports for a moment (waking, warming up, the last sheet drawn
// in): a job waits it out for a grace before it is given up.
bool issueNeedsGrace(PrinterIssue issue);
// A spelling for the history and the command line ("paper-out", ...).
std::string_view issueSpelling(PrinterIssue issue);

// A job as the spooler named it when it took it.
struct SpooledJob {
    std::string queue; // the queue's own name
    int jobId = 0;
};

// Where a spooled job stands.
enum class SpoolJobState {
    Waiting,   // pending, held, processing or stopped: it may still print
    Completed, // the spooler (its backend) handed the whole job to the device
    Ended,     // cancelled, aborted or unknown to the spooler: it will never print
};

struct SpoolStatus {
    SpoolJobState state = SpoolJobState::Waiting;
    // Waiting: what holds the job, if anything is told; Ended: why it ended.
    PrinterIssue issue = PrinterIssue::None;
    std::string message; // the printer's own message, as the spooler has it; may be empty
    int jobsWaiting = 0; // jobs the queue holds that have not printed yet, this one included
};

// The platform's spooler, asked about one job and its queue. Each call asks afresh.
class SpoolWatch {
public:
    virtual ~SpoolWatch() = default;
    virtual SpoolStatus status(const SpooledJob& job) = 0;
};

// A printer's state as the jobs that used it last found it, for the window's printer panel and
// its notifications.
struct PrinterReport {
    std::string printer;       // queue name or raw printer address, as the template names it
    PrinterIssue issue = PrinterIssue::None;
    int jobsWaiting = 0;       // jobs that wait at this printer
    std::string noteno;        // the document of the job that found this state
    std::string message;       // the printer's own message, where told
};

// A job that did not print (or not yet), for the window's list of problems.
struct JobProblem {
    std::int64_t queueId = 0;
    std::string noteno;
    std::string printer;       // may be empty: the job failed before its output
    PrinterIssue issue = PrinterIssue::None; // None: not the printer's (data, template, journal)
    std::string reason;        // the words its log line ended with
    std::string advice;        // what the operator does next
};

// Told how the printers and the jobs are doing, on the thread that prints.
class PrinterReports {
public:
    virtual ~PrinterReports() = default;
    virtual void printerReport(const PrinterReport& report) = 0;
    virtual void jobProblem(const JobProblem& problem) { (void)problem; }
    // The job printed (or was acknowledged after printing): its problem, if any, is over.
    virtual void jobPrinted(std::int64_t queueId) { (void)queueId; }
};

// The advice for a job that failed without its printer being at fault.
inline constexpr std::string_view JobFaultAdvice = "请检查单据数据或报表格式，问题解决后单据会在下次检查时自动补打";

// How long a spooled job is followed before its acknowledgement is left to a later check.
struct FollowLimits {
    int waitSeconds = 120; // the setting "cupswait"
    int graceSeconds = 15; // how long a passing printer condition may last
};

// What to do with a followed job after one look at it.
enum class FollowStep {
    Wait,        // look again later
    Acknowledge, // it printed: acknowledge it
    Leave,       // it may still print but the wait is over: it stays unacknowledged and spooled,
                 // and is settled by its job id when the server offers it again
    Release,     // it will never print: it leaves the journal and is printed at the next offer
};

struct FollowDecision {
    FollowStep step = FollowStep::Wait;
    PrinterIssue issue = PrinterIssue::None; // why it was left or released
};

// One look's decision. `sinceSpooled`: seconds since the job was spooled; `issueFor`: seconds
// the status's issue has been seen without a break (0 at its first sighting).
FollowDecision decideFollow(const SpoolStatus& status, double sinceSpooled, double issueFor, const FollowLimits& limits);

} // namespace tarnvel::print
