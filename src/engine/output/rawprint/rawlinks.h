#pragma once

#include "core/common/result.h"
#include "core/print/printeraddress.h"
#include "core/print/rawsession.h"

#include <memory>
#include <string>

namespace tarnvel::engine {

// Time limits of a raw printer link, in milliseconds: a printer that is switched off or stops
// reading fails the job within them instead of holding the queue.
struct RawLinkLimits {
    int connectMs = 3000; // TCP connect
    int writeMs = 5000;   // a write that makes no progress for this long fails
};

// Opens the link an address names: a TCP connection, the device file, or a raw job on the CUPS
// queue called `jobName` (whose bytes are submitted when the link is closed). A printer that
// cannot be reached is CoreError::PrinterOffline, a raw queue that does not exist
// PrinterMissing; where: the address.
Result<std::unique_ptr<print::RawLink>> openRawLink(const print::PrinterAddress& address, const std::string& jobName,
    const RawLinkLimits& limits = {});

} // namespace tarnvel::engine
