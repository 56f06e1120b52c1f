#pragma once

#include "core/common/result.h"
#include "core/print/printeraddress.h"
#include "core/print/rawsession.h"
#include "engine/output/printspooler.h"
#include "engine/output/rawprint/rawlinks.h"

#include <functional>
#include <string>

namespace tarnvel::engine {

// Prints a job on a raw receipt or label printer: asks its status, draws each page as it is laid
// out into a raster at the printer's dots and sends it in the printer's command set, then makes
// sure it came out (RawSession). ESC/POS: every copy is the whole document followed by a feed and
// a cut, the drawer kicked once after the last with drawer=1. TSPL and ZPL: one label a page,
// each printed `copies` times. Succeeds only when the printer took every byte and reported no
// fault; the receipt's printer is the address as written. `processId` tells this job's
// process-ID answer from another's; `traits`, where given, is what earlier jobs found out about
// this printer, and is updated (RawSession). `taken` is called the moment the printer took the
// last byte (RawSession::setTakenHandler), before the checks after the document.
Result<PrintReceipt> printRaw(const print::PrinterAddress& address, const std::string& jobName, const PageSource& pages,
    unsigned processId, const RawLinkLimits& limits = {}, print::RawPrinterTraits* traits = nullptr,
    std::function<void()> taken = {});

// The same over a link that is already open (closed by the session when the job is whole).
Result<PrintReceipt> printRaw(print::RawLink& link, const print::PrinterAddress& address, const PageSource& pages,
    unsigned processId, int statusWaitMs = 1500, print::RawPrinterTraits* traits = nullptr,
    std::function<void()> taken = {});

// Prepared pages on `printer` (empty: the report's own) as the service prints a job: a raw printer
// address through its command set, any other name through the system's spooler.
Result<PrintReceipt> printPreparedPages(const PreparedReport& report, const std::string& printer, const std::string& jobName);

// The printer's status, asked over its link (NoAnswer for a spooler's raw queue, which cannot
// tell); a printer that cannot be reached is an error (CoreError::PrinterOffline).
Result<print::RawStatus> rawPrinterStatus(const print::PrinterAddress& address, const RawLinkLimits& limits = {});

// Prints one line ("Tarnvel test OK") on the printer and returns its status as it was before;
// a printer that reports a fault prints nothing and fails with that fault.
Result<print::RawStatus> rawTestPrint(const print::PrinterAddress& address, const RawLinkLimits& limits = {});

} // namespace tarnvel::engine
