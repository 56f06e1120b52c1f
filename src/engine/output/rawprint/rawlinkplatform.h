#pragma once

#include "core/common/result.h"
#include "core/print/printeraddress.h"
#include "core/print/rawsession.h"
#include "engine/output/rawprint/rawlinks.h"

#include <memory>

// The links that speak to the operating system directly, one implementation per platform
// (rawlinks_posix.cpp, rawlinks_win.cpp); openRawLink chooses among them and the spooler's raw
// queue.
namespace tarnvel::engine::rawlinks {

// A TCP connection to HOST:PORT within limits.connectMs; a printer that cannot be reached is
// CoreError::PrinterOffline. flush() waits until the peer acknowledged every byte.
Result<std::unique_ptr<print::RawLink>> openTcp(const print::PrinterAddress& address, const RawLinkLimits& limits);

// The device file, which must be a character device (a symbolic link to one is fine): anything
// else is refused with CoreError::NotADevice before a byte is written. Opened for reading too
// where the device allows, so that the status can be read; never created or truncated. A device
// that is absent or busy is CoreError::PrinterOffline.
Result<std::unique_ptr<print::RawLink>> openDevice(const print::PrinterAddress& address, const RawLinkLimits& limits);

#ifdef _WIN32
// A USB printer of the usbprint class by its vendor and product id (SetupAPI); one that is not
// plugged in is CoreError::PrinterOffline.
Result<std::unique_ptr<print::RawLink>> openUsb(const print::PrinterAddress& address, const RawLinkLimits& limits);

// A raw job on a printer installed in Windows: the printer's state is asked first (a printer
// that is offline, out of paper or paused fails the job before it is spooled), the job is
// followed after EndDocPrinter until it printed, and one that does not print is deleted.
Result<std::unique_ptr<print::RawLink>> openSpool(
    const print::PrinterAddress& address, const std::string& jobName, const RawLinkLimits& limits);

// What the spooler says of an installed printer now, without a job.
Result<print::RawStatus> spoolStatus(const print::PrinterAddress& address);
#endif

} // namespace tarnvel::engine::rawlinks
