/*
 * Holds the table of known printer models and copies a chosen row into an address. Parsing applies
 * a row before the written settings, and formatting applies it to a blank address to see what
 * differs.
 */
#include "core/print/printerprofiles.h"

#include <array>

namespace tarnvel::print {

namespace {

    using enum ImageCommand;
    using enum CutMode;

    // The generic profiles are what most printers sold as "58 mm" or "80 mm" do; a model's row
    // holds what sets it apart (mostly the image command its firmware takes).
    constexpr std::array<PrinterProfile, 7> Profiles { {
        { "generic58", "通用 58 毫米小票打印机", RawLanguage::EscPos, 384, GsV0, Partial, 2, true, false, -1 },
        { "generic80", "通用 80 毫米小票打印机", RawLanguage::EscPos, 576, GsV0, Full, 2, true, false, -1 },
        { "generic80-escstar", "通用 80 毫米（旧型号，位图 ESC *）", RawLanguage::EscPos, 576, EscStar, Full, 2, true, false,
            -1 },
        { "epson-tm-t88", "Epson TM-T88 系列", RawLanguage::EscPos, 576, GsV0, Partial, 2, true, true, -1 },
        { "sprt-58", "SPRT 58 毫米", RawLanguage::EscPos, 384, EscStar, None, 2, false, false, -1 },
        { "jolimark-80", "Jolimark 80 毫米", RawLanguage::EscPos, 576, EscStar, Full, 2, true, false, -1 },
        { "star-escpos", "Star（ESC/POS 仿真）", RawLanguage::EscPos, 576, GsL, Partial, 2, true, false, -1 },
    } };

} // namespace

std::span<const PrinterProfile> printerProfiles() { return Profiles; }

// Matches the exact lower-case name, so callers lower theirs first. The pointer is into the
// constant table and stays valid; null means unknown.
const PrinterProfile* printerProfile(std::string_view name)
{
    for (const PrinterProfile& p : Profiles)
        if (p.name == name)
            return &p;
    return nullptr;
}

// Overwrites these fields whatever they held, so it must run before individual settings. The link,
// serial line and dpi stay as they were.
void applyProfile(const PrinterProfile& profile, PrinterAddress& address)
{
    address.profile = std::string(profile.name);
    address.dots = profile.dots;
    address.image = profile.image;
    address.cut = profile.cut;
    address.drawerPin = profile.drawerPin;
    address.askStatus = profile.answersStatus;
    // A printer that answers gets the struct's default wait of 3000 ms, the others 0.
    address.pidWaitMs = profile.answersProcessId ? PrinterAddress {}.pidWaitMs : 0;
    address.codePage = profile.codePage;
}

} // namespace tarnvel::print
