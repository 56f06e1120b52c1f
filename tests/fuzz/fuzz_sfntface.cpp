// Font files: the PDF writer reads the system's TrueType files itself. A damaged or truncated one
// must be refused or read within its bounds, never crash or hang a print job, and a subset built
// from whatever loads must load again.

#include "engine/sfntface.h"

#include <QDir>
#include <QFile>
#include <QTemporaryFile>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace tarnvel::engine;
    QTemporaryFile file(QDir::tempPath() + QStringLiteral("/tarnvel-fuzz-font-XXXXXX.ttf"));
    if (!file.open())
        std::abort();
    file.write(reinterpret_cast<const char*>(data), static_cast<qint64>(size));
    file.close();
    for (int faceIndex : { 0, 1 }) {
        std::unique_ptr<SfntFace> face = SfntFace::open(file.fileName().toStdString(), faceIndex);
        if (!face)
            continue;
        FontSubset subset(*face);
        std::vector<std::uint32_t> glyphs;
        for (std::uint32_t g = 0; g < 40; ++g) {
            glyphs.push_back(g);
            (void)subset.add(g);
            (void)face->advance(g);
            (void)SfntFace::components(face->glyph(g));
        }
        (void)face->codePointsOf(glyphs);
        (void)subset.texts();
        const QByteArray built = subset.build();
        if (built.isEmpty())
            continue;
        QTemporaryFile again(QDir::tempPath() + QStringLiteral("/tarnvel-fuzz-subset-XXXXXX.ttf"));
        if (!again.open())
            std::abort();
        again.write(built);
        again.close();
        if (!SfntFace::open(again.fileName().toStdString(), 0)) {
            std::fprintf(stderr, "a subset of a font that loads does not load\n");
            std::abort();
        }
    }
    return 0;
}
