#pragma once

#include "core/print/printeraddress.h"
#include "engine/output/rawprint/monoraster.h"

#include <string>

namespace tarnvel::engine {

// The printer command sets, as bytes. Each function gives one piece of a job; a job is put
// together by the raw printer (rawprinter.h).
namespace escpos {
    // ESC @, then ESC t n where a code page is given.
    std::string initialise(int codePage = -1);
    // The page in the image command given; runs of white rows are fed past (ESC J) instead of
    // sent as dots. GS v 0 and GS ( L: bands of at most 256 rows, each GS ( L band stored and
    // printed at once. ESC * 33: bands of 24 rows, three bytes a column, the last band made whole
    // with white rows; the line spacing is 24 dots while it prints and the default after.
    std::string raster(const MonoRaster& page, print::ImageCommand command = print::ImageCommand::GsV0);
    // Feeds the paper past the cutter and cuts it as the address says (ESC d, GS V).
    std::string feedAndCut(print::CutMode cut);
    std::string drawerKick(int pin = 2);          // ESC p m 25 250 (m 0: pin 2, 1: pin 5)
    // A one-line test page: ESC @, the text, LF, feed and cut.
    std::string testPage(const std::string& text, print::CutMode cut);
} // namespace escpos

namespace tspl {
    // SIZE, GAP (BLINE for black-mark paper), DIRECTION, DENSITY and SPEED where set.
    std::string setup(const print::PrinterAddress& address, double widthMm, double heightMm);
    // CLS, the page as BITMAP (0 bit = dot), the printer's own barcodes (`natives`, commands as
    // below), PRINT 1,copies.
    std::string label(const MonoRaster& page, int copies, const std::string& natives = {});
    // Coordinates and sizes in dots; no human-readable line (the page draws its own).
    std::string barcode128(int x, int y, int height, int module, const std::string& data);
    std::string qrCode(int x, int y, int cell, const std::string& data);
} // namespace tspl

namespace zpl {
    // ^XA ^PW ^LL, the page as ^GFA, ^PQ copies, ^XZ.
    std::string label(const MonoRaster& page, int copies, const std::string& natives = {});
    std::string barcode128(int x, int y, int height, int module, const std::string& data);
    std::string qrCode(int x, int y, int magnification, const std::string& data);
} // namespace zpl

// A language's job as the raw printer puts it together (what it knows of the language besides
// the bytes is print::rawLanguage()).
struct LanguageCommands {
    // Before the first page (ESC @; TSPL's SIZE and GAP for the first page's size).
    std::string (*jobStart)(const print::PrinterAddress& address, double widthMm, double heightMm);
    // One page with the printer's own barcodes `natives`: a part of a receipt's roll, or a
    // label printed `copies` times.
    std::string (*page)(const print::PrinterAddress& address, const MonoRaster& raster, int copies, const std::string& natives);
    // After each copy of a receipt (feed and cut); labels have none.
    std::string (*copyEnd)(const print::PrinterAddress& address);
    // After the job (the drawer).
    std::string (*jobEnd)(const print::PrinterAddress& address);
    // The printer's own barcodes, for languages that have them (rawLanguage().nativeBarcodes).
    std::string (*barcode128)(int x, int y, int height, int module, const std::string& data);
    std::string (*qrCode)(int x, int y, int cell, const std::string& data);
    // A test page: receipts print `text` in their own font, labels print `label`.
    std::string (*testPage)(const print::PrinterAddress& address, const std::string& text, const MonoRaster& label);
};

const LanguageCommands& languageCommands(print::RawLanguage language);

// The size of a label printer's test label.
constexpr double TestLabelWidthMm = 40;
constexpr double TestLabelHeightMm = 15;

} // namespace tarnvel::engine
