/*
 * Turns a prepared report into one byte string and back, and keeps that string in a file. Encoding
 * appends fields through a Writer and decoding pulls them through a Reader in the same order, so a
 * change to one sequence needs the same change in the other. The strings, fonts and images come
 * before the pages, which lets text and image items be checked against them as they are read. A
 * short read sets a lasting failure flag, which the decoder tests before it judges the values.
 */
#include "engine/output/preparedfile.h"

#include "engine/common/atomicfile.h"
#include "engine/common/engineerror.h"
#include "engine/common/wholefile.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <type_traits>

namespace tarnvel::engine {

namespace {

constexpr char Magic[8] = { 'T', 'V', 'P', 'A', 'G', 'E', 'S', '\0' };
// One item's fields are four single bytes, two u16, three u32 and five f32: 4 + 4 + 12 + 20 = 40.
// The decoder bounds the item count and finds an item's start with this, so it has to change
// together with the fields.
constexpr std::size_t ItemBytes = 40;
constexpr EngineError Code = EngineError::PreparedPages;

class Writer {
public:
    // The argument's type decides how many bytes are written, so callers cast sizes, flags and
    // enums to the fixed width the format needs.
    template<typename T>
    void put(T value)
    {
        static_assert(std::is_arithmetic_v<T>);
        unsigned char bytes[sizeof(T)];
        std::memcpy(bytes, &value, sizeof(T));
        // Little-endian on every machine.
        if constexpr (std::endian::native == std::endian::big)
            std::reverse(std::begin(bytes), std::end(bytes));
        m_out.append(reinterpret_cast<const char*>(bytes), sizeof(T));
    }
    void bytes(const void* data, std::size_t size)
    {
        put(static_cast<std::uint32_t>(size));
        m_out.append(static_cast<const char*>(data), size);
    }
    void text(const std::string& s) { bytes(s.data(), s.size()); }
    void raw(const char* data, std::size_t size) { m_out.append(data, size); }
    std::string take() { return std::move(m_out); }

private:
    std::string m_out;
};

class Reader {
public:
    explicit Reader(const std::string& in) : m_in(in) { }

    bool failed() const { return m_failed; }
    std::size_t offset() const { return m_at; }
    std::size_t left() const { return m_in.size() - m_at; }

    template<typename T>
    T get()
    {
        T value {};
        // A failed read returns zero and leaves the position alone, and each later get() fails
        // too, so offset() still tells where the data ran out.
        if (m_failed || left() < sizeof(T)) {
            m_failed = true;
            return value;
        }
        unsigned char bytes[sizeof(T)];
        std::memcpy(bytes, m_in.data() + m_at, sizeof(T));
        if constexpr (std::endian::native == std::endian::big)
            std::reverse(std::begin(bytes), std::end(bytes));
        std::memcpy(&value, bytes, sizeof(T));
        m_at += sizeof(T);
        return value;
    }
    // A count of records at least `recordBytes` long each: never more than the bytes left hold.
    std::uint32_t count(std::size_t recordBytes)
    {
        const std::uint32_t n = get<std::uint32_t>();
        // Dividing avoids the overflow a multiplication could have: with 100 bytes left and
        // records of 40, a count of 2 passes and 3 fails. A failure returns 0, which keeps loops
        // and reserve() from acting on the bad number.
        if (!m_failed && recordBytes > 0 && n > left() / recordBytes)
            m_failed = true;
        return m_failed ? 0 : n;
    }
    std::string text()
    {
        const std::uint32_t n = count(1);
        if (m_failed)
            return {};
        std::string s = m_in.substr(m_at, n);
        m_at += n;
        return s;
    }
    // Compares from the start of the buffer, not from the current position, so it has to be the
    // first read.
    bool magic()
    {
        if (left() < sizeof(Magic) || std::memcmp(m_in.data(), Magic, sizeof(Magic)) != 0)
            return false;
        m_at += sizeof(Magic);
        return true;
    }

private:
    // Held by reference, so the string must outlive the reader.
    const std::string& m_in;
    std::size_t m_at = 0;
    bool m_failed = false;
};

Error broken(const std::string& message, std::size_t offset)
{
    return makeError(Code, message, "byte " + std::to_string(offset));
}

bool sane(double mm, double most) { return std::isfinite(mm) && mm > 0 && mm <= most; }

} // namespace

std::string encodePreparedPages(const PreparedReport& report)
{
    Writer w;
    w.raw(Magic, sizeof(Magic));
    w.put(PreparedFileVersion);
    w.put(static_cast<std::uint32_t>(report.strings.size()));
    for (const std::string& s : report.strings)
        w.text(s);
    w.put(static_cast<std::uint32_t>(report.fonts.size()));
    for (const FontSpec& f : report.fonts) {
        w.text(f.family);
        w.put(f.sizePt);
        w.put(static_cast<std::uint8_t>(f.bold));
        w.put(static_cast<std::uint8_t>(f.italic));
        w.put(static_cast<std::uint8_t>(f.underline));
    }
    w.put(static_cast<std::uint32_t>(report.images.size()));
    for (const std::vector<std::uint8_t>& image : report.images)
        w.bytes(image.data(), image.size());
    w.text(report.printer);
    w.put(static_cast<std::int32_t>(report.copies));
    w.put(report.offsetXMm);
    w.put(report.offsetYMm);
    w.put(static_cast<std::uint32_t>(report.pages.size()));
    for (const PreparedPage& page : report.pages) {
        w.put(page.widthMm);
        w.put(page.heightMm);
        w.put(static_cast<std::uint32_t>(page.items.size()));
        for (const Primitive& p : page.items) {
            w.put(static_cast<std::uint8_t>(p.kind));
            w.put(p.rotation);
            w.put(static_cast<std::uint8_t>(p.keepAspect));
            // This byte and the u16 after the font are filler that the decoder reads and drops;
            // without them the record would no longer be 40 bytes.
            w.put(std::uint8_t { 0 });
            w.put(p.font);
            w.put(std::uint16_t { 0 });
            w.put(p.color);
            w.put(p.fill);
            w.put(p.ref);
            for (const float v : { p.x, p.y, p.w, p.h, p.lineWidth })
                w.put(v);
        }
    }
    return w.take();
}

Result<PreparedReport> decodePreparedPages(const std::string& bytes)
{
    Reader r(bytes);
    if (!r.magic())
        return broken("not a file of prepared pages", 0);
    const std::uint32_t version = r.get<std::uint32_t>();
    if (r.failed())
        return broken("the file ends too early", r.offset());
    // The error names offset 8, where the version number starts right behind the magic.
    if (version == 0 || version > PreparedFileVersion)
        return broken("made by a newer version of the program (format " + std::to_string(version) + ")", 8);

    PreparedReport out;
    const std::uint32_t strings = r.count(4);
    for (std::uint32_t i = 0; i < strings && !r.failed(); ++i)
        out.strings.push_back(r.text());
    // The smallest font has an empty family, stored as just its 4-byte length, then 8 bytes of
    // size and 3 flags: 15 bytes.
    const std::uint32_t fonts = r.count(4 + 8 + 3);
    for (std::uint32_t i = 0; i < fonts && !r.failed(); ++i) {
        FontSpec f;
        f.family = r.text();
        f.sizePt = r.get<double>();
        f.bold = r.get<std::uint8_t>() != 0;
        f.italic = r.get<std::uint8_t>() != 0;
        f.underline = r.get<std::uint8_t>() != 0;
        // The failure flag is tested first because a short read leaves the size at 0, which would
        // be reported as out of range instead of as an early end.
        if (!r.failed() && !sane(f.sizePt, 1000))
            return broken("a font size out of range", r.offset());
        out.fonts.push_back(std::move(f));
    }
    const std::uint32_t images = r.count(4);
    for (std::uint32_t i = 0; i < images && !r.failed(); ++i) {
        // An image is stored like a string, a length and then the bytes, so text() can read it,
        // zero bytes included.
        const std::string image = r.text();
        out.images.emplace_back(image.begin(), image.end());
    }
    out.printer = r.text();
    out.copies = r.get<std::int32_t>();
    out.offsetXMm = r.get<double>();
    out.offsetYMm = r.get<double>();
    // One test covers the tables and settings read since the version, because the failure flag
    // stays set.
    if (r.failed())
        return broken("the file ends too early", r.offset());
    if (out.copies < 1 || out.copies > 999 || !std::isfinite(out.offsetXMm) || !std::isfinite(out.offsetYMm))
        return broken("print settings out of range", r.offset());

    const std::uint32_t pages = r.count(8 + 8 + 4);
    for (std::uint32_t i = 0; i < pages && !r.failed(); ++i) {
        PreparedPage page;
        page.widthMm = r.get<double>();
        page.heightMm = r.get<double>();
        if (!r.failed() && !(sane(page.widthMm, 10000) && sane(page.heightMm, 100000)))
            return broken("a page size out of range", r.offset());
        const std::uint32_t items = r.count(ItemBytes);
        // count() has already limited this to the bytes left divided by 40, so a false count
        // cannot reserve far more than the file could fill.
        page.items.reserve(items);
        for (std::uint32_t k = 0; k < items && !r.failed(); ++k) {
            Primitive p;
            const auto kind = r.get<std::uint8_t>();
            p.rotation = r.get<std::uint8_t>();
            p.keepAspect = r.get<std::uint8_t>() != 0;
            (void)r.get<std::uint8_t>();
            p.font = r.get<std::uint16_t>();
            (void)r.get<std::uint16_t>();
            p.color = r.get<std::uint32_t>();
            p.fill = r.get<std::uint32_t>();
            p.ref = r.get<std::uint32_t>();
            for (float* v : { &p.x, &p.y, &p.w, &p.h, &p.lineWidth })
                *v = r.get<float>();
            // Has to come before the offset is worked out: only an item read in full has moved the
            // position by 40 bytes.
            if (r.failed())
                break;
            const std::size_t at = r.offset() - ItemBytes;
            // The raw byte is checked before it becomes an enum value. Image must stay the highest
            // kind for this bound to hold.
            if (kind > static_cast<std::uint8_t>(Primitive::Kind::Image) || p.rotation > 3)
                return broken("an unknown drawing item", at);
            p.kind = static_cast<Primitive::Kind>(kind);
            for (const float v : { p.x, p.y, p.w, p.h, p.lineWidth })
                if (!std::isfinite(v))
                    return broken("a drawing item out of range", at);
            // References count from 0, so with 3 strings a ref of 2 is the last one accepted.
            if (p.kind == Primitive::Kind::Text && (p.ref >= out.strings.size() || p.font >= out.fonts.size()))
                return broken("a text naming a string or font the file lacks", at);
            if (p.kind == Primitive::Kind::Image && p.ref >= out.images.size())
                return broken("a picture the file lacks", at);
            page.items.push_back(p);
        }
        out.pages.push_back(std::move(page));
    }
    // The loops above stop quietly on a short read; here a break inside the pages becomes an
    // error.
    if (r.failed())
        return broken("the file ends too early", r.offset());
    if (r.left() != 0)
        return broken("bytes after the last page", r.offset());
    return out;
}

Result<void> savePreparedPages(const PreparedReport& report, const std::string& path)
{
    AtomicFile file(path, Code, "the file of prepared pages");
    if (Result<void> opened = file.open(); !opened)
        return opened;
    // A failed write returns before commit(), the step that completes the save.
    if (Result<void> written = file.write(encodePreparedPages(report)); !written)
        return written;
    return file.commit();
}

Result<PreparedReport> loadPreparedPages(const std::string& path)
{
    Result<std::string> bytes = readWholeFile(path, MaxPreparedFileBytes, Code, "the file of prepared pages");
    if (!bytes)
        return bytes.error();
    Result<PreparedReport> report = decodePreparedPages(*bytes);
    if (!report) {
        // The decoder knows only the byte offset, so the path is put in front, giving a place such
        // as "<path>, byte 8".
        Error e = report.error();
        e.where = path + ", " + e.where;
        return e;
    }
    return report;
}

} // namespace tarnvel::engine
