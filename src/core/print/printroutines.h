#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace tarnvel {

class Sleeper;

// How one job ended, as far as the queue check cares.
enum class JobEnd {
    Handled,        // printed, refused or skipped; the routine logged what happened
    JobFault,       // this job's data or template is at fault; logged on the job's line, the check goes on
    TransportFault, // the server could not be reached; the check ends with "网络异常,请检查..."
};

// What the print routines did, counted over their lifetime: for the runner's exit status and
// for the soak benchmark. A job that was dispatched and did not raise `acknowledged` stays in
// the server's queue.
struct JobTally {
    long long printed = 0;      // outputs that succeeded (printer, file or preview)
    long long acknowledged = 0; // acknowledgements the server took, "no find" and resent ones included
    long long resent = 0;       // jobs offered again after a lost acknowledgement, not printed again
};

// A document job the check will dispatch after the one in hand, as its queue row tells it.
struct NextJob {
    std::int64_t progid = 0;
    std::int64_t id = 0;
    std::string idstr;
    std::string noteno;
    bool sizeAcross = false; // goes to myPrintNoteh
};

// The four print routines the queue dispatches to.
class PrintRoutines {
public:
    virtual ~PrintRoutines() = default;
    // A queue check begins; its jobs follow. A routine that wraps another passes it on.
    virtual void checkBegins() { }
    // The document job that follows the next dispatch, or none; its first requests may go out
    // while the job in hand prints. Nothing it fetches is acknowledged or printed before its
    // own dispatch. Routines that fetch nothing ahead ignore it.
    virtual void setNextJob(std::optional<NextJob> next) { (void)next; }
    // Forgets whatever was fetched ahead: the check ended (a stop, a pause, a failure).
    virtual void dropAhead() { }
    virtual JobEnd myPrintbar(std::int64_t id, const std::string& epid, const std::string& houseid) = 0;
    virtual JobEnd myPrintcalss(std::int64_t id, const std::string& classid) = 0;
    virtual JobEnd myPrintNoteh(std::int64_t progid, std::int64_t id, const std::string& idstr,
        const std::string& noteno) = 0;
    virtual JobEnd myPrintNote(std::int64_t progid, std::int64_t id, const std::string& idstr,
        const std::string& noteno) = 0;

    // The jobs a system spooler took and has not printed yet: one look at each (acknowledging
    // those that printed), or with `sleeper` a wait until each has printed, cannot print or has
    // waited its limit, unless `stop` ends it. Nothing where no job is followed.
    virtual void followSpooled(Sleeper* sleeper, const std::function<bool()>& stop)
    {
        (void)sleeper;
        (void)stop;
    }
    // Jobs acknowledged over the routines' lifetime, for the check's count of jobs that did not
    // print; negative where the routines do not count.
    virtual long long acknowledgedJobs() const { return -1; }
};

} // namespace tarnvel
