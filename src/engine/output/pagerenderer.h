#pragma once

#include "engine/layout/pages.h"

#include <memory>

class QPainter;

namespace tarnvel::engine {

// Draws prepared pages with a QPainter: the screen, the preview, the designer's canvas, PNG
// files, Qt's printer and the 1-bit raster of receipt and label printers. A thin backend of the
// drawing operations (output/drawops.h): it translates them into painter calls and decides
// nothing of how a page looks. A text's glyphs become glyph runs at the device's size once and
// are drawn from them on every page: tables repeat the same colours, sizes and captions.
class PageRenderer {
public:
    explicit PageRenderer(const PreparedReport& report);

    // Which operations render() draws: a printer raster thresholds text and lines but dithers
    // pictures, so it draws the two apart.
    enum class Content { Everything, PicturesOnly, AllButPictures };
    void setContent(Content content) { m_content = content; }
    // Leaves out the bars of marked barcodes (BarcodeMark), which the printer draws itself.
    void setSkipMarkedBarcodes(bool skip) { m_skipMarkedBarcodes = skip; }

    // Draws a page; `dotsPerMm` is the device resolution, `offsetMm` shifts the whole page.
    void render(QPainter& painter, std::size_t page, double dotsPerMm, double offsetXMm = 0, double offsetYMm = 0);

    ~PageRenderer();
    PageRenderer(const PageRenderer&) = delete;
    PageRenderer& operator=(const PageRenderer&) = delete;

private:
    struct Impl;
    std::unique_ptr<Impl> m;
    Content m_content = Content::Everything;
    bool m_skipMarkedBarcodes = false;
};

} // namespace tarnvel::engine
