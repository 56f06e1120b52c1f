#pragma once

#include "engine/layout/pages.h"
#include "engine/model/model.h"

#include <memory>
#include <string>

namespace tarnvel::engine {

// Single objects of a template drawn the way printing draws them, for a designer's canvas: the
// same primitives (text lines broken by the layout's text breaker with its padding and alignment,
// frames, fills, barcode bars, images, gradient strips). A text shows its template text
// literally, with the [expression] parts as written; a barcode whose data is an expression shows a
// sample symbol; an image from a field shows a placeholder naming the field. Measures with the
// real fonts and keeps what it measured between objects, so one instance serves a whole view.
class ObjectDrawing {
public:
    ObjectDrawing();
    ~ObjectDrawing();
    ObjectDrawing(const ObjectDrawing&) = delete;
    ObjectDrawing& operator=(const ObjectDrawing&) = delete;

    // `object` laid out at (0, 0) as one page of the object's size; `report` supplies the images
    // the template embeds.
    PreparedReport draw(const ReportObject& object, const Report& report);

    // Whether a text object's literal text is cut when printed: a line wider than the box (or a
    // word too long to break), or lines below its bottom (unless it can grow). Texts with
    // [expression] parts are not judged, since only their values, not the template, get printed.
    bool textOverflows(const ReportObject& object);

    // The width of the digit 0 in `font`, and the height of a one-line text object in it (the
    // line with the padding above and below): what a field dropped as a new text needs.
    double digitWidthMm(const FontSpec& font);
    double lineBoxHeightMm(const FontSpec& font);

private:
    struct Impl;
    std::unique_ptr<Impl> m;
};

} // namespace tarnvel::engine
