// tarnvel-icons OUT-FOLDER SIZE...
//
// Writes the program's icon as OUT-FOLDER/<SIZE>x<SIZE>/apps/telvarix.png for each size, the
// hicolor theme's layout, drawn by the same code as the window's icon.
#include "app/programicon.h"

#include <QDir>
#include <QGuiApplication>

#include <cstdio>

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fputs("usage: tarnvel-icons OUT-FOLDER SIZE...\n", stderr);
        return 2;
    }
    QGuiApplication application(argc, argv);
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
