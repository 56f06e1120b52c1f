/*
 * Picks a USB printer's device path out of a list by vendor and product id, and turns a
 * parallel-port status byte into one printer condition.
 */
#include "engine/output/rawprint/usbprinters.h"

#include <cstdio>

namespace tarnvel::engine::usbprint {

namespace {
    std::string lowered(std::string text)
    {
        for (char& c : text)
            if (c >= 'A' && c <= 'Z')
                c = static_cast<char>(c - 'A' + 'a');
        return text;
    }
} // namespace

std::optional<std::string> pathOf(const std::vector<std::string>& interfacePaths, int vendor, int product)
{
    char ids[32];
    // Each id is cut to 16 bits and padded to four lowercase hex digits, so the text is 17
    // characters long, the 17 added below: vendor 0x416 gives vid_0416.
    std::snprintf(ids, sizeof ids, "vid_%04x&pid_%04x", static_cast<unsigned>(vendor & 0xffff),
        static_cast<unsigned>(product & 0xffff));
    for (const std::string& path : interfacePaths) {
        const std::string low = lowered(path);
        // The ids follow the bus name: "usb#vid_...&pid_...#" (a composite device's printer
        // function adds "&mi_NN").
        const std::size_t at = low.find(ids);
        if (at == std::string::npos || at == 0 || low[at - 1] != '#')
            continue;
        const char after = at + 17 < low.size() ? low[at + 17] : '\0';
        if (after == '#' || after == '&')
            return path;
    }
    return std::nullopt;
}

print::PrinterCondition lptCondition(std::uint8_t status)
{
    // Tested in order of precedence: 0x38 has the selected and no-error bits set yet is PaperOut,
    // 0x10 is Fault, 0x18 is Ready.
    if (status & 0x20)
        return print::PrinterCondition::PaperOut;
    if (!(status & 0x08))
        return print::PrinterCondition::Fault;
    if (!(status & 0x10))
        return print::PrinterCondition::Offline;
    return print::PrinterCondition::Ready;
}

} // namespace tarnvel::engine::usbprint
