#pragma once

#include <QByteArray>
#include <QSize>
#include <QString>

namespace tarnvel::designer {

// A picture file as a template stores it: a picture with more pixels than its box prints at
// PrintDpi is scaled down once, here, keeping its aspect and its format (PNG stays PNG with its
// transparency, JPEG stays JPEG), and kept so only where that makes it smaller.
struct StoredPicture {
    static constexpr double PrintDpi = 300;
    QByteArray bytes;
    QSize original;
    QSize stored;   // equal to original when it was not scaled
    qint64 originalBytes = 0;
    bool scaled() const { return stored != original; }
    // What was done, in the operator's words; empty when nothing was.
    QString note() const;
};

// `bytes` is a PNG or JPEG picture for a box of `widthMm` × `heightMm`.
StoredPicture storedPicture(const QByteArray& bytes, double widthMm, double heightMm);

} // namespace tarnvel::designer
