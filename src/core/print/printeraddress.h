#pragma once

#include "core/common/result.h"

#include <optional>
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
    Serial,    // escpos:/dev/ttyUSB0?baud=9600 (a device path of a serial port or /dev/rfcomm*)
    Usb,       // escpos+usb://VVVV:PPPP, the USB printer with that vendor and product id
};

enum class CutMode { Full, Partial, None };

// How a receipt printer is sent a raster: GS v 0 (raster bit image, most printers), ESC * 33
// (24-dot double-density bit image, band by band: older and many compatible printers) or GS ( L
// (the graphics buffer, stored then printed).
enum class ImageCommand { GsV0, EscStar, GsL };

// Serial line settings (a serial port or Bluetooth serial device).
enum class Parity { None, Even, Odd };
enum class FlowControl { None, RtsCts, XonXoff };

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
    int usbVendor = 0;  // Usb
    int usbProduct = 0; // Usb
    int baud = 9600;    // Serial
    Parity parity = Parity::None;
    FlowControl flow = FlowControl::None;
    std::string profile; // the printer profile whose fields are the defaults (printerprofiles.h)
    int dots = 0;       // printable width in dots
    int dpi = 203;
    bool drawer = false; // kick the cash drawer after a receipt
    CutMode cut = CutMode::Full;
    int drawerPin = 2;  // the drawer connector pin pulsed: 2 or 5
    ImageCommand image = ImageCommand::GsV0;
    int codePage = -1;  // ESC t n after ESC @; -1: the printer's own
    bool askStatus = true; // status=0: the printer answers no status, it is not asked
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

// Whether a device path is a serial line (a serial port, a USB serial adapter, Bluetooth serial),
// whose line settings (baud, parity, flow) are set when it is opened.
bool isSerialDevice(std::string_view device);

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

// Where a raw printer's head lies across a page `paperWidthMm` wide, in page millimetres: the
// paper is centred on the head to whole dots, as the raster is (monoraster.h). A 58 mm roll on a
// 384-dot head prints from 5 mm to 53 mm, an 80 mm roll on 576 dots from 4 mm to 76 mm.
struct PrintHead {
    double leftMm = 0;
    double widthMm = 0;
    int dots = 0;
    double rightMm() const { return leftMm + widthMm; }
};
PrintHead printHead(const PrinterAddress& address, double paperWidthMm);

// The head of the receipt printer a template names (`printer` as in its page settings), when
// that is a raw printer address that reads; a system queue has no head to speak of, and a label
// printer's raster is the label.
std::optional<PrintHead> printHeadOf(std::string_view printer, double paperWidthMm);

// The language's name as in the address ("escpos", "tspl", "zpl").
std::string_view languageName(RawLanguage language);

} // namespace tarnvel::print
