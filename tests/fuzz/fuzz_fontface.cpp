// Font bytes: the PDF writer reads a face's tables (metrics, the CFF charset) from what Qt loaded
// and hands them to HarfBuzz for subsets. A damaged or truncated font must be refused or read
// within its bounds, never crash or hang a print job; so must the subset made of it.

#include "engine/text/fontface.h"

#include <QByteArray>
#include <QGuiApplication>
#include <QRawFont>

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace tarnvel::engine;
    static int argc = 1;
    static char name[] = "fuzz_fontface";
    static char* argv[] = { name, nullptr };
    static QGuiApplication app(argc, argv);
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    (void)cffGlyphCids(bytes);

    const QRawFont raw(bytes, 20);
    if (!raw.isValid())
        return 0;
    (void)cffGlyphCids(raw.fontTable("CFF "));
    const std::unique_ptr<FontFace> face = FontFace::read([&](std::uint32_t tag) {
        const char t[5] = { static_cast<char>(tag >> 24), static_cast<char>(tag >> 16), static_cast<char>(tag >> 8),
            static_cast<char>(tag), 0 };
        return raw.fontTable(t);
    });
    if (!face)
        return 0;
    std::vector<std::uint32_t> glyphs;
    for (std::uint32_t g = 0; g < 40; ++g) {
        glyphs.push_back(g);
        (void)face->advance(g);
        (void)face->code(g);
    }
    const QByteArray subset = face->subset(raw, glyphs);
    if (face->outlines() == FontFace::Outlines::Cff) {
        (void)cffGlyphCids(subset);
    } else if (const QRawFont again(subset, 20); again.isValid()) {
        (void)FontFace::read([&](std::uint32_t tag) {
            const char t[5] = { static_cast<char>(tag >> 24), static_cast<char>(tag >> 16), static_cast<char>(tag >> 8),
                static_cast<char>(tag), 0 };
            return again.fontTable(t);
        });
    }
    return 0;
}
