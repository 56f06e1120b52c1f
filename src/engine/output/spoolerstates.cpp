/*
 * Reduces the spooler's status bits to a single condition, job state or log text, without calling
 * the spooler or keeping state. Several bits can be set at once, so the order of the tests decides
 * which one wins. jobView weighs a job's own bits against printerCondition's answer for its
 * printer, and goneJob judges a vanished job by its last view.
 */
#include "engine/output/spoolerstates.h"

namespace tarnvel::engine::spooler {

using print::PrinterCondition;

std::optional<PrinterCondition> printerCondition(std::uint32_t status, std::uint32_t attributes)
{
    // The most specific reason first: a printer out of paper usually also sets Error.
    if (status & printer::PaperOut)
        return PrinterCondition::PaperOut;
    if (status & printer::PaperJam)
        return PrinterCondition::PaperJam;
    if (status & printer::DoorOpen)
        return PrinterCondition::CoverOpen;
    if (status & (printer::Offline | printer::NotAvailable | printer::Paused))
        return PrinterCondition::Offline;
    // The offline setting lives in the attributes, not the status, so a status of 0 can still mean
    // Offline.
    if (attributes & printer::AttributeWorkOffline)
        return PrinterCondition::Offline;
    if (status & (printer::Error | printer::PaperProblem | printer::NoToner | printer::UserIntervention
                     | printer::OutputBinFull | printer::ManualFeed))
        return PrinterCondition::Fault;
    return std::nullopt;
}

JobView jobView(std::uint32_t jobStatus, std::uint32_t printerStatus, std::uint32_t printerAttributes)
{
    if (jobStatus & (job::Printed | job::Complete))
        return { JobState::Printed, std::nullopt };
    if (jobStatus & (job::Deleting | job::Deleted))
        return { JobState::Removed, std::nullopt };
    std::optional<PrinterCondition> own;
    // Error with PaperOut (0x42) gives PaperOut; a paused job becomes Offline here only when no
    // other reason is set.
    if (jobStatus & job::PaperOut)
        own = PrinterCondition::PaperOut;
    else if (jobStatus & job::Offline)
        own = PrinterCondition::Offline;
    else if (jobStatus & (job::Error | job::BlockedDevq | job::UserIntervention))
        own = PrinterCondition::Fault;
    else if (jobStatus & job::Paused)
        own = PrinterCondition::Offline;
    // A job with Error at a printer with DoorOpen turns from Fault into CoverOpen; a more specific
    // reason of the job's own stays.
    const std::optional<PrinterCondition> printers = printerCondition(printerStatus, printerAttributes);
    // The printer's reason is more telling than a job's bare "error".
    if (own == PrinterCondition::Fault && printers)
        own = printers;
    // With no reason of its own a job takes its printer's: one merely queued at a printer out of
    // paper is Held, not Waiting.
    if (!own)
        own = printers;
    if (own)
        return { JobState::Held, own };
    return { JobState::Waiting, std::nullopt };
}

JobState goneJob(const std::optional<JobView>& lastSeen)
{
    if (!lastSeen)
        return JobState::Printed;
    // No default label, so that the compiler can warn when a new JobState is not handled; the
    // return below covers values outside the enum.
    switch (lastSeen->state) {
    case JobState::Waiting:
    case JobState::Printed:
        return JobState::Printed;
    case JobState::Held:
    case JobState::Removed:
        return JobState::Removed;
    }
    return JobState::Removed;
}

std::string statusWords(std::uint32_t status, std::uint32_t attributes)
{
    static constexpr struct {
        std::uint32_t bit;
        const char* words;
    } Bits[] = {
        { printer::Paused, "paused" },
        { printer::Error, "error" },
        { printer::PaperJam, "paper jam" },
        { printer::PaperOut, "paper out" },
        { printer::ManualFeed, "manual feed" },
        { printer::PaperProblem, "paper problem" },
        { printer::Offline, "offline" },
        { printer::OutputBinFull, "output bin full" },
        { printer::NotAvailable, "not available" },
        { printer::NoToner, "no toner" },
        { printer::UserIntervention, "needs attention" },
        { printer::DoorOpen, "door open" },
    };
    // Words follow the table's order, and bits missing from the table add nothing.
    std::string out;
    for (const auto& b : Bits)
        if (status & b.bit)
            out += (out.empty() ? "" : ", ") + std::string(b.words);
    if (attributes & printer::AttributeWorkOffline)
        out += (out.empty() ? "" : ", ") + std::string("set to use the printer offline");
    return out;
}

} // namespace tarnvel::engine::spooler
