#pragma once

#include "engine/drawops.h"
#include "engine/pages.h"

#include <QGlyphRun>
#include <QImage>
#include <QList>
#include <QPainterPath>
#include <QPen>
#include <QRawFont>

#include <map>
#include <unordered_map>
#include <utility>

class QPainter;

namespace tarnvel::engine {

// Draws prepared pages with a QPainter: the screen, the preview, the designer's canvas, PNG
// files, Qt's printer and the 1-bit raster of receipt and label printers. A thin backend of the
// drawing operations (drawops.h): it translates them into painter calls and decides nothing of
// how a page looks. The glyphs of a text are turned into glyph runs at the device's size once
// and drawn from them on every page: tables repeat the same colours, sizes and captions on
// every line.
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

private:
    // A text's glyphs at the device's size, from the start of the baseline.
    struct DeviceText {
        QList<QGlyphRun> runs;
        QPainterPath outline; // the glyphs' outlines, for a bold stroke; built when first needed
        bool outlined = false;
    };

    const QRawFont& deviceFace(std::uint16_t face, double pixels);
    DeviceText& deviceText(const DrawOp& op, double dotsPerMm);
    void drawGlyphs(QPainter& painter, const DrawOp& op, double dotsPerMm);
    const QImage& image(std::uint32_t id);
    // Sets the pen only when it differs: every pen change is written into a PDF page.
    void usePen(QPainter& painter, const QPen& pen);
    void useTextColor(QPainter& painter, std::uint32_t argb);

    const PreparedReport& m_report;
    DrawListBuilder m_builder;
    DrawList m_list; // the page being drawn
    std::map<std::pair<std::uint16_t, double>, QRawFont> m_faces;
    std::unordered_map<std::uint64_t, DeviceText> m_texts; // by ShapedText::serial, at m_dotsPerMm
    double m_dotsPerMm = 0;
    std::unordered_map<std::uint32_t, QImage> m_images;
    Content m_content = Content::Everything;
    bool m_skipMarkedBarcodes = false;
};

} // namespace tarnvel::engine
