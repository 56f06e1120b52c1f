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
    bool square = false; // two-dimensional: keep the aspect ratio
};

// Encodes with zint; data the symbology cannot carry (letters in EAN-13, a wrong length) is an
// error with zint's reason.
Result<BarcodeShape> encodeBarcode(Symbology symbology, const std::string& data);

} // namespace tarnvel::engine
