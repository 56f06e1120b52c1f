#pragma once

#include "core/print/printeraddress.h"

#include <span>
#include <string_view>

namespace tarnvel::print {

// What a printer model is known to want, named in an address as profile=NAME: its fields are the
// address's defaults, and a setting written in the address overrides any of them.
struct PrinterProfile {
    std::string_view name;    // profile=NAME
    std::string_view caption; // for the designer's box
    RawLanguage language;
    int dots;                 // printable width
    ImageCommand image;
    CutMode cut;
    int drawerPin;            // 2 or 5
    bool answersStatus;       // DLE EOT
    bool answersProcessId;    // GS ( H
    int codePage;             // ESC t n; -1: left as the printer has it
};

std::span<const PrinterProfile> printerProfiles();
const PrinterProfile* printerProfile(std::string_view name);

// Sets the profile's fields on `address` (and its name).
void applyProfile(const PrinterProfile& profile, PrinterAddress& address);

} // namespace tarnvel::print
