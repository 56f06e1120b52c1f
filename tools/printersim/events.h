#pragma once

#include <QImage>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

// What a printer made of the bytes it was sent: pages, cuts, drawer kicks, the requests it has
// to answer, and what it did not understand. The decoders of tools/printersim produce these in
// stream order; the simulated printers of the sandbox act on them.
namespace tarnvel::printersim {

enum class Protocol { EscPos, Tspl, Zpl };

// "escpos", "tspl", "zpl": the address scheme and the name in file names and the admin interface.
std::string protocolName(Protocol protocol);
std::optional<Protocol> protocolFromName(std::string_view name);

// A status request, by the command that asked it.
enum class StatusQuery {
    PrinterStatus, // ESC/POS DLE EOT 1
    OfflineCause, // ESC/POS DLE EOT 2
    ErrorCause, // ESC/POS DLE EOT 3
    PaperSensor, // ESC/POS DLE EOT 4
    TsplStatus, // TSPL <ESC>!?
    ZplHostStatus, // ZPL ~HS
};
std::string statusQueryName(StatusQuery query); // "DLE EOT 1", "<ESC>!?", "~HS"

// A printed page: 1-bit at the printer's dots (Format_Mono, index 1 black), `copies` times.
struct PageEvent {
    QImage image {};
    int copies = 1;
};

enum class CutKind { Full, Partial };

struct CutEvent {
    CutKind kind = CutKind::Full;
};

// ESC p m t1 t2 (or DLE DC4 1 m t): the pulse on the drawer's pin.
struct DrawerKickEvent {
    int pin = 0; // 0: connector pin 2, 1: pin 5
    int onMs = 0;
    int offMs = 0;
};

struct StatusRequestEvent {
    StatusQuery query = StatusQuery::PrinterStatus;
};

// GS ( H process-ID request: the printer answers once every byte before it has been printed.
struct ProcessIdEvent {
    std::string id {}; // d1..d4 as sent
};

// Text the printer was asked to print with its own fonts (ESC/POS text lines, TSPL TEXT, ZPL
// text fields). Recorded, not drawn: the pages hold graphics and native barcodes only.
struct TextEvent {
    std::string text {}; // the bytes as sent
};

// A barcode in the printer's own command set (TSPL BARCODE/QRCODE, ZPL ^BC/^BQ, ESC/POS GS k
// and GS ( k), with its content as the printer read it.
struct BarcodeEvent {
    std::string symbology {}; // "128", "QR", or the command's own name for the type
    std::string content {};
    int x = 0;
    int y = 0;
    int module = 0; // narrow bar, QR cell or magnification, in dots
    int height = 0; // bar height in dots (0 for QR)
    bool drawn = false; // on the page with whole-dot modules
};

// Bytes or a command the decoder did not understand, or a command beyond the decoder's bounds.
struct UnknownEvent {
    std::string what {};
};

using Event = std::variant<PageEvent, CutEvent, DrawerKickEvent, StatusRequestEvent, ProcessIdEvent,
    TextEvent, BarcodeEvent, UnknownEvent>;

} // namespace tarnvel::printersim
