#include "engine/text/mappedface.h"

#include <algorithm>
#include <cstring>
#include <hb.h>

#ifndef _WIN32
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace tarnvel::engine {

#ifdef _WIN32

hb_face_t* faceWithMappedTable(const std::vector<std::pair<std::uint32_t, QByteArray>>&,
    std::uint32_t, const QByteArray&, qint64, const QByteArray&)
{
    return nullptr;
}

#else

namespace {

    struct Region {
        void* start = nullptr;
        std::size_t size = 0;
    };

    void put16(unsigned char*& at, std::uint32_t value)
    {
        *at++ = static_cast<unsigned char>(value >> 8);
        *at++ = static_cast<unsigned char>(value);
    }
    void put32(unsigned char*& at, std::uint32_t value)
    {
        put16(at, value >> 16);
        put16(at, value & 0xFFFF);
    }

} // namespace

// One region of memory: the font's table directory and the copied tables in pages of their own,
// then the file's pages from the one where the mapped table starts, so that every table the
// directory names lies within the region, as HarfBuzz reads a font.
hb_face_t* faceWithMappedTable(const std::vector<std::pair<std::uint32_t, QByteArray>>& tables,
    std::uint32_t tag, const QByteArray& fileName, qint64 offset, const QByteArray& expected)
{
    const auto page = static_cast<qint64>(sysconf(_SC_PAGESIZE));
    const auto length = static_cast<qint64>(expected.size());
    if (page <= 0 || offset < 0 || length <= 0)
        return nullptr;
    const qint64 mapFrom = offset - offset % page;
    const qint64 lead = offset - mapFrom;
    const std::size_t count = tables.size() + 1;
    qint64 front = 12 + 16 * static_cast<qint64>(count);
    for (const auto& table : tables)
        front += (table.second.size() + 3) & ~qsizetype(3);
    front = (front + page - 1) / page * page;
    const auto size = static_cast<std::size_t>(front + lead + length);

    void* start = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (start == MAP_FAILED)
        return nullptr;
    auto* bytes = static_cast<unsigned char*>(start);
    const int fd = open(fileName.constData(), O_RDONLY | O_CLOEXEC);
    void* tail = fd < 0 ? MAP_FAILED
                        : mmap(bytes + front, static_cast<std::size_t>(lead + length), PROT_READ,
                            MAP_PRIVATE | MAP_FIXED, fd, mapFrom);
    if (fd >= 0)
        close(fd);
    // The file must still hold the table where the face Qt read has it: its first and last bytes.
    const unsigned char* mapped = bytes + front + lead;
    const std::size_t probe = static_cast<std::size_t>(std::min<qint64>(length, 256));
    if (tail == MAP_FAILED || std::memcmp(mapped, expected.constData(), probe) != 0
        || std::memcmp(mapped + length - probe, expected.constData() + length - probe, probe)
            != 0) {
        munmap(start, size);
        return nullptr;
    }

    // The directory, its records in the order of their tags, then the copied tables.
    std::vector<std::pair<std::uint32_t, std::pair<qint64, qint64>>>
        records; // tag -> (offset, length)
    qint64 at = 12 + 16 * static_cast<qint64>(count);
    for (const auto& [t, table] : tables) {
        std::memcpy(bytes + at, table.constData(), static_cast<std::size_t>(table.size()));
        records.push_back({ t, { at, table.size() } });
        at += (table.size() + 3) & ~qsizetype(3);
    }
    records.push_back({ tag, { front + lead, length } });
    std::sort(records.begin(), records.end());
    std::uint16_t power = 1;
    std::uint16_t log = 0;
    while (power * 2u <= count) {
        power = static_cast<std::uint16_t>(power * 2);
        ++log;
    }
    unsigned char* out = bytes;
    put32(out, 0x4F54544Fu); // 'OTTO': the mapped table is the CFF outlines
    put16(out, static_cast<std::uint32_t>(count));
    put16(out, power * 16u);
    put16(out, log);
    put16(out, static_cast<std::uint32_t>(count) * 16u - power * 16u);
    for (const auto& [t, place] : records) {
        put32(out, t);
        put32(out, 0); // checksums are not read
        put32(out, static_cast<std::uint32_t>(place.first));
        put32(out, static_cast<std::uint32_t>(place.second));
    }
    mprotect(start, static_cast<std::size_t>(front), PROT_READ);

    auto* region = new Region { start, size };
    hb_blob_t* blob = hb_blob_create(reinterpret_cast<const char*>(start),
        static_cast<unsigned>(size), HB_MEMORY_MODE_READONLY, region, [](void* data) {
            auto* r = static_cast<Region*>(data);
            munmap(r->start, r->size);
            delete r;
        });
    hb_face_t* face = hb_face_create(blob, 0);
    hb_blob_destroy(blob);
    return face;
}

#endif

} // namespace tarnvel::engine
