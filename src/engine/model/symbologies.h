#pragma once

#include "engine/model/model.h"

#include <string>
#include <string_view>
#include <vector>

namespace tarnvel::engine {

// One barcode kind, described once: its name in the file and caption in the designer, what
// data it carries, how it is drawn, what a label printer draws of it itself, and the file
// format version a template holding it needs. Encoding, the designer's picture, the template
// check, the property grid and the file all take it from here, so a new kind is one entry.
struct SymbologyInfo {
    // What data a kind carries.
    enum class Data {
        Ascii,        // printable ASCII (Code 128, Code 93)
        Code39,       // digits, capitals, space and - . $ / + %
        Codabar,      // digits and - $ : / . +, with or without start and stop letters A-D
        Gs1Digits,    // `digits` digits, or one more with a right check digit (EAN, UPC, ITF-14)
        Any,          // any text up to `maxBytes` bytes of UTF-8 (two-dimensional kinds)
    };
    // Which of a label printer's own barcodes draws it from its data; None: drawn as bars.
    enum class Native { None, Code128, QrCode };

    Symbology id;
    const char* name;
    const char* caption;
    int zint; // zint's symbology
    Data data;
    int digits; // Gs1Digits: without the check digit
    int maxBytes; // Any: the most the symbol holds
    const char* sample; // shown in the designer where the data is an expression
    bool twoDimensional; // scaled alike both ways, modules kept square
    Native native;
    int formatVersion; // the template file format version that first knew it
};

const std::vector<SymbologyInfo>& symbologies();
const SymbologyInfo& symbologyInfo(Symbology symbology);

// What is wrong with `data` for the kind, in the operator's words; empty when it can carry it.
std::string barcodeDataProblem(Symbology symbology, std::string_view data);
// The data as the encoder takes it: a given check digit (already found right) left to the
// encoder, Codabar given its start and stop letters when it has none.
std::string encoderData(Symbology symbology, std::string data);

} // namespace tarnvel::engine
