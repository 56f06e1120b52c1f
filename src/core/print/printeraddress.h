#pragma once

#include "core/common/result.h"

#include <string>
#include <string_view>

namespace tarnvel::print {

// The command set a raw printer speaks: receipts (ESC/POS) or labels (TSPL, ZPL).
enum class RawLanguage { EscPos, Tspl, Zpl };

// How the bytes reach the printer.
enum class RawLinkKind {
    Tcp,       // escpos://HOST[:PORT], port 9100 when absent
    Device,    // escpos:/dev/usb/lp0
    CupsQueue, // escpos+cups://QUEUE, sent through the spooler as raw data
};

enum class CutMode { Full, Partial, None };

// A printer that takes the printer's own command set instead of a PDF, as a template's printer
// names it. Settings absent from the address keep the defaults below; 0 dots means "from the
// paper" (576 for an 80 mm roll, 384 for 58 mm).
struct PrinterAddress {
    RawLanguage language = RawLanguage::EscPos;
    RawLinkKind link = RawLinkKind::Tcp;
    std::string host;   // Tcp (an IPv6 address without its brackets)
    int port = 9100;    // Tcp
    std::string device; // Device: an absolute path
    std::string queue;  // CupsQueue
    int dots = 0;       // printable width in dots
    int dpi = 203;
    bool drawer = false; // kick the cash drawer after a receipt
    CutMode cut = CutMode::Full;
    bool blackMark = false; // TSPL: black-mark paper (BLINE instead of GAP)
    int density = -1;       // TSPL DENSITY; -1: the printer's own
    int speed = -1;         // TSPL SPEED; -1: the printer's own
    int pidWaitMs = 3000;   // how long to wait for the printer to say the document came out
    std::string text;       // the address as it was written, for the log

    double dotsPerMm() const { return dpi / 25.4; }
    bool operator==(const PrinterAddress&) const = default;
};

// Whether a template's printer is a raw printer address (its scheme is one of escpos, tspl, zpl,
// with or without "+cups"), as opposed to a system queue name or "Default". Says nothing about
// whether the rest of it reads.
bool isRawPrinterAddress(std::string_view printer);

// Reads an address; an address that does not read is an error with code
// CoreError::BadPrinterAddress, a lower-case message saying what is wrong and the address as where.
Result<PrinterAddress> parsePrinterAddress(std::string_view text);

// Writes an address back as text: the link's part, then only the settings that differ from the
// defaults, in a fixed order. parsePrinterAddress reads it back to the same fields.
std::string formatPrinterAddress(const PrinterAddress& address);

// The printer itself, its language and link without the settings of a job
// ("escpos://10.0.0.5:9100"): templates that name one printer with different settings share what
// is learnt of it under this name.
std::string printerKey(const PrinterAddress& address);

// The printable width in dots for a page `widthMm` wide: the address's own, else that of the
// roll (58 mm and narrower: 384 dots; wider: 576) at 203 dpi, scaled to the address's dpi; for
// labels, the page's width at the printer's dots.
int printableDots(const PrinterAddress& address, double widthMm);

// The language's name as in the address ("escpos", "tspl", "zpl").
std::string_view languageName(RawLanguage language);

} // namespace tarnvel::print
