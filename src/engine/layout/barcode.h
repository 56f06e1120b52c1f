#pragma once

#include "core/common/result.h"
#include "engine/model/model.h"

#include <string>
#include <vector>

namespace tarnvel::engine {

// A symbol as bars (or modules) in its own units: x from 0 to width, y from 0 to height.
struct BarcodeShape {
    struct Bar {
        float x, y, width, height;
    };
    float width = 0;
    float height = 0;
    std::vector<Bar> bars;
    std::string text; // human-readable text, with a computed check digit where the symbology has one
    bool square = false; // two-dimensional: scaled alike both ways
};

// Encodes with zint; data the symbology cannot carry (letters in EAN-13, a wrong length or
// check digit) is an error with the reason in the operator's words (barcodeDataProblem).
Result<BarcodeShape> encodeBarcode(Symbology symbology, const std::string& data);

// Where a symbol's bars go in a box of `width` × `barsHeight` mm at (x, y): bar (bx, by) is
// drawn at (left + bx * sx, top + by * sy). A linear symbol fills the box; a two-dimensional
// one keeps its aspect, centred. With `dotsPerMm` (a printer's own dots; 0 for none) one module
// is a whole number of dots and the corner lies on the dot grid, so that every bar prints alike.
struct BarcodeFit {
    double sx = 1;
    double sy = 1;
    double left = 0;
    double top = 0;
};
BarcodeFit fitBarcode(const BarcodeShape& shape, double x, double y, double width, double barsHeight, double dotsPerMm = 0);

} // namespace tarnvel::engine
