#pragma once

#include <cstdint>
#include <string>

namespace tarnvel {

// How one job ended, as far as the queue check cares.
enum class JobEnd {
    Handled,        // printed, refused or skipped; the routine logged what happened
    JobFault,       // this job's data or template is at fault; logged on the job's line, the check goes on
    TransportFault, // the server could not be reached; the check ends with "网络异常,请检查..."
};

// The four print routines the queue dispatches to.
class PrintRoutines {
public:
    virtual ~PrintRoutines() = default;
    virtual JobEnd myPrintbar(std::int64_t id, const std::string& epid, const std::string& houseid) = 0;
    virtual JobEnd myPrintcalss(std::int64_t id, const std::string& classid) = 0;
    virtual JobEnd myPrintNoteh(std::int64_t progid, std::int64_t id, const std::string& idstr,
        const std::string& noteno) = 0;
    virtual JobEnd myPrintNote(std::int64_t progid, std::int64_t id, const std::string& idstr,
        const std::string& noteno) = 0;
};

} // namespace tarnvel
