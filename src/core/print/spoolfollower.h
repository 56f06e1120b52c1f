#pragma once

#include "core/common/clock.h"
#include "core/print/printjournal.h"
#include "core/print/printroutines.h"
#include "core/print/spoolwatch.h"

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarnvel::print {

struct PrinterDeps;

// The jobs the system spooler took and has not printed yet, followed until each has printed
// (then acknowledged), cannot print (then left to be printed again) or has waited its limit
// (then left unacknowledged, settled by its job id when the server offers it again). The queue
// check looks at them between jobs and waits for them at its end, so that a job waiting at one
// printer does not hold up the jobs for the others.
//
// A job's outcome completes its own log line while that line is still the log's last; otherwise
// it gets a line of its own naming the document.
class SpoolFollower {
public:
    // A steady clock in seconds; the default is the system's.
    using Seconds = std::function<double()>;
    // How often a wait looks at the jobs again.
    static constexpr int LookMs = 500;

    explicit SpoolFollower(PrinterDeps& deps, Seconds seconds = {});

    // The job was just spooled and recorded as such in the journal; `historyRow` is its
    // history row (0: none). Its log line is the last one.
    void add(std::int64_t id, std::string_view noteno, const SpooledJob& job, std::int64_t historyRow, int waitSeconds);

    // One look at each followed job (without `sleeper`: unless the last look is less than LookMs
    // ago); with `sleeper`, looks again every LookMs until no job is left to wait for or `stop`
    // says so.
    void follow(Sleeper* sleeper, const std::function<bool()>& stop = {});

    // A job the server offers again while its journal entry says spooled. Handled when the
    // spooler printed it (acknowledged now) or may still print it (left as it is); nothing when
    // it has to be printed: no spooled entry, or the spooler will never print it (the entry is
    // dropped).
    std::optional<JobEnd> settleOffered(std::int64_t id, std::string_view noteno);

    std::size_t following() const { return m_jobs.size(); }
    // The job is followed now, or the journal keeps it as spooled.
    bool holds(std::int64_t id, std::string_view noteno) const;
    // Jobs the follower acknowledged, over its lifetime.
    long long acknowledged() const { return m_acknowledged; }

private:
    struct Followed {
        std::int64_t id = 0;
        std::string noteno;
        SpooledJob job;
        std::int64_t historyRow = 0;
        int waitSeconds = 120;
        double spooledAt = 0;
        std::optional<std::uint64_t> lineMark; // the log's mark when its line was the last
        PrinterIssue issue = PrinterIssue::None;
        double issueSince = 0;
        std::string spooledText; // when it was spooled, "yyyy-mm-dd hh:mm:ss" where known
    };
    static constexpr std::size_t MaxLeft = 1000;

    // True when the job is done with (acknowledged, left or released).
    bool look(Followed& job);
    bool acknowledgeFollowed(std::int64_t id);
    void endLine(const Followed& job, std::string_view sameLine, std::string_view ownLine);
    void report(const std::string& queue, PrinterIssue issue, std::string_view noteno, const std::string& message,
        int waiting);
    void problem(std::int64_t id, std::string_view noteno, const std::string& queue, PrinterIssue issue,
        const std::string& message);
    void releasedToHistory(std::int64_t id, std::string_view noteno, const std::string& queue, PrinterIssue issue);
    int waitingAt(const std::string& queue) const;

    PrinterDeps& m_deps;
    Seconds m_seconds;
    std::vector<Followed> m_jobs;
    long long m_acknowledged = 0;
    double m_lastLook = -1e9; // when follow() last looked, on m_seconds
    std::map<std::int64_t, PrinterIssue> m_lastTold; // offered again while waiting: the issue last logged
    std::map<std::string, PrinterReport> m_lastReport; // by printer
    // The jobs this run left spooled, in case the journal could not keep them; by queue id.
    std::map<std::int64_t, JournalEntry> m_left;
};

// The words after a job's issue: the queue, the printer's own message where it explains, and
// what to do ("打印机缺纸 Q，请装纸后无需操作，单据会自动补打").
std::string issueWords(PrinterIssue issue, const std::string& queue, const std::string& message);

} // namespace tarnvel::print
