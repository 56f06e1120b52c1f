#pragma once

#include "core/print/rawstatus.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// USB printers of the usbprint class on Windows, found by their device interface paths
// ("\\?\usb#vid_0416&pid_5011#5&1a2b3c&0&3#{28d78fad-5a12-11d1-ae5b-0000f803a8c2}"). The path
// logic is pure so that it is tested on any system.
namespace tarnvel::engine::usbprint {

// The first path of the printer with this vendor and product id (case does not matter; a path
// that merely contains the digits elsewhere does not count); none when no path is its.
std::optional<std::string> pathOf(const std::vector<std::string>& interfacePaths, int vendor, int product);

// The printer's parallel-port status byte, as the driver reads it (IOCTL_USBPRINT_GET_LPT_STATUS):
// bit 5 paper empty, bit 4 selected, bit 3 no error.
print::PrinterCondition lptCondition(std::uint8_t status);

} // namespace tarnvel::engine::usbprint
