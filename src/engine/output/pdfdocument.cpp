#include "engine/output/pdfdocument.h"

#include "engine/common/engineerror.h"
#include "engine/output/drawops.h"
#include "engine/output/pdfcontent.h"
#include "engine/output/pdfdate.h"
#include "engine/output/pdffontparts.h"
#include "engine/output/pdfsyntax.h"
#include "engine/text/fontface.h"
#include "engine/text/qtfonts.h"

#include <QBuffer>
#include <QImage>
#include <QPainterPath>

#include <libdeflate.h>

#include <cmath>
#include <map>
#include <unordered_map>

namespace tarnvel::engine {

using pdf::appendHex16;
using pdf::appendNumber;
using pdf::appendOp;

namespace {

constexpr double PointsPerMm = 72.0 / 25.4;
constexpr std::size_t MaxTextCodes = 2048;

// Streams are compressed by libdeflate into zlib's format at zlib's default level: about half
// zlib's time (compressing is the largest part of writing pages) and a little smaller.
constexpr int DeflateLevel = 6;

QByteArray deflated(libdeflate_compressor* compressor, const QByteArray& data)
{
    if (!compressor)
        return {};
    const std::size_t bound = libdeflate_zlib_compress_bound(compressor, static_cast<std::size_t>(data.size()));
    QByteArray out(static_cast<qsizetype>(bound), Qt::Uninitialized);
    const std::size_t size = libdeflate_zlib_compress(compressor, data.constData(), static_cast<std::size_t>(data.size()), out.data(), bound);
    if (size == 0)
        return {};
    out.resize(static_cast<qsizetype>(size));
    return out;
}

// A quarter-turn rotation of the page's y-down space, counter-clockwise as seen.
struct Turn {
    int cos = 1;
    int sin = 0;
    explicit Turn(int quarters)
    {
        switch (((quarters % 4) + 4) % 4) {
        case 1: cos = 0; sin = -1; break;
        case 2: cos = -1; sin = 0; break;
        case 3: cos = 0; sin = 1; break;
        default: break;
        }
    }
};

} // namespace

struct PdfDocument::Impl {
    // A face embedded as one composite font: a subset of the glyphs drawn, each named by a code
    // and carrying the characters it was first drawn for. Codes are known as pages are written,
    // before the subset is made at the end: a TrueType glyph's code is its place in the order the
    // glyphs were first drawn (1, 2, ...; a /CIDToGIDMap gives its id in the subset), a CID-keyed
    // CFF glyph's its CID (which the subset keeps), another CFF glyph's its id (kept).
    struct Font {
        std::shared_ptr<FontFace> face;
        QRawFont raw; // a font of the face, for its tables
        // A glyph's code and its width, and whether its code has a text yet.
        struct Coded {
            std::uint16_t code = 0;
            bool hasText = false;
            int width = 0; // in thousandths of the em
        };
        std::unordered_map<std::uint32_t, Coded> codes; // by glyph id (every glyph has its own code)
        std::vector<std::uint32_t> order;              // glyph ids in the order first drawn
        std::map<std::uint16_t, std::u16string> texts; // by code
        std::map<std::uint16_t, int> widths;           // by code, in thousandths of the em
        int number = 0; // /F<number>
        std::string selector; // "/F<number> ", as a text selects it
        int object = 0; // the Type0 font, written at the end; 0 until first drawn
        bool used = false;

        // The code of a glyph, recorded as drawn for `length` characters of `text` from `from`
        // unless it has a text already.
        const Coded& add(std::uint32_t gid, std::u16string_view text, std::size_t from, std::size_t length)
        {
            auto [it, added] = codes.try_emplace(gid); // no node made for a glyph already known
            Coded& coded = it->second;
            if (added) {
                coded.code = face->outlines() == FontFace::Outlines::TrueType ? static_cast<std::uint16_t>(order.size() + 1)
                                                                              : face->code(gid);
                coded.width = static_cast<int>(std::lround(face->advance(gid) * 1000.0 / face->unitsPerEm()));
                order.push_back(gid);
                widths[coded.code] = coded.width;
            }
            if (length > 0 && !coded.hasText) {
                texts.try_emplace(coded.code, text.substr(from, length));
                coded.hasText = true;
            }
            return coded;
        }
    };
    QIODevice& device;
    std::string title;
    DateTime created; // the report's laying out
    qint64 written = 0;
    bool failed = false;
    std::vector<qint64> offsets { 0 }; // by object number; 0 for one not written yet
    std::vector<int> pageObjects;
    std::map<const FontFace*, std::unique_ptr<Font>> fonts;
    std::vector<Font*> fontOrder;
    std::unique_ptr<DrawListBuilder> builder;
    DrawList list;                  // the page being written
    std::vector<Font*> faceFonts;   // by the builder's face index; null: drawn as outlines
    // The codes of a recent text's glyphs, one after the other over its runs, and their widths
    // (thousandths of the em; 0 for a glyph drawn as outlines), in the slot of its
    // ShapedText::serial (a text that finds its slot taken is looked up again).
    struct TextCodes {
        std::uint64_t serial = 0;
        std::vector<std::uint16_t> codes;
        std::vector<int> widths;
    };
    std::vector<TextCodes> textCodes = std::vector<TextCodes>(MaxTextCodes);
    struct Image {
        int object = 0; // 0 for an image that cannot be read
        QSizeF pixels;
    };
    std::map<std::uint32_t, Image> images; // by image id (identical pictures have one)
    int resourcesObject = 0;
    int pagesObject = 0;

    // The content stream of the page being written, and its graphics state.
    pdf::PdfContent content;
    // A text size as written, by size: every text sets one, and a report has a few.
    std::unordered_map<double, std::string> sizeTexts;

    const std::string& sizeText(double size)
    {
        if (const auto it = sizeTexts.find(size); it != sizeTexts.end())
            return it->second;
        if (sizeTexts.size() >= 64)
            sizeTexts.clear();
        std::string text;
        appendNumber(text, size, 6);
        return sizeTexts.emplace(size, std::move(text)).first->second;
    }

    std::unique_ptr<libdeflate_compressor, void (*)(libdeflate_compressor*)> deflater {
        libdeflate_alloc_compressor(DeflateLevel), libdeflate_free_compressor
    };

    Impl(QIODevice& d, std::string t) : device(d), title(std::move(t)) { }

    int allocate()
    {
        offsets.push_back(0);
        return static_cast<int>(offsets.size() - 1);
    }

    void write(const char* data, qint64 size)
    {
        if (failed)
            return;
        if (device.write(data, size) != size)
            failed = true;
        written += size;
    }
    void write(const std::string& text) { write(text.data(), static_cast<qint64>(text.size())); }

    void beginObject(int number)
    {
        offsets[static_cast<std::size_t>(number)] = written;
        write(std::to_string(number) + " 0 obj\n");
    }
    void object(int number, const std::string& body)
    {
        beginObject(number);
        write(body);
        write("\nendobj\n");
    }
    // A stream object; `data` is compressed unless `dictionary` already names a filter.
    void stream(int number, std::string dictionary, const QByteArray& data, bool compress = true)
    {
        const QByteArray body = compress ? deflated(deflater.get(), data) : data;
        if (compress)
            dictionary += " /Filter /FlateDecode";
        beginObject(number);
        write("<<" + dictionary + " /Length " + std::to_string(body.size()) + ">>\nstream\n");
        write(body.constData(), body.size());
        write("\nendstream\nendobj\n");
    }

    Font* fontFor(const QRawFont& raw);
    // Gives the builder's faces that are new since the last page their fonts.
    void addFaces();
    const TextCodes& codes(const ShapedText& text);
    void drawGlyphs(const DrawOp& op);
    void drawOutlines(const GlyphRun& run, const DrawOp& op, const Turn& turn);
    void drawImage(const PreparedReport& report, const DrawOp& op);
    const Image& image(const PreparedReport& report, std::uint32_t id);
    // False when the font file could no longer be read.
    bool writeFont(Font& font);
};

PdfDocument::Impl::Font* PdfDocument::Impl::fontFor(const QRawFont& raw)
{
    std::shared_ptr<FontFace> face = FontFace::of(raw);
    if (!face || face->outlines() == FontFace::Outlines::None)
        return nullptr;
    auto it = fonts.find(face.get());
    if (it == fonts.end()) {
        auto font = std::make_unique<Font>();
        font->face = face;
        font->raw = raw;
        font->number = static_cast<int>(fonts.size()) + 1;
        font->selector = "/F" + std::to_string(font->number) + ' ';
        fontOrder.push_back(font.get());
        it = fonts.emplace(face.get(), std::move(font)).first;
    }
    return it->second.get();
}

void PdfDocument::Impl::addFaces()
{
    const std::vector<DrawFace>& faces = builder->faces();
    for (std::size_t i = faceFonts.size(); i < faces.size(); ++i)
        faceFonts.push_back(fontFor(faces[i].raw));
}

const PdfDocument::Impl::TextCodes& PdfDocument::Impl::codes(const ShapedText& text)
{
    TextCodes& slot = textCodes[text.serial % textCodes.size()];
    if (slot.serial == text.serial)
        return slot;
    slot.serial = text.serial;
    slot.codes.clear();
    slot.widths.clear();
    slot.codes.reserve(text.text.size());
    slot.widths.reserve(text.text.size());
    for (const GlyphRun& run : text.runs) {
        Font* font = faceFonts.at(run.face);
        for (std::size_t i = 0; i < run.glyphs.size(); ++i) {
            if (font) {
                const Font::Coded& coded = font->add(run.glyphs[i], text.text, run.chars[i].from, run.chars[i].length);
                slot.codes.push_back(coded.code);
                slot.widths.push_back(coded.width);
            } else {
                slot.codes.push_back(static_cast<std::uint16_t>(run.glyphs[i]));
                slot.widths.push_back(0);
            }
        }
    }
    return slot;
}

// Glyphs of a face that cannot be embedded, as filled outlines: the turn and the slant as the
// text matrix gives them to embedded glyphs.
void PdfDocument::Impl::drawOutlines(const GlyphRun& run, const DrawOp& op, const Turn& turn)
{
    appendOp(content.ops, "cm", turn.cos, turn.sin, -op.slant * turn.cos - turn.sin, -op.slant * turn.sin + turn.cos, op.x, op.y);
    const QRawFont& raw = builder->faces().at(run.face).plain;
    const double mmPerPixel = op.sizeMm / raw.pixelSize();
    for (std::size_t i = 0; i < run.glyphs.size(); ++i) {
        const QPainterPath path = raw.pathForGlyph(run.glyphs[i]);
        const auto X = [&](double px) { return run.at[i].x() + px * mmPerPixel; };
        const auto Y = [&](double py) { return run.at[i].y() + py * mmPerPixel; };
        for (int k = 0; k < path.elementCount(); ++k) {
            const QPainterPath::Element e = path.elementAt(k);
            if (e.isMoveTo()) {
                appendOp(content.ops, "m", X(e.x), Y(e.y));
            } else if (e.isLineTo()) {
                appendOp(content.ops, "l", X(e.x), Y(e.y));
            } else if (e.isCurveTo() && k + 2 < path.elementCount()) {
                const QPainterPath::Element c2 = path.elementAt(k + 1);
                const QPainterPath::Element to = path.elementAt(k + 2);
                appendOp(content.ops, "c", X(e.x), Y(e.y), X(c2.x), Y(c2.y), X(to.x), Y(to.y));
                k += 2;
            }
        }
    }
    content.ops += op.width > 0 ? "B\n" : "f\n";
}

void PdfDocument::Impl::drawGlyphs(const DrawOp& op)
{
    const ShapedText& text = *op.text;
    const TextCodes& known = codes(text);
    const std::uint16_t* code = known.codes.data();
    const int* width = known.widths.data();
    content.setFill(op.color);
    if (op.width > 0) {
        content.setStroke(op.color);
        content.setLine(op.width, -1, op.join == LineJoin::Round ? 1 : 0);
    }
    const Turn turn(op.quarterTurns);
    const double slant = op.slant;
    const double s = op.sizeMm;
    const double x = op.x;
    const double y = op.y;
    // The glyphs of a run: one text matrix for a row of glyphs on the baseline, gaps where a
    // glyph does not stand at the end of the one before it; a glyph above or below the baseline
    // (a mark placed by shaping) gets a matrix of its own.
    const auto glyphs = [&](const GlyphRun& run, const std::uint16_t* codes, const int* widths) {
        std::size_t i = 0;
        while (i < run.glyphs.size()) {
            const double gx = run.at[i].x();
            const double gy = run.at[i].y();
            appendOp(content.ops, "Tm", turn.cos, turn.sin, slant * turn.cos + turn.sin, slant * turn.sin - turn.cos,
                x + gx * turn.cos - gy * turn.sin, y + gx * turn.sin + gy * turn.cos);
            content.ops += "[<";
            double pen = gx;
            for (; i < run.glyphs.size() && std::abs(run.at[i].y() - gy) < 1e-6; ++i) {
                // Gaps under 2 µm are left: the pen keeps count, so they do not add up.
                if (const double gap = run.at[i].x() - pen; std::abs(gap) > 0.002) {
                    content.ops += '>';
                    appendNumber(content.ops, -gap / s * 1000);
                    content.ops += '<';
                    pen = run.at[i].x();
                }
                appendHex16(content.ops, codes[i]);
                pen += widths[i] * s / 1000;
            }
            content.ops += ">] TJ\n";
        }
    };
    // One text object in reading order, switching fonts inside it; glyphs of a face that cannot
    // be embedded are drawn as outlines between text objects.
    bool open = false;
    const Font* current = nullptr;
    for (const GlyphRun& run : text.runs) {
        const std::uint16_t* runCodes = code;
        const int* runWidths = width;
        code += run.glyphs.size();
        width += run.glyphs.size();
        Font* font = faceFonts.at(run.face);
        if (!font) {
            if (open)
                content.ops += "ET\n";
            open = false;
            current = nullptr;
            content.ops += "q\n";
            drawOutlines(run, op, turn);
            content.ops += "Q\n";
            continue;
        }
        if (!open) {
            content.ops += "BT\n";
            content.setTextMode(op.width > 0 ? 2 : 0);
            open = true;
        }
        if (font != current) {
            content.ops += font->selector;
            content.ops += sizeText(s);
            content.ops += " Tf\n";
            current = font;
        }
        if (!font->used) {
            // Numbered when first drawn: a font of the report that no content.ops draws is not written.
            font->used = true;
            font->object = allocate();
        }
        glyphs(run, runCodes, runWidths);
    }
    if (open)
        content.ops += "ET\n";
    if (op.underlineThickness > 0) {
        content.ops += "q\n";
        appendOp(content.ops, "cm", turn.cos, turn.sin, -turn.sin, turn.cos, x, y);
        appendOp(content.ops, "re", text.startMm, op.underlineY - op.underlineThickness / 2, text.endMm - text.startMm,
            op.underlineThickness);
        content.ops += "f\nQ\n";
    }
}

// The number of components of a JPEG's frame; 0 when it has none.
static int jpegComponents(const std::vector<std::uint8_t>& bytes)
{
    std::size_t at = 2;
    while (at + 9 < bytes.size() && bytes[at] == 0xFF) {
        const int marker = bytes[at + 1];
        if (marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC)
            return bytes[at + 9];
        at += 2 + ((static_cast<std::size_t>(bytes[at + 2]) << 8) | bytes[at + 3]);
    }
    return 0;
}

const PdfDocument::Impl::Image& PdfDocument::Impl::image(const PreparedReport& report, std::uint32_t id)
{
    if (auto it = images.find(id); it != images.end())
        return it->second;
    const auto& bytes = report.images.at(id);
    const QImage decoded = QImage::fromData(bytes.data(), static_cast<int>(bytes.size()));
    Image entry;
    if (!decoded.isNull()) {
        entry.object = allocate();
        entry.pixels = decoded.size();
        const std::string size = " /Width " + std::to_string(decoded.width()) + " /Height " + std::to_string(decoded.height());
        const std::string common = " /Type /XObject /Subtype /Image" + size + " /BitsPerComponent 8";
        const bool jpeg = bytes.size() > 3 && bytes[0] == 0xFF && bytes[1] == 0xD8 && bytes[2] == 0xFF;
        const int components = jpeg ? jpegComponents(bytes) : 0;
        if (components == 1 || components == 3) {
            // A JPEG goes in as it is.
            stream(entry.object, common + (components == 1 ? " /ColorSpace /DeviceGray" : " /ColorSpace /DeviceRGB") + " /Filter /DCTDecode",
                QByteArray(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size())), false);
        } else {
            const bool gray = decoded.isGrayscale();
            std::string dictionary = common + (gray ? " /ColorSpace /DeviceGray" : " /ColorSpace /DeviceRGB");
            const QImage pixels = decoded.convertToFormat(QImage::Format_ARGB32);
            QByteArray colour;
            QByteArray alpha;
            colour.reserve(static_cast<qsizetype>(pixels.width()) * pixels.height() * (gray ? 1 : 3));
            alpha.reserve(static_cast<qsizetype>(pixels.width()) * pixels.height());
            bool translucent = false;
            for (int row = 0; row < pixels.height(); ++row) {
                const auto* line = reinterpret_cast<const QRgb*>(pixels.constScanLine(row));
                for (int col = 0; col < pixels.width(); ++col) {
                    const QRgb px = line[col];
                    colour.append(static_cast<char>(qRed(px)));
                    if (!gray) {
                        colour.append(static_cast<char>(qGreen(px)));
                        colour.append(static_cast<char>(qBlue(px)));
                    }
                    alpha.append(static_cast<char>(qAlpha(px)));
                    translucent = translucent || qAlpha(px) != 255;
                }
            }
            if (translucent) {
                const int mask = allocate();
                dictionary += " /SMask " + std::to_string(mask) + " 0 R";
                stream(mask, " /Type /XObject /Subtype /Image" + size + " /BitsPerComponent 8 /ColorSpace /DeviceGray", alpha);
            }
            stream(entry.object, dictionary, colour);
        }
    }
    return images.emplace(id, entry).first->second;
}

void PdfDocument::Impl::drawImage(const PreparedReport& report, const DrawOp& op)
{
    const Image& img = image(report, op.ref);
    if (img.object == 0)
        return;
    content.setAlpha(255, content.strokeAlpha()); // an image is painted with the fill's opacity
    content.ops += "q\n";
    appendOp(content.ops, "cm", op.w, 0, 0, -op.h, op.x, op.y + op.h);
    content.ops += "/Im" + std::to_string(img.object) + " Do\nQ\n";
}

bool PdfDocument::Impl::writeFont(Font& font)
{
    const FontFace& face = *font.face;
    const bool cff = face.outlines() == FontFace::Outlines::Cff;
    // Glyph ids are kept only where the codes are the ids (a CFF that is not CID-keyed).
    const bool keepIds = cff && !face.cidKeyed();
    std::map<std::uint32_t, std::uint32_t> newIds;
    const QByteArray program = face.subset(font.raw, font.order, keepIds ? nullptr : &newIds);
    if (program.isEmpty())
        return false;
    const double unit = 1000.0 / face.unitsPerEm();

    const std::string name = pdf::subsetTag(font.order) + '+' + (face.postScriptName().empty() ? "Font" + std::to_string(font.number) : face.postScriptName());

    const int fileObject = allocate();
    stream(fileObject, cff ? std::string(" /Subtype /CIDFontType0C") : " /Length1 " + std::to_string(program.size()), program);

    const int cmapObject = allocate();
    stream(cmapObject, "", QByteArray::fromStdString(pdf::toUnicodeCmap(font.texts)));

    const auto& box = face.boundingBox();
    std::string descriptor = "<< /Type /FontDescriptor /FontName /" + name + " /Flags 4 /FontBBox [";
    for (int v : box) {
        appendNumber(descriptor, v * unit);
        descriptor += ' ';
    }
    descriptor += "] /ItalicAngle ";
    appendNumber(descriptor, face.italicAngle());
    descriptor += " /Ascent ";
    appendNumber(descriptor, face.ascender() * unit);
    descriptor += " /Descent ";
    appendNumber(descriptor, face.descender() * unit);
    descriptor += " /CapHeight ";
    appendNumber(descriptor, face.capHeight() * unit);
    descriptor += std::string(" /StemV 80 ") + (cff ? "/FontFile3 " : "/FontFile2 ") + std::to_string(fileObject) + " 0 R >>";
    const int descriptorObject = allocate();
    object(descriptorObject, descriptor);

    // A TrueType code's glyph in the subset.
    std::string glyphMap;
    if (!cff) {
        QByteArray map(static_cast<qsizetype>(2 * (font.order.size() + 1)), '\0');
        for (std::size_t code = 1; code <= font.order.size(); ++code) {
            const auto it = newIds.find(font.order[code - 1]);
            const std::uint32_t id = it == newIds.end() ? 0 : it->second;
            map[static_cast<qsizetype>(2 * code)] = static_cast<char>(id >> 8);
            map[static_cast<qsizetype>(2 * code + 1)] = static_cast<char>(id & 0xFF);
        }
        const int mapObject = allocate();
        stream(mapObject, "", map);
        glyphMap = " /CIDToGIDMap " + std::to_string(mapObject) + " 0 R";
    }

    std::string cid = std::string("<< /Type /Font /Subtype ") + (cff ? "/CIDFontType0" : "/CIDFontType2") + " /BaseFont /" + name
        + " /CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) /Supplement 0 >> /FontDescriptor "
        + std::to_string(descriptorObject) + " 0 R" + glyphMap + " /W [" + pdf::cidWidths(font.widths) + "] >>";
    const int cidObject = allocate();
    object(cidObject, cid);

    object(font.object, "<< /Type /Font /Subtype /Type0 /BaseFont /" + name + (cff ? "-Identity-H" : "")
            + " /Encoding /Identity-H /DescendantFonts [" + std::to_string(cidObject) + " 0 R] /ToUnicode "
            + std::to_string(cmapObject) + " 0 R >>");
    return true;
}

PdfDocument::PdfDocument(std::unique_ptr<Impl> impl) : m(std::move(impl)) { }
PdfDocument::~PdfDocument() = default;

std::unique_ptr<PdfDocument> PdfDocument::create(QIODevice& device, const PreparedReport& report, const std::string& title)
{
    auto impl = std::make_unique<Impl>(device, title);
    impl->created = report.laidOut;
    impl->builder = std::make_unique<DrawListBuilder>(report);
    impl->builder->prepareFonts(); // the report's fonts numbered first, in its order
    impl->addFaces();
    impl->pagesObject = impl->allocate();
    impl->resourcesObject = impl->allocate();
    impl->write("%PDF-1.4\n%\xE2\xE3\xCF\xD3\n");
    return std::unique_ptr<PdfDocument>(new PdfDocument(std::move(impl)));
}

Result<void> PdfDocument::addPage(const PreparedReport& report, std::size_t index, double offsetXMm, double offsetYMm)
{
    const PreparedPage& source = report.pages.at(index);
    Impl& d = *m;
    d.content.beginPage();
    std::string& ops = d.content.ops;
    // Whole points, as Qt's PDF device gives the page and printers expect their media.
    const double widthPt = std::round(source.widthMm * PointsPerMm);
    const double heightPt = std::round(source.heightMm * PointsPerMm);
    // Millimetres from the top-left corner, as the pages are laid out.
    appendNumber(ops, PointsPerMm, 8);
    ops += " 0 0 ";
    appendNumber(ops, -PointsPerMm, 8);
    ops += " 0 ";
    appendNumber(ops, heightPt);
    ops += " cm\n";
    d.builder->build(index, offsetXMm, offsetYMm, d.list);
    d.addFaces();
    for (const DrawOp& op : d.list.ops) {
        switch (op.kind) {
        case DrawKind::Glyphs:
            d.drawGlyphs(op);
            break;
        case DrawKind::StrokeLine:
            d.content.setStroke(op.color);
            d.content.setLine(op.width, 2, -1); // the only LineCap, square
            appendOp(ops, "m", op.x, op.y);
            appendOp(ops, "l", op.w, op.h);
            ops += "S\n";
            break;
        case DrawKind::FillRect:
            d.content.setFill(op.color);
            appendOp(ops, "re", op.x, op.y, op.w, op.h);
            ops += "f\n";
            break;
        case DrawKind::StrokeFrame:
            d.content.setStroke(op.color);
            d.content.setLine(op.width, -1, op.join == LineJoin::Miter ? 0 : 1);
            appendOp(ops, "re", op.x, op.y, op.w, op.h);
            ops += "S\n";
            break;
        case DrawKind::Image:
            d.drawImage(report, op);
            break;
        }
    }
    const int content = d.allocate();
    d.stream(content, "", QByteArray::fromRawData(ops.data(), static_cast<qsizetype>(ops.size())));
    const int pageObject = d.allocate();
    std::string body = "<< /Type /Page /Parent " + std::to_string(d.pagesObject) + " 0 R /MediaBox [0 0 ";
    appendNumber(body, widthPt);
    body += ' ';
    appendNumber(body, heightPt);
    body += "] /Resources " + std::to_string(d.resourcesObject) + " 0 R /Contents " + std::to_string(content) + " 0 R >>";
    d.object(pageObject, body);
    d.pageObjects.push_back(pageObject);
    if (d.failed)
        return makeError(EngineError::Output, "cannot write the PDF");
    return {};
}

Result<void> PdfDocument::finish()
{
    Impl& d = *m;
    if (d.pageObjects.empty())
        return makeError(EngineError::Output, "the report has no pages");
    for (Impl::Font* font : d.fontOrder)
        if (font->used && !d.writeFont(*font))
            return makeError(EngineError::Output, "cannot embed the font", font->face->postScriptName());

    std::string resources = "<< /ProcSet [/PDF /Text /ImageB /ImageC] /Font <<";
    for (const Impl::Font* font : d.fontOrder)
        if (font->used)
            resources += " /F" + std::to_string(font->number) + ' ' + std::to_string(font->object) + " 0 R";
    resources += " >> /XObject <<";
    for (const auto& [id, image] : d.images)
        if (image.object)
            resources += " /Im" + std::to_string(image.object) + ' ' + std::to_string(image.object) + " 0 R";
    resources += " >> /ExtGState <<";
    for (const auto& [alphas, number] : d.content.alphaStates()) {
        resources += " /GS" + std::to_string(number) + " << /ca ";
        appendNumber(resources, (alphas >> 8) / 255.0);
        resources += " /CA ";
        appendNumber(resources, (alphas & 0xFF) / 255.0);
        resources += " >>";
    }
    resources += " >> >>";
    d.object(d.resourcesObject, resources);

    std::string kids = "<< /Type /Pages /Kids [";
    for (int page : d.pageObjects)
        kids += std::to_string(page) + " 0 R ";
    kids += "] /Count " + std::to_string(d.pageObjects.size()) + " >>";
    d.object(d.pagesObject, kids);

    const int catalog = d.allocate();
    d.object(catalog, "<< /Type /Catalog /Pages " + std::to_string(d.pagesObject) + " 0 R >>");
    const int info = d.allocate();
    std::string infoBody = "<< /Creator (Tarnvel) /Producer (Tarnvel) /CreationDate (" + pdfDate(d.created) + ")";
    if (!d.title.empty())
        infoBody += " /Title " + pdf::textString(QString::fromStdString(d.title));
    d.object(info, infoBody + " >>");

    const qint64 xref = d.written;
    std::string table = "xref\n0 " + std::to_string(d.offsets.size()) + "\n0000000000 65535 f \n";
    for (std::size_t i = 1; i < d.offsets.size(); ++i) {
        char entry[24];
        std::snprintf(entry, sizeof entry, "%010lld 00000 n \n", static_cast<long long>(d.offsets[i]));
        table += entry;
    }
    table += "trailer\n<< /Size " + std::to_string(d.offsets.size()) + " /Root " + std::to_string(catalog) + " 0 R /Info "
        + std::to_string(info) + " 0 R >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
    d.write(table);
    if (d.failed)
        return makeError(EngineError::Output, "cannot write the PDF");
    return {};
}

} // namespace tarnvel::engine
