// tarnvel-icons OUT-FOLDER SIZE...
// tarnvel-icons --ico FILE.ico SIZE...
//
// Writes the program's icon as OUT-FOLDER/<SIZE>x<SIZE>/apps/telvarix.png for each size, the
// hicolor theme's layout, or as one Windows icon file holding every size (PNG images inside, as
// Windows Vista and later read them), drawn by the same code as the window's icon.
#include "app/programicon.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QtEndian>

#include <cstdio>

namespace {

void appendLe16(QByteArray& out, int value)
{
    char bytes[2];
    qToLittleEndian<quint16>(static_cast<quint16>(value), bytes);
    out.append(bytes, 2);
}

void appendLe32(QByteArray& out, qint64 value)
{
    char bytes[4];
    qToLittleEndian<quint32>(static_cast<quint32>(value), bytes);
    out.append(bytes, 4);
}

int writeIco(const QString& file, int count, char** sizes)
{
    QList<QByteArray> images;
    QList<int> sides;
    for (int i = 0; i < count; ++i) {
        const int size = QByteArray(sizes[i]).toInt();
        if (size < 8 || size > 256) {
            std::fprintf(stderr, "tarnvel-icons: not an icon size: %s\n", sizes[i]);
            return 2;
        }
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        if (!tarnvel::app::programIconImage(size).save(&buffer, "PNG"))
            return 1;
        images.append(png);
        sides.append(size);
    }
    QByteArray out;
    appendLe16(out, 0); // reserved
    appendLe16(out, 1); // an icon
    appendLe16(out, static_cast<int>(images.size()));
    qint64 offset = 6 + 16 * images.size();
    for (qsizetype i = 0; i < images.size(); ++i) {
        out.append(static_cast<char>(sides[i] == 256 ? 0 : sides[i])); // 0 stands for 256
        out.append(static_cast<char>(sides[i] == 256 ? 0 : sides[i]));
        out.append('\0'); // no palette
        out.append('\0');
        appendLe16(out, 1); // planes
        appendLe16(out, 32); // bits per pixel
        appendLe32(out, images[i].size());
        appendLe32(out, offset);
        offset += images[i].size();
    }
    for (const QByteArray& image : images)
        out.append(image);
    QFile ico(file);
    if (!ico.open(QIODevice::WriteOnly) || ico.write(out) != out.size() || !ico.flush()) {
        std::fprintf(stderr, "tarnvel-icons: cannot write %s\n", qPrintable(file));
        return 1;
    }
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fputs("usage: tarnvel-icons OUT-FOLDER SIZE...\n", stderr);
        return 2;
    }
    QGuiApplication application(argc, argv);
    if (QByteArray(argv[1]) == "--ico")
        return writeIco(QString::fromLocal8Bit(argv[2]), argc - 3, argv + 3);
    const QString out = QString::fromLocal8Bit(argv[1]);
    for (int i = 2; i < argc; ++i) {
        const int size = QByteArray(argv[i]).toInt();
        if (size < 8 || size > 1024) {
            std::fprintf(stderr, "tarnvel-icons: not a size: %s\n", argv[i]);
            return 2;
        }
        const QString folder = QStringLiteral("%1/%2x%2/apps").arg(out).arg(size);
        if (!QDir().mkpath(folder) || !tarnvel::app::programIconImage(size).save(folder + QStringLiteral("/telvarix.png"))) {
            std::fprintf(stderr, "tarnvel-icons: cannot write %s\n", qPrintable(folder));
            return 1;
        }
    }
    return 0;
}
