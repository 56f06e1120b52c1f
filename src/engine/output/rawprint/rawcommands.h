#pragma once

#include "core/print/printeraddress.h"
#include "engine/output/rawprint/monoraster.h"

#include <string>

namespace tarnvel::engine {

// The printer command sets, as bytes. Each function gives one piece of a job; a job is put
// together by the raw printer (rawprinter.h).
namespace escpos {
    std::string initialise();                     // ESC @
    std::string raster(const MonoRaster& page);   // GS v 0 bands of at most 256 rows
    // Feeds the paper past the cutter and cuts it as the address says (ESC d, GS V).
    std::string feedAndCut(print::CutMode cut);
    std::string drawerKick();                     // ESC p 0 25 250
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

} // namespace tarnvel::engine
