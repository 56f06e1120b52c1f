#pragma once

#include "engine/model.h"
#include "engine/pagerenderer.h"
#include "engine/pages.h"
#include "engine/textbreaker.h"

#include <memory>

class QPainter;

namespace tarnvel::designer {

// What every picture of one view shares: the real-font measurer and the text breaker with its
// caches, which are keyed by a font number; `fontId` numbers the distinct fonts.
class PictureContext {
public:
    PictureContext();
    ~PictureContext();
    engine::TextBreaker& breaker() { return *m_breaker; }
    int fontId(const engine::FontSpec& font);

private:
    std::unique_ptr<engine::TextMeasurer> m_measurer;
    std::unique_ptr<engine::TextBreaker> m_breaker;
    std::vector<engine::FontSpec> m_fonts;
};

// An object drawn the way the engine prints it: the same primitives (text lines broken by the
// engine's text breaker with the same padding and alignment, frames, fills, zint barcode bars,
// images) drawn by the engine's page renderer. Texts show their template text literally, with the
// [expression] parts as written; a barcode whose data is an expression shows a sample symbol.
// Built once per change of the object and kept until the next.
class ObjectPicture {
public:
    ObjectPicture();
    ~ObjectPicture();

    // Lays the object out at (0, 0); `report` supplies embedded images.
    void build(const engine::ReportObject& object, const engine::Report& report, PictureContext& context);
    // Draws at the painter's origin; the painter's unit is one millimetre.
    void paint(QPainter& painter);

    const engine::PreparedReport& primitives() const { return *m_prepared; }

private:
    std::unique_ptr<engine::PreparedReport> m_prepared;
    std::unique_ptr<engine::PageRenderer> m_renderer;
};

// A value a symbology can encode, shown in place of data that is an expression.
std::string sampleBarcodeData(engine::Symbology symbology);

} // namespace tarnvel::designer
