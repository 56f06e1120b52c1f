/*
 * Draws a page in up to two passes onto images of the raster's own size and folds them into one
 * bit a dot: everything but pictures is cut at mid grey, then the pictures alone are dithered.
 * Both passes use the same origin, so the layers meet dot for dot, and since dots are only added,
 * the second pass never erases the first. The renderer's content choice is shared state: each pass
 * sets it, and it is put back to Everything at the end.
 */
#include "engine/output/rawprint/monoraster.h"

#include "engine/output/pagerenderer.h"

#include <QImage>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace tarnvel::engine {

namespace {

    QImage whitePage(int width, int height, double dotsPerMm)
    {
        QImage image(width, height, QImage::Format_RGB32);
        // QImage keeps its resolution in whole dots a metre: 8 dots/mm becomes 8000.
        const int perMetre = static_cast<int>(std::lround(dotsPerMm * 1000));
        image.setDotsPerMeterX(perMetre);
        image.setDotsPerMeterY(perMetre);
        image.fill(Qt::white);
        return image;
    }

    void setDot(MonoRaster& raster, int x, int y)
    {
        // Dot x = 10 is bit 0x20 of the row's second byte. The OR leaves dots set earlier alone.
        raster.bits[static_cast<std::size_t>(y * raster.bytesPerRow() + x / 8)] |= static_cast<std::uint8_t>(0x80 >> (x % 8));
    }

    // Error diffusion over the picture layer: only where something was drawn, so the white
    // around a picture stays white.
    void dither(const QImage& pictures, MonoRaster& raster)
    {
        const int w = raster.width;
        // Pixel x has its carried error at x + 1. The spare cell at either end takes what spills
        // over the edges, so the loop needs no bounds checks.
        std::vector<float> current(static_cast<std::size_t>(w) + 2, 0), next(static_cast<std::size_t>(w) + 2, 0);
        for (int y = 0; y < raster.height; ++y) {
            const auto* row = reinterpret_cast<const QRgb*>(pictures.constScanLine(y));
            std::fill(next.begin(), next.end(), 0.0f);
            for (int x = 0; x < w; ++x) {
                const float gray = static_cast<float>(qGray(row[x])) + current[static_cast<std::size_t>(x) + 1];
                const bool black = gray < 128;
                if (black)
                    setDot(raster, x, y);
                // A grey of 100 prints black and leaves an error of 100: 43.75 goes right, 18.75
                // below left, 31.25 below and 6.25 below right, so the whole error is passed on.
                const float error = gray - (black ? 0.0f : 255.0f);
                current[static_cast<std::size_t>(x) + 2] += error * 7 / 16;
                next[static_cast<std::size_t>(x)] += error * 3 / 16;
                next[static_cast<std::size_t>(x) + 1] += error * 5 / 16;
                next[static_cast<std::size_t>(x) + 2] += error * 1 / 16;
            }
            std::swap(current, next);
        }
    }

} // namespace

RasterOrigin rasterOrigin(const PreparedReport& report, std::size_t index, double dotsPerMm, int widthDots)
{
    const PreparedPage& page = report.pages.at(index);
    // An 80 mm page at 8 dots/mm is 640 dots; on a 576-dot head its left edge falls at -32.
    // Rounding keeps centring from shifting the page by half a dot; the print offset is added
    // unrounded.
    const double centreDots = std::round((std::max(1, widthDots) - page.widthMm * dotsPerMm) / 2);
    return RasterOrigin { centreDots + report.offsetXMm * dotsPerMm, report.offsetYMm * dotsPerMm };
}

MonoRaster rasterPage(PageRenderer& renderer, const PreparedReport& report, std::size_t index, double dotsPerMm,
    int widthDots)
{
    const PreparedPage& page = report.pages.at(index);
    MonoRaster raster;
    raster.width = std::max(1, widthDots);
    // The small subtraction keeps floating-point noise from adding a row: 120.0000000001 gives 120
    // rows, while 120.2 still gives 121.
    raster.height = std::max(1, static_cast<int>(std::ceil(page.heightMm * dotsPerMm - 1e-6)));
    raster.bits.assign(static_cast<std::size_t>(raster.bytesPerRow()) * static_cast<std::size_t>(raster.height), 0);
    const RasterOrigin origin = rasterOrigin(report, index, dotsPerMm, raster.width);
    // The renderer takes its offsets in millimetres, so the origin in dots is converted back.
    const double offsetX = origin.x / dotsPerMm;
    const double offsetY = origin.y / dotsPerMm;

    QImage lines = whitePage(raster.width, raster.height, dotsPerMm);
    {
        QPainter painter(&lines);
        painter.setRenderHint(QPainter::Antialiasing, false);
        painter.setRenderHint(QPainter::TextAntialiasing, false);
        painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
        renderer.setContent(PageRenderer::Content::AllButPictures);
        renderer.render(painter, index, dotsPerMm, offsetX, offsetY);
    }
    for (int y = 0; y < raster.height; ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(lines.constScanLine(y));
        for (int x = 0; x < raster.width; ++x)
            if (qGray(row[x]) < 128)
                setDot(raster, x, y);
    }
    // A page without image items skips the second full-size image and the dithering.
    const bool pictures = std::any_of(page.items.begin(), page.items.end(),
        [](const Primitive& p) { return p.kind == Primitive::Kind::Image; });
    if (pictures) {
        QImage picture = whitePage(raster.width, raster.height, dotsPerMm);
        {
            QPainter painter(&picture);
            painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
            renderer.setContent(PageRenderer::Content::PicturesOnly);
            renderer.render(painter, index, dotsPerMm, offsetX, offsetY);
        }
        dither(picture, raster);
    }
    renderer.setContent(PageRenderer::Content::Everything);
    return raster;
}

} // namespace tarnvel::engine
