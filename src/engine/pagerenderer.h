#pragma once

#include "engine/pages.h"

#include <QFont>
#include <QImage>
#include <QStaticText>

#include <unordered_map>
#include <vector>

class QPainter;

namespace tarnvel::engine {

// Draws prepared pages with a QPainter: the one drawing path of printing, PDF, PNG and the
// preview. Shaped text is kept per (string, font) and reused on every page, since tables repeat
// the same colours, sizes and captions on every line.
class PageRenderer {
public:
    explicit PageRenderer(const PreparedReport& report);

    // Draws a page; `dotsPerMm` is the device resolution, `offsetMm` shifts the whole page.
    void render(QPainter& painter, std::size_t page, double dotsPerMm, double offsetXMm = 0, double offsetYMm = 0);

private:
    struct DeviceFont {
        QFont font;
        double ascent = 0;
    };
    void useDevice(QPainter& painter, double dotsPerMm);
    const DeviceFont& deviceFont(QPainter& painter, std::uint16_t id);
    const QStaticText& shaped(std::uint32_t stringId, std::uint16_t fontId, const QFont& font);
    const QImage& image(std::uint32_t id);

    const PreparedReport& m_report;
    std::unordered_map<std::uint16_t, DeviceFont> m_fonts;
    std::unordered_map<std::uint64_t, QStaticText> m_texts;
    std::unordered_map<std::uint32_t, QImage> m_images;
    const void* m_device = nullptr;
    double m_fontScale = 1;
};

} // namespace tarnvel::engine
