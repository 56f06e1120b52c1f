#pragma once

#include "core/print/spoolwatch.h"
#include "engine/output/spoolerstates.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace tarnvel::engine {

// The few functions of the Windows spooler that following a job needs (OpenPrinterW with
// GetPrinterW level 2, GetJobW and EnumJobsW level 1, EnumPrintersW), behind an interface so that
// every state a real spooler can report is tested with a fake; Wine's spooler shows almost none.
class WindowsSpooler {
public:
    struct Printer {
        std::uint32_t status = 0;     // PRINTER_INFO_2 Status
        std::uint32_t attributes = 0; // PRINTER_INFO_2 Attributes
        int jobs = 0;                 // the jobs queued at it
    };
    struct Job {
        int id = 0;
        std::uint32_t status = 0; // JOB_INFO_1 Status
        std::string document;     // the name StartDoc gave it
    };
    enum class Lookup { Found, NoPrinter, NoJob, Failed };

    virtual ~WindowsSpooler() = default;
    virtual Lookup printer(const std::string& name, Printer& out) = 0;
    virtual Lookup job(const std::string& printer, int id, Job& out) = 0;
    virtual Lookup jobs(const std::string& printer, std::vector<Job>& out) = 0;
    virtual std::vector<std::string> printers() = 0;
};

#ifdef _WIN32
// The spooler of this Windows.
std::unique_ptr<WindowsSpooler> makeWindowsSpooler();
#endif

// A job on a printer installed in Windows, by the id StartDoc gave it: printed (or removed after
// printing) is completed; deleted before it printed is ended; paused, in error, offline, out of
// paper waits with its reason (the follower's rules decide how long). The spooler removes a
// printed job unless the printer keeps printed documents, so a job that is gone is completed when
// it was last seen waiting or printing, and ended when it was last seen held.
class WindowsJobWatch final : public print::SpoolWatch {
public:
    explicit WindowsJobWatch(std::shared_ptr<WindowsSpooler> spooler);
    print::SpoolStatus status(const print::SpooledJob& job) override;

private:
    std::shared_ptr<WindowsSpooler> m_spooler;
    std::map<std::pair<std::string, int>, spooler::JobView> m_lastSeen;
};

// The id of the newest job at `printer` named `document`, 0 when there is none (a job the
// spooler already printed and removed, as Wine's always is at once).
int spooledJobId(WindowsSpooler& spooler, const std::string& printer, const std::string& document);

// Whether a job whose name ends with `nameEnd` is queued at any printer.
bool anyJobNamed(WindowsSpooler& spooler, const std::string& nameEnd);

} // namespace tarnvel::engine
