#pragma once

#include "core/common/result.h"
#include "core/print/printeraddress.h"
#include "core/print/rawsession.h"
#include "engine/output/rawprint/rawlinks.h"

#include <memory>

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
Result<std::unique_ptr<print::RawLink>> openDevice(const print::PrinterAddress& address, const RawLinkLimits& limits);

} // namespace tarnvel::engine::rawlinks
