#pragma once

#include "engine/layout/pages.h"
#include "engine/text/textcache.h"

#include <QFont>
#include <QGlyphRun>
#include <QImage>
#include <QList>
#include <QPen>
#include <QRawFont>

#include <string>
#include <string_view>
#include <unordered_map>

class QPainter;

namespace tarnvel::engine {

// Draws prepared pages with a QPainter: the one drawing path of printing, PDF, PNG and the
// preview. Each distinct (string, font) is shaped once into glyph runs and drawn from them on
// every page: drawing a string directly would shape it again per draw on the PDF and printer
// devices, and tables repeat the same colours, sizes and captions on every line. The cache is
// keyed by the text, not by string id, so pages that are laid out and painted one at a time
// (each with its own string table) share it.
class PageRenderer {
public:
    explicit PageRenderer(const PreparedReport& report);

    // Which primitives render() draws: a printer raster thresholds text and lines but dithers
    // pictures, so it draws the two apart.
    enum class Content { Everything, PicturesOnly, AllButPictures };
    void setContent(Content content) { m_content = content; }
    // Leaves out the bars of marked barcodes (BarcodeMark), which the printer draws itself.
    void setSkipMarkedBarcodes(bool skip) { m_skipMarkedBarcodes = skip; }

    // Draws a page; `dotsPerMm` is the device resolution, `offsetMm` shifts the whole page.
    void render(QPainter& painter, std::size_t page, double dotsPerMm, double offsetXMm = 0, double offsetYMm = 0);

private:
    struct DeviceFont {
        QFont font;
        QRawFont raw; // the font's own face at the device size, for texts it covers alone
        double ascent = 0;
    };

    void useDevice(QPainter& painter, double dotsPerMm);
    const DeviceFont& deviceFont(QPainter& painter, std::uint16_t id);
    const QList<QGlyphRun>& shaped(QPainter& painter, std::uint32_t stringId, std::uint16_t fontId, const DeviceFont& font);
    const QImage& image(std::uint32_t id);
    // Sets the pen only when it differs: every pen change is written into a PDF page.
    void usePen(QPainter& painter, const QPen& pen);
    void useTextColor(QPainter& painter, std::uint32_t argb);

    const PreparedReport& m_report;
    std::unordered_map<std::uint16_t, DeviceFont> m_fonts;
    TextCache<QList<QGlyphRun>> m_texts { 2048 }; // a long document's cell texts are mostly seen once
    std::unordered_map<std::uint32_t, QImage> m_images;
    const void* m_device = nullptr;
    double m_fontScale = 1;
    Content m_content = Content::Everything;
    bool m_skipMarkedBarcodes = false;
};

} // namespace tarnvel::engine
