#pragma once

#include <QByteArray>
#include <cstdint>
#include <utility>
#include <vector>

struct hb_face_t;

namespace tarnvel::engine {

// A HarfBuzz face of `tables` (tag, bytes; copied) and of one more table, `tag`, whose bytes
// are `expected.size()` bytes at `offset` in the font file `fileName`, mapped in place rather
// than read or copied: a CJK font's CFF table is 15 MB, of which a subset touches little.
// Null where it cannot be made (no file mappings on this platform, the file cannot be opened,
// or it no longer holds `expected` there).
hb_face_t* faceWithMappedTable(const std::vector<std::pair<std::uint32_t, QByteArray>>& tables,
    std::uint32_t tag, const QByteArray& fileName, qint64 offset, const QByteArray& expected);

} // namespace tarnvel::engine
