/*
 * Finds the font file behind a Qt font and opens it as an SfntFace. faceOfFont takes the files
 * that candidates lists for the family and keeps the first whose head, hhea and maxp tables equal
 * those Qt reports. The answer for each family and style, null included, is kept in a map for the
 * life of the process, guarded by a mutex. Without fontconfig support compiled in, the answer is
 * null.
 */
#include "engine/fontfiles.h"

#include <map>
#include <mutex>
#include <string>
#include <utility>

#ifdef TARNVEL_FONTCONFIG
#include <fontconfig/fontconfig.h>
#endif

namespace tarnvel::engine {

namespace {

#ifdef TARNVEL_FONTCONFIG
// The faces of a family, those of the wanted style first.
std::vector<std::pair<std::string, int>> candidates(const QString& family, const QString& style)
{
    std::vector<std::pair<std::string, int>> first;
    std::vector<std::pair<std::string, int>> rest;
    const QByteArray familyUtf8 = family.toUtf8();
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(familyUtf8.constData()));
    FcObjectSet* objects = FcObjectSetBuild(FC_FILE, FC_INDEX, FC_STYLE, nullptr);
    if (FcFontSet* set = FcFontList(nullptr, pattern, objects)) {
        for (int i = 0; i < set->nfont; ++i) {
            FcChar8* file = nullptr;
            int index = 0;
            FcChar8* faceStyle = nullptr;
            if (FcPatternGetString(set->fonts[i], FC_FILE, 0, &file) != FcResultMatch)
                continue;
            // The low 16 bits number the face within a collection file. Fontconfig uses the high
            // bits for the instance of a variable font, so they are masked off below.
            FcPatternGetInteger(set->fonts[i], FC_INDEX, 0, &index);
            bool sameStyle = false;
            // A face can carry its style name in several languages; a match with one of them is
            // enough.
            for (int k = 0; FcPatternGetString(set->fonts[i], FC_STYLE, k, &faceStyle) == FcResultMatch; ++k)
                sameStyle = sameStyle || QString::fromUtf8(reinterpret_cast<const char*>(faceStyle)) == style;
            (sameStyle ? first : rest).emplace_back(reinterpret_cast<const char*>(file), index & 0xFFFF);
        }
        FcFontSetDestroy(set);
    }
    FcObjectSetDestroy(objects);
    FcPatternDestroy(pattern);
    // The other styles stay as later candidates, since Qt and fontconfig may name a style
    // differently; the table comparison decides.
    first.insert(first.end(), rest.begin(), rest.end());
    return first;
}
#endif

} // namespace

std::shared_ptr<SfntFace> faceOfFont(const QRawFont& raw)
{
    if (!raw.isValid())
        return nullptr;
    static std::mutex mutex;
    static std::map<std::pair<QString, QString>, std::shared_ptr<SfntFace>> faces;
    const std::pair<QString, QString> key { raw.familyName(), raw.styleName() };
    // Held during the search as well, so two threads never look for the same face at once.
    std::lock_guard lock(mutex);
    if (const auto it = faces.find(key); it != faces.end())
        return it->second;
    std::shared_ptr<SfntFace> found;
#ifdef TARNVEL_FONTCONFIG
    const QByteArray head = raw.fontTable("head");
    const QByteArray hhea = raw.fontTable("hhea");
    const QByteArray maxp = raw.fontTable("maxp");
    for (const auto& [file, index] : candidates(key.first, key.second)) {
        std::unique_ptr<SfntFace> face = SfntFace::open(file, index);
        // A missing head table must not count as a match: two absent tables would compare equal.
        if (face && !head.isEmpty() && face->table(sfntTag("head")) == head && face->table(sfntTag("hhea")) == hhea
            && face->table(sfntTag("maxp")) == maxp) {
            found = std::move(face);
            break;
        }
    }
#endif
    // A miss is stored too, so the files are not searched again.
    faces.emplace(key, found);
    return found;
}

} // namespace tarnvel::engine
