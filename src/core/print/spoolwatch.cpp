/*
 * Turns what the spooler tells about a job into operator words and into a decision on whether to
 * go on following it. One constant table holds the wording and the grace flag of the issues, and
 * the small accessors read it by enum value. decideFollow keeps no state: its caller measures the
 * elapsed times and passes them in with the limits, so the same arguments give the same decision.
 */
#include "core/print/spoolwatch.h"

#include <array>

namespace tarnvel::print {

namespace {

    struct IssueWords {
        PrinterIssue issue;
        std::string_view spelling;
        std::string_view text;
        std::string_view advice;
        // True lets the issue last for graceSeconds before the job is left; false leaves a waiting
        // job at first sight, except for None and NoSpooler, which only the overall wait ends.
        bool grace;
    };

    // The advice says what the operator does and whether the document comes by itself: a job
    // that is still spooled prints once the printer can, one that is released is printed again
    // at the next check.
    constexpr std::array Words {
        IssueWords { PrinterIssue::None, "ready", "", "", false },
        IssueWords { PrinterIssue::QueueStopped, "queue-stopped", "打印队列已停止",
            "请在系统的打印机设置中恢复该打印机，单据会自动打印", false },
        IssueWords { PrinterIssue::QueueRejecting, "queue-rejecting", "打印队列不接收作业",
            "请在系统的打印机设置中允许该打印机接收作业，单据会自动补打", false },
        IssueWords { PrinterIssue::PaperOut, "paper-out", "打印机缺纸", "请装纸后无需操作，单据会自动补打", true },
        IssueWords { PrinterIssue::PaperJam, "paper-jam", "打印机卡纸", "请清除卡纸后无需操作，单据会自动补打", true },
        IssueWords { PrinterIssue::DoorOpen, "door-open", "打印机盖未关", "请关好打印机盖后无需操作，单据会自动补打", true },
        IssueWords { PrinterIssue::Offline, "offline", "打印机未连接",
            "请检查打印机电源和连接线（网线），连通后单据会自动补打", true },
        IssueWords { PrinterIssue::PrinterMissing, "printer-missing", "打印机不存在",
            "请检查报表格式中设定的打印机名称，或在系统中添加该打印机", false },
        IssueWords { PrinterIssue::PrinterFault, "printer-fault", "打印机故障", "请查看打印机的提示并排除故障，单据会自动补打",
            false },
        IssueWords { PrinterIssue::JobStopped, "job-stopped", "打印作业已停止",
            "请在系统的打印机设置中恢复该作业，单据会自动打印", false },
        IssueWords { PrinterIssue::JobHeld, "job-held", "打印作业被挂起", "请在系统的打印机设置中释放该作业，单据会自动打印",
            false },
        IssueWords { PrinterIssue::JobCancelled, "job-cancelled", "打印作业已取消", "无需操作，单据会在下次检查时重新打印",
            false },
        IssueWords { PrinterIssue::JobAborted, "job-aborted", "打印作业被系统中止", "无需操作，单据会在下次检查时重新打印",
            false },
        IssueWords { PrinterIssue::JobGone, "job-gone", "打印作业已不存在", "无需操作，单据会在下次检查时重新打印", false },
        IssueWords { PrinterIssue::NotFinished, "not-finished", "打印机长时间未完成打印",
            "请检查打印机是否开机并已连接，单据打印完成后会自动确认", false },
        IssueWords { PrinterIssue::NoSpooler, "no-spooler", "系统打印服务无法连接",
            "请检查系统的打印服务（CUPS）是否在运行，单据会自动确认", false },
    };

    // Evaluated at compile time, so a row out of place stops the build instead of giving an issue
    // another one's words.
    constexpr bool inOrder()
    {
        for (std::size_t i = 0; i < Words.size(); ++i)
            if (static_cast<std::size_t>(Words[i].issue) != i)
                return false;
        return true;
    }
    static_assert(inOrder(), "one entry per issue, in the enum's order");

    // Indexes without a range check, relying on the row order asserted above. The table has static
    // storage, so the views handed out stay valid.
    const IssueWords& words(PrinterIssue issue) { return Words[static_cast<std::size_t>(issue)]; }

} // namespace

std::string_view issueText(PrinterIssue issue) { return words(issue).text; }
std::string_view issueAdvice(PrinterIssue issue) { return words(issue).advice; }
bool issueNeedsGrace(PrinterIssue issue) { return words(issue).grace; }
std::string_view issueSpelling(PrinterIssue issue) { return words(issue).spelling; }

FollowDecision decideFollow(const SpoolStatus& status, double sinceSpooled, double issueFor, const FollowLimits& limits)
{
    switch (status.state) {
    case SpoolJobState::Completed:
        return { FollowStep::Acknowledge, PrinterIssue::None };
    case SpoolJobState::Ended:
        // An end without a stated reason becomes JobGone, so a release carries an issue with words
        // to show.
        return { FollowStep::Release, status.issue == PrinterIssue::None ? PrinterIssue::JobGone : status.issue };
    case SpoolJobState::Waiting:
        break;
    }
    const PrinterIssue issue = status.issue;
    // Nothing passes by itself here: a stopped queue or job waits for someone to resume it.
    if (issue != PrinterIssue::None && issue != PrinterIssue::NoSpooler && !issueNeedsGrace(issue))
        return { FollowStep::Leave, issue };
    // With the default 15 seconds, PaperOut seen for 14 seconds still waits and at 15 is left.
    if (issueNeedsGrace(issue) && issueFor >= limits.graceSeconds)
        return { FollowStep::Leave, issue };
    // Counts from spooling, whatever the issue's own age: with the default 120 seconds, a job
    // spooled 120 seconds ago is left even if PaperOut was first seen just now, and keeps PaperOut
    // as its reason.
    if (sinceSpooled >= limits.waitSeconds)
        return { FollowStep::Leave, issue == PrinterIssue::None ? PrinterIssue::NotFinished : issue };
    return { FollowStep::Wait, issue };
}

} // namespace tarnvel::print
