/*
 * Keeps a record for each printer that failed and decides from it whether a job must wait. Call
 * beginCheck at the start of every queue check, because a failure in the current check holds the
 * printer even after its back-off has run out. A failure lengthens the hold, and success erases
 * the record.
 */
#include "core/print/printeroutages.h"

#include "core/common/coreerror.h"
#include "core/print/printeraddress.h"

#include <algorithm>

namespace tarnvel::print {

PrinterOutages::PrinterOutages(std::function<TimePoint()> now)
    : m_now(now ? std::move(now) : [] { return std::chrono::steady_clock::now(); })
{
}

bool PrinterOutages::isOutage(const Error& error)
{
    return error.code == CoreError::PrinterOffline || error.code == CoreError::LinkBroken;
}

std::string PrinterOutages::keyOf(std::string_view printer)
{
    // Addresses that differ in settings alone share a record; one that does not parse is keyed by
    // its text.
    if (isRawPrinterAddress(printer)) {
        if (const Result<PrinterAddress> address = parsePrinterAddress(printer))
            return printerKey(*address);
    }
    return std::string(printer);
}

void PrinterOutages::beginCheck()
{
    for (auto& [printer, outage] : m_outages) {
        outage.thisCheck = false;
        outage.told = false;
    }
}

void PrinterOutages::failed(std::string_view printer)
{
    Outage& outage = m_outages[keyOf(printer)];
    outage.failures = std::min(outage.failures + 1, 16);
    // The fourth failure gives 80 s and the fifth 160, cut to 120. Capping the count at 16 keeps
    // the shift within an int.
    const auto backOff = std::min<std::chrono::seconds>(FirstBackOff * (1 << (outage.failures - 1)), LongestBackOff);
    outage.retryAt = m_now() + backOff;
    outage.thisCheck = true;
    outage.told = true; // the failing job's own line tells it
}

void PrinterOutages::reached(std::string_view printer)
{
    if (m_outages.empty())
        return;
    if (const auto it = m_outages.find(keyOf(printer)); it != m_outages.end())
        m_outages.erase(it);
}

std::optional<PrinterOutages::Hold> PrinterOutages::held(std::string_view printer)
{
    if (m_outages.empty())
        return std::nullopt;
    const auto it = m_outages.find(keyOf(printer));
    if (it == m_outages.end())
        return std::nullopt;
    Outage& outage = it->second;
    const TimePoint now = m_now();
    if (!outage.thisCheck && now >= outage.retryAt)
        return std::nullopt;
    // Rounded up, so 0 means that no back-off is left.
    const auto left = std::chrono::ceil<std::chrono::seconds>(std::max(outage.retryAt - now, TimePoint::duration::zero()));
    const bool tell = !outage.told;
    outage.told = true;
    return Hold { left, tell };
}

} // namespace tarnvel::print
