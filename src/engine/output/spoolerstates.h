#pragma once

#include "core/print/rawstatus.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// What the Windows spooler says of a printer and of a job, read into this program's words. Pure
// (the flag values are the spooler's own, as GetPrinter and GetJob give them), so that every
// state the spooler can report is tested on any system, also those Wine never shows.
namespace tarnvel::engine::spooler {

// PRINTER_INFO_2's Status bits.
namespace printer {
    inline constexpr std::uint32_t Paused = 0x1;
    inline constexpr std::uint32_t Error = 0x2;
    inline constexpr std::uint32_t PaperJam = 0x8;
    inline constexpr std::uint32_t PaperOut = 0x10;
    inline constexpr std::uint32_t ManualFeed = 0x20;
    inline constexpr std::uint32_t PaperProblem = 0x40;
    inline constexpr std::uint32_t Offline = 0x80;
    inline constexpr std::uint32_t OutputBinFull = 0x800;
    inline constexpr std::uint32_t NotAvailable = 0x1000;
    inline constexpr std::uint32_t NoToner = 0x40000;
    inline constexpr std::uint32_t UserIntervention = 0x100000;
    inline constexpr std::uint32_t DoorOpen = 0x400000;
    // PRINTER_INFO_2's Attributes: "Use printer offline".
    inline constexpr std::uint32_t AttributeWorkOffline = 0x400;
} // namespace printer

// JOB_INFO_1's Status bits.
namespace job {
    inline constexpr std::uint32_t Paused = 0x1;
    inline constexpr std::uint32_t Error = 0x2;
    inline constexpr std::uint32_t Deleting = 0x4;
    inline constexpr std::uint32_t Spooling = 0x8;
    inline constexpr std::uint32_t Printing = 0x10;
    inline constexpr std::uint32_t Offline = 0x20;
    inline constexpr std::uint32_t PaperOut = 0x40;
    inline constexpr std::uint32_t Printed = 0x80;
    inline constexpr std::uint32_t Deleted = 0x100;
    inline constexpr std::uint32_t BlockedDevq = 0x200;
    inline constexpr std::uint32_t UserIntervention = 0x400;
    inline constexpr std::uint32_t Restart = 0x800;
    inline constexpr std::uint32_t Complete = 0x1000;
    inline constexpr std::uint32_t Retained = 0x2000;
} // namespace job

// What keeps a printer from printing, from its status and attributes; none when nothing does
// (a printer that is busy, warming up or low on toner still prints). A paused queue counts as
// offline: nothing comes out until someone resumes it.
std::optional<print::PrinterCondition> printerCondition(std::uint32_t status, std::uint32_t attributes);

// Where a spooled job stands.
enum class JobState {
    Waiting, // queued, spooling or printing
    Printed, // printed, or removed after printing
    Held,    // paused, in error, offline, out of paper, blocked: not printing until someone acts
    Removed, // deleted (or being deleted) before it printed
};

struct JobView {
    JobState state = JobState::Waiting;
    // Held: what holds it (the job's own bits, else the printer's); Removed: none.
    std::optional<print::PrinterCondition> condition;
};

// A job by its status bits and the printer's. A job in the list with Complete or Printed has
// printed even while it is being deleted.
JobView jobView(std::uint32_t jobStatus, std::uint32_t printerStatus, std::uint32_t printerAttributes);

// A job that is no longer in the spooler's list. `lastSeen` is its last view (none: it was never
// seen after StartDoc). The Windows spooler removes a printed job unless the queue keeps printed
// jobs, so a job gone without an error, whose last view held nothing, counts as printed (this is
// also all that Wine's spooler ever shows); gone while held or removed counts as not printed.
JobState goneJob(const std::optional<JobView>& lastSeen);

// A printer's words of its status bits for the log ("paused, paper out"); empty for none.
std::string statusWords(std::uint32_t status, std::uint32_t attributes);

} // namespace tarnvel::engine::spooler
