#pragma once

#include "engine/model/model.h"

#include <vector>

namespace tarnvel::engine {

// A box in millimetres on the printed page (from the paper's top-left corner).
struct PageBox {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;
};

// Whether two boxes print over each other: they share at least `minimum` millimetres both ways.
bool boxesOverlap(const PageBox& a, const PageBox& b, double minimum);

// One printing of a band on the sample page, and one of its objects there.
struct PlacedBand {
    const Band* band = nullptr;
    int printing = 0; // which printing of the band: a data band prints two records
    PageBox box;
};
struct PlacedObject {
    const ReportObject* object = nullptr;
    int band = 0; // index into the placed bands
    PageBox box;
};

// The first page of a template as it prints, without its data: the page header (when it prints
// on the first page), the bands of the body in file order with two records of every data band
// (so that a row meets the next), across the page's columns on label sheets, as many as fit
// above the page footer, and the page footer at the bottom margin, on rolls right under the
// content. Bands take their designed heights. Objects keep their frames as they stand, also
// where they reach out of their band.
struct SamplePage {
    std::vector<PlacedBand> bands;
    std::vector<PlacedObject> objects;
};
SamplePage samplePage(const Report& report);

} // namespace tarnvel::engine
