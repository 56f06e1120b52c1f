/*
 * Reduces a picture to the pixels its box needs in print and describes the result for the
 * operator. storedPicture() first fills its result with the given bytes and replaces them only at
 * the very end, so each early return yields the picture unscaled. note() relies on that: it speaks
 * only when the two sizes differ.
 */
#include "designer/picturefile.h"

#include <QBuffer>
#include <QImage>
#include <QImageReader>

#include <algorithm>
#include <cmath>

namespace tarnvel::designer {

namespace {

// Kilobytes are rounded up, so 1 byte shows as 1 KB and 1025 bytes as 2 KB.
QString sizeText(qint64 bytes)
{
    return bytes >= 1024 * 1024 ? QStringLiteral("%1 MB").arg(static_cast<double>(bytes) / (1024 * 1024), 0, 'f', 1)
                                : QStringLiteral("%1 KB").arg((bytes + 1023) / 1024);
}

} // namespace

QString StoredPicture::note() const
{
    if (!scaled())
        return {};
    return QStringLiteral("图片按 %1 dpi 打印所需缩小：%2×%3 → %4×%5 像素，%6 → %7")
        .arg(PrintDpi)
        .arg(original.width())
        .arg(original.height())
        .arg(stored.width())
        .arg(stored.height())
        .arg(sizeText(originalBytes), sizeText(bytes.size()));
}

StoredPicture storedPicture(const QByteArray& bytes, double widthMm, double heightMm)
{
    StoredPicture out;
    out.bytes = bytes;
    out.originalBytes = bytes.size();
    QBuffer buffer;
    buffer.setData(bytes);
    QImageReader reader(&buffer);
    // Asked before read(), which moves the buffer past the header that tells the format.
    const QByteArray format = reader.format();
    // If decoding fails, both sizes stay unset and equal, so scaled() is false.
    QImage image = reader.read();
    if (image.isNull())
        return out;
    out.original = out.stored = image.size();
    // The pixels the box needs: enough to cover it at the print resolution.
    const double needW = std::max(1.0, widthMm / 25.4 * StoredPicture::PrintDpi);
    const double needH = std::max(1.0, heightMm / 25.4 * StoredPicture::PrintDpi);
    // The larger ratio, so that both sides still cover the box: a 25.4 mm square needs 300 × 300,
    // and 1200 × 600 gives 0.25 and 0.5, hence 600 × 300. A factor of 1 or more would enlarge and
    // is refused.
    const double factor = std::max(needW / image.width(), needH / image.height());
    if (factor >= 1)
        return out;
    const QSize target(std::max(1, static_cast<int>(std::ceil(image.width() * factor))),
        std::max(1, static_cast<int>(std::ceil(image.height() * factor))));
    const QImage smaller = image.scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    QByteArray encoded;
    QBuffer sink(&encoded);
    sink.open(QIODevice::WriteOnly);
    const bool jpeg = format == "jpeg" || format == "jpg";
    if (!smaller.save(&sink, jpeg ? "JPEG" : "PNG", jpeg ? 90 : -1) || encoded.size() >= bytes.size())
        return out;
    out.bytes = encoded;
    out.stored = target;
    return out;
}

} // namespace tarnvel::designer
