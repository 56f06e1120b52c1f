/*
 * Paints the icon with vector shapes on a 32 by 32 grid and scales that grid to the requested
 * size. Later shapes cover earlier ones, so the drawing order matters.
 */
#include "app/programicon.h"

#include <QPainter>
#include <QPixmap>

namespace tarnvel::app {

QImage programIconImage(int size)
{
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels, so the background has to be cleared first.
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // At size 16 the factor is 0.5: the rectangle at (9, 3) lands at (4.5, 1.5), and the 1.2 pen
    // becomes 0.6 wide.
    p.scale(size / 32.0, size / 32.0);
    // The sheet behind the printer, the body, the tray slot and the printed sheet.
    p.setPen(QPen(QColor(0x33, 0x33, 0x33), 1.2));
    p.setBrush(Qt::white);
    p.drawRect(QRectF(9, 3, 14, 9));
    p.setBrush(QColor(0x1f, 0x6f, 0xb5));
    p.drawRoundedRect(QRectF(3, 11, 26, 12), 2.5, 2.5);
    p.setBrush(QColor(0x10, 0x3f, 0x6b));
    p.drawRect(QRectF(8, 19, 16, 2));
    p.setBrush(Qt::white);
    p.drawRect(QRectF(9, 20, 14, 10));
    p.setPen(QPen(QColor(0x88, 0x88, 0x88), 1));
    p.drawLine(QPointF(11, 24), QPointF(21, 24));
    p.drawLine(QPointF(11, 27), QPointF(18, 27));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x7c, 0xd9, 0x4a));
    p.drawEllipse(QPointF(25, 15), 1.6, 1.6);
    p.end();
    return image;
}

QIcon programIcon()
{
    // QPixmap needs a running GUI application; programIconImage() alone works on a plain QImage.
    QIcon icon;
    for (int size : { 16, 32, 48 })
        icon.addPixmap(QPixmap::fromImage(programIconImage(size)));
    return icon;
}

} // namespace tarnvel::app
