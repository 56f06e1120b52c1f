#pragma once

#include "core/common/result.h"
#include "core/print/printeraddress.h"
#include "core/print/rawsession.h"
#include "engine/output/rawprint/rawlinks.h"

#include <memory>
#include <optional>
#include <string>

#ifndef _WIN32
#include <termios.h>
#endif

// The links that speak to the operating system directly, one implementation per platform
// (rawlinks_posix.cpp); openRawLink chooses among them and the spooler's raw queue.
namespace tarnvel::engine::rawlinks {

// A TCP connection to HOST:PORT within limits.connectMs; a printer that cannot be reached is
// CoreError::PrinterOffline. flush() waits until the peer acknowledged every byte.
Result<std::unique_ptr<print::RawLink>> openTcp(const print::PrinterAddress& address, const RawLinkLimits& limits);

// The device file, which must be a character device (a symbolic link to one is fine): anything
// else is refused with CoreError::NotADevice before a byte is written. Opened for reading too
// where the device allows, so that the status can be read; never created or truncated. A device
// that is absent or busy is CoreError::PrinterOffline.
// A serial address (RawLinkKind::Serial) is set to its line settings, and is refused as not a
// device when it is no serial line. A device the user may not open is CoreError::NoPermission
// (NoSerialPermission for a serial port).
Result<std::unique_ptr<print::RawLink>> openDevice(const print::PrinterAddress& address, const RawLinkLimits& limits);

// The USB printer with the address's vendor and product id, wherever it is plugged in: its
// printer device (/dev/usb/lpN) found under the sysfs root `sysRoot`; none plugged in is
// CoreError::PrinterOffline.
Result<std::unique_ptr<print::RawLink>> openUsb(const print::PrinterAddress& address, const RawLinkLimits& limits,
    const std::string& sysRoot = "/sys");

#ifndef _WIN32
// A serial port's line as the address gives it: raw bytes, 8 data bits, one stop bit, its
// rate, parity and flow control, reads that return at once.
void serialLine(termios& tty, const print::PrinterAddress& address);
#endif

// The device of the first (by name) USB printer-class device with these ids under `sysRoot`.
std::optional<std::string> findUsbPrinter(const std::string& sysRoot, int vendor, int product);

} // namespace tarnvel::engine::rawlinks
