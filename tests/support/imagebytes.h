#pragma once

#include <QBuffer>
#include <QColor>
#include <QImage>

#include <cstdint>
#include <vector>

namespace tarnvel::testing {

// An image as the bytes of a file in `format` ("PNG", "JPG"), as templates embed pictures and
// blob fields carry them.
inline std::vector<std::uint8_t> imageBytes(const QImage& image, const char* format = "PNG")
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return { bytes.begin(), bytes.end() };
}

// A picture of one colour, `width` by `height` pixels, as PNG bytes.
inline std::vector<std::uint8_t> solidPng(QColor colour, int width = 8, int height = 8)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(colour);
    return imageBytes(image);
}

} // namespace tarnvel::testing
