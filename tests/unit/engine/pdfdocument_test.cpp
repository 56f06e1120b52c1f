// The engine's PDF writer: faces read from the tables Qt loaded, HarfBuzz subsets that keep the
// glyphs' outlines, and pages that come out as the QPainter backend draws them.

#include "engine/output/pagerenderer.h"
#include "tests/support/notonwindows.h"
#include "engine/output/renderoutput.h"
#include "engine/reportengine.h"
#include "engine/text/fontface.h"
#include "engine/text/mappedface.h"
#include "engine/text/qtfonts.h"
#include "layoutfixture.h"
#include "rendertools.h"
#include "tests/support/files.h"
#include "tests/support/imagebytes.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPdfWriter>
#include <QRawFont>

#include <hb.h>

#include <cmath>
#include <regex>
#include <set>
#include <tuple>

using namespace tarnvel;
using namespace tarnvel::engine;
using namespace tarnvel::engine::testing;

namespace {

QRawFont rawFont(const char* family, double pixels)
{
    QFont font(QString::fromUtf8(family));
    font.setHintingPreference(QFont::PreferNoHinting);
    QRawFont raw = QRawFont::fromFont(font);
    raw.setPixelSize(pixels);
    return raw;
}

bool samePath(const QPainterPath& a, const QPainterPath& b, double within = 1e-6)
{
    if (a.elementCount() != b.elementCount())
        return false;
    for (int i = 0; i < a.elementCount(); ++i)
        if (std::abs(a.elementAt(i).x - b.elementAt(i).x) > within || std::abs(a.elementAt(i).y - b.elementAt(i).y) > within
            || a.elementAt(i).type != b.elementAt(i).type)
            return false;
    return true;
}

// One page of every drawing operation: texts plain, bold and italic that the face does not have
// (drawn thickened and slanted), underlined, turned, of two faces; lines, framed and filled
// cells, a half-transparent fill, a PNG with transparency, a JPEG fitted and one stretched.
Report everythingPage()
{
    Report r;
    r.name = "样张";
    r.page.paper = "Custom";
    r.page.widthMm = 120;
    r.page.heightMm = 90;
    r.page.margins = { 5, 5, 5, 5 };
    QImage badge(24, 24, QImage::Format_ARGB32);
    badge.fill(Qt::transparent);
    for (int y = 4; y < 20; ++y)
        for (int x = 4; x < 20; ++x)
            badge.setPixelColor(x, y, QColor(200, 30, 30));
    QImage photo(32, 16, QImage::Format_RGB32);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 32; ++x)
            photo.setPixelColor(x, y, QColor(x * 8, 40, 255 - y * 16));
    r.images.push_back(EmbeddedImage { "badge", tarnvel::testing::imageBytes(badge, "PNG") });
    r.images.push_back(EmbeddedImage { "photo", tarnvel::testing::imageBytes(photo, "JPG") });

    std::vector<ReportObject> objects;
    objects.push_back(text("批发出库单 A26115 合计 1,320.00", 0, 0, 110, 8));
    objects.push_back(text("城南旗舰店 Bold 黑体", 0, 9, 110, 8));
    objects.back().font = FontSpec { "黑体", 12, true, false, false };
    objects.push_back(text("斜体 Italic 0571-8802", 0, 18, 110, 8));
    objects.back().font = FontSpec { "宋体", 10, false, true, false };
    objects.push_back(text("下划线 Underlined", 0, 27, 110, 8));
    objects.back().font = FontSpec { "宋体", 10, false, false, true };
    objects.push_back(text("竖排 Turned", 0, 36, 8, 40));
    objects.back().rotation = 90;
    ReportObject cell = text("颜色", 20, 40, 30, 8);
    cell.frame = Frame { true, true, true, true, 0.3, "#000000" };
    cell.fill = "#FFE0A0";
    cell.textColor = "#1040C0";
    objects.push_back(cell);
    ReportObject shade = text("", 55, 40, 20, 8);
    shade.kind = ObjectKind::Rect;
    shade.fill = "#800000FF";
    objects.push_back(shade);
    ReportObject rule = text("", 20, 52, 60, 0);
    rule.kind = ObjectKind::Line;
    rule.frame.widthMm = 0.5;
    objects.push_back(rule);
    for (const auto& [id, x, w, keep] : { std::tuple { "badge", 20.0, 20.0, true }, std::tuple { "photo", 45.0, 40.0, true },
             std::tuple { "photo", 88.0, 20.0, false } }) {
        ReportObject image = text("", x, 56, w, 20);
        image.kind = ObjectKind::Image;
        image.image = id;
        image.keepAspect = keep;
        objects.push_back(image);
    }
    // A text of two faces: the square sign comes from a fallback face, in its place.
    objects.push_back(text("合计\u3300元", 80, 42, 30, 8));
    r.bands.push_back(band(BandKind::ReportTitle, 80, objects));
    return r;
}

std::string pdfBytes(const PreparedReport& report, const std::string& path)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    EXPECT_TRUE(drawPdf(report, buffer, "样张", false).ok());
    EXPECT_TRUE(tarnvel::testing::writeFile(QString::fromStdString(path), buffer.data()));
    return buffer.data().toStdString();
}

// The QPainter backend's drawing of the pages, through Qt's PDF device: a file the readers can
// place words in, to hold the PDF writer's against.
void paintPdf(const PreparedReport& report, const std::string& path)
{
    QPdfWriter writer(QString::fromStdString(path));
    writer.setResolution(720);
    writer.setPageMargins(QMarginsF(0, 0, 0, 0));
    writer.setPageSize(pageSize(report.pages.front()));
    QPainter painter(&writer);
    PageRenderer renderer(report);
    for (std::size_t i = 0; i < report.pages.size(); ++i) {
        if (i > 0)
            writer.newPage();
        renderer.render(painter, i, 720 / 25.4);
    }
}

// A font file of `raw`'s face whose outlines are `cff` (a bare CFF table), to load it again.
QByteArray withCff(const QRawFont& raw, const QByteArray& cff)
{
    std::vector<std::pair<std::uint32_t, QByteArray>> tables { { sfntTag("CFF "), cff } };
    for (const char* tag : { "head", "hhea", "hmtx", "maxp", "OS/2", "post", "name", "cmap" })
        tables.emplace_back(sfntTag(*reinterpret_cast<const char(*)[5]>(tag)), raw.fontTable(tag));
    return sfntOfTables(tables);
}

// The face of `raw` as a font Qt holds in memory (as a font from data, or where the platform
// gives no file), made of the tables Qt gives.
QRawFont inMemory(const QRawFont& raw)
{
    if (const QByteArray cff = raw.fontTable("CFF "); !cff.isEmpty())
        return QRawFont(withCff(raw, cff), raw.pixelSize());
    std::vector<std::pair<std::uint32_t, QByteArray>> tables;
    for (const char* tag : { "head", "hhea", "hmtx", "maxp", "OS/2", "post", "name", "cmap", "loca", "glyf" })
        tables.emplace_back(sfntTag(*reinterpret_cast<const char(*)[5]>(tag)), raw.fontTable(tag));
    return QRawFont(sfntOfTables(tables), raw.pixelSize());
}

struct Word {
    double x0, y0, x1, y1;
    std::string text;
};

std::vector<Word> words(const std::string& pdf)
{
    const std::string html = runTool("pdftotext -bbox " + shellQuoted(pdf) + " -");
    static const std::regex word(R"re(<word xMin="([-\d.]+)" yMin="([-\d.]+)" xMax="([-\d.]+)" yMax="([-\d.]+)">([^<]*)</word>)re");
    std::vector<Word> out;
    for (auto it = std::sregex_iterator(html.begin(), html.end(), word); it != std::sregex_iterator(); ++it)
        out.push_back(Word { std::stod((*it)[1]), std::stod((*it)[2]), std::stod((*it)[3]), std::stod((*it)[4]), (*it)[5] });
    return out;
}

QImage page(const std::string& pdf, int dpi)
{
    const std::string base = pdf + "-" + std::to_string(dpi);
    runTool("pdftoppm -r " + std::to_string(dpi) + " -singlefile -png " + shellQuoted(pdf) + " " + shellQuoted(base));
    return QImage(QString::fromStdString(base + ".png")).convertToFormat(QImage::Format_RGB32);
}

} // namespace

// Advances come from the font file, not from Qt's glyph loads, and must be exactly Qt's: the
// layout measures with them and Qt's own text layout (for shaped text) uses its own. TrueType
// and CFF, at sizes whose scale is and is not a whole number of 1/64 pixel per unit, for the
// texts of a note and for glyphs from all over each face.
TEST(PdfFonts, AdvancesReadFromTheFontFileAreQtsOwn)
{
    for (const char* family : { "DejaVu Sans", "WenQuanYi Zen Hei", "Noto Sans CJK SC" })
        for (double pixels : { 200.0, 100.0, 37.5, 13.0 }) {
            const QRawFont raw = rawFont(family, pixels);
            const std::shared_ptr<FontFace> face = FontFace::of(raw);
            ASSERT_TRUE(face);
            QList<quint32> spread;
            for (int g = 0; g < face->glyphCount(); g += 53)
                spread.append(static_cast<quint32>(g));
            for (const char* text : { "AVAVA To Wa yo LT", "0123456789.,:-", "批发出库单 城南旗舰店 合计：壹万", "Tarnvel打印服务 ①②", "" }) {
                SCOPED_TRACE(std::string(family) + " " + std::to_string(pixels) + " " + (*text ? text : "glyphs all over the face"));
                const QList<quint32> glyphs = *text ? raw.glyphIndexesForString(QString::fromUtf8(text)) : spread;
                const QList<QPointF> ours = glyphAdvances(raw, glyphs);
                const QList<QPointF> qt = raw.advancesForGlyphIndexes(glyphs, QRawFont::KernedAdvances);
                ASSERT_EQ(ours.size(), qt.size());
                for (qsizetype i = 0; i < ours.size(); ++i)
                    EXPECT_DOUBLE_EQ(ours[i].x(), qt[i].x()) << "glyph " << glyphs[i];
            }
        }
}

// A subset keeps every drawn glyph's outline and advance under its own id (or, renumbered, under
// the id it says), and the glyphs a composite glyph is made of, in TrueType (a whole font file)
// and in CFF (the bare table; a CID-keyed one keeps each glyph's CID, which is the code a PDF
// names it by); alike whether the face is read from the file Qt loaded or, where Qt holds the
// font in memory, from the tables Qt gives.
TEST(PdfFonts, SubsetsKeepTheDrawnGlyphsUnderTheirIds)
{
    TARNVEL_NOT_ON_WINDOWS("reads the face's file, which Qt's Windows font engine does not name");
    for (const bool memory : { false, true })
        for (const auto& [family, text, outlines] : { std::tuple { "DejaVu Sans", "Tåé¼x", FontFace::Outlines::TrueType },
                 std::tuple { "WenQuanYi Zen Hei", "联系人金额", FontFace::Outlines::TrueType },
                 std::tuple { "Noto Sans CJK SC", "联系人金额 Ab", FontFace::Outlines::Cff } }) {
            SCOPED_TRACE(std::string(family) + (memory ? " in memory" : " from its file"));
            const QRawFont raw = memory ? inMemory(rawFont(family, 100)) : rawFont(family, 100);
            const std::shared_ptr<FontFace> face = FontFace::of(raw);
            ASSERT_TRUE(face);
            EXPECT_EQ(face->mapped(), !memory);
            ASSERT_EQ(face->outlines(), outlines);
            const QList<quint32> glyphs = raw.glyphIndexesForString(QString::fromUtf8(text));
            const QByteArray program = face->subset(raw, std::vector<std::uint32_t>(glyphs.begin(), glyphs.end()));
            ASSERT_FALSE(program.isEmpty());
            ASSERT_LT(program.size(), 200 * 1024) << "not a subset";
            const QRawFont rebuilt(outlines == FontFace::Outlines::Cff ? withCff(raw, program) : program, 100);
            ASSERT_TRUE(rebuilt.isValid());
            // CFF charstrings are written anew, which may round a point by a 20th of a pixel at 100.
            const double within = outlines == FontFace::Outlines::Cff ? 0.05 : 1e-6;
            for (quint32 g : glyphs) {
                SCOPED_TRACE(g);
                EXPECT_EQ(raw.pathForGlyph(g).isEmpty(), g == raw.glyphIndexesForString(QStringLiteral(" ")).value(0));
                EXPECT_TRUE(samePath(rebuilt.pathForGlyph(g), raw.pathForGlyph(g), within));
                EXPECT_EQ(rebuilt.advancesForGlyphIndexes({ g }).value(0), raw.advancesForGlyphIndexes({ g }).value(0));
            }
            // Renumbered, each glyph is where the mapping says.
            std::map<std::uint32_t, std::uint32_t> ids;
            const QByteArray renumbered = face->subset(raw, std::vector<std::uint32_t>(glyphs.begin(), glyphs.end()), &ids);
            ASSERT_LT(renumbered.size(), program.size());
            ASSERT_EQ(ids.size(), std::set<quint32>(glyphs.begin(), glyphs.end()).size());
            const QRawFont compact(outlines == FontFace::Outlines::Cff ? withCff(raw, renumbered) : renumbered, 100);
            if (outlines == FontFace::Outlines::TrueType) {
                for (quint32 g : glyphs)
                    EXPECT_TRUE(samePath(compact.pathForGlyph(ids.at(g)), raw.pathForGlyph(g))) << "glyph " << g;
            }
            if (outlines == FontFace::Outlines::Cff) {
                ASSERT_TRUE(face->cidKeyed());
                const std::vector<std::uint16_t> kept = cffGlyphCids(renumbered);
                for (quint32 g : glyphs)
                    EXPECT_EQ(kept.at(ids.at(g)), face->code(g)) << "glyph " << g << " lost its CID";
                const std::vector<std::uint16_t> cids = cffGlyphCids(program);
                for (quint32 g : glyphs)
                    EXPECT_EQ(cids.at(g), face->code(g)) << "glyph " << g << " lost its CID";
            }
        }
    // A composite glyph's parts come along: 'å' is drawn from 'a' and the ring.
    const QRawFont dejavu = rawFont("DejaVu Sans", 100);
    const quint32 ring = dejavu.glyphIndexesForString(QStringLiteral("å")).value(0);
    const QRawFont alone(FontFace::of(dejavu)->subset(dejavu, { ring }), 100);
    EXPECT_TRUE(samePath(alone.pathForGlyph(ring), dejavu.pathForGlyph(ring)));
}

// A face of copied tables and one table mapped from its file holds each table's bytes where
// the directory says, the mapped one at any offset (not only at the start of a page); it is
// refused where the file does not hold the expected bytes there or cannot be opened.
TEST(PdfFonts, AMappedTableIsReadInPlaceOnlyWhereTheFileHoldsIt)
{
    TARNVEL_NOT_ON_WINDOWS("reads the face's file, which Qt's Windows font engine does not name");
    TempFolder folder("tarnvel-mappedface");
    const std::string path = folder.file("font.otf");
    QByteArray file(3 * 4096 + 777, '\0');
    for (qsizetype i = 0; i < file.size(); ++i)
        file[i] = static_cast<char>((i * 131 + i / 256) % 251);
    {
        QFile out(QString::fromStdString(path));
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(file);
    }
    const std::vector<std::pair<std::uint32_t, QByteArray>> copied { { sfntTag("head"), QByteArray(54, 'h') },
        { sfntTag("hmtx"), QByteArray(13, 'm') }, { sfntTag("name"), QByteArray("tarnvel") } };
    const auto bytesOf = [](hb_face_t* face, std::uint32_t tag) {
        hb_blob_t* blob = hb_face_reference_table(face, tag);
        unsigned length = 0;
        const char* data = hb_blob_get_data(blob, &length);
        QByteArray bytes(data, static_cast<qsizetype>(length));
        hb_blob_destroy(blob);
        return bytes;
    };
    for (const auto& [offset, length, expectedAt, name] :
        { std::tuple { 5000, 7000, 5000, "font.otf" }, std::tuple { 4096, 4096, 4096, "font.otf" }, std::tuple { 0, 300, 0, "font.otf" },
            std::tuple { 5000, 7000, 5001, "font.otf" }, std::tuple { 5000, 7000, 5000, "gone.otf" } }) {
        SCOPED_TRACE(std::to_string(offset) + " " + std::to_string(length) + " " + name);
        const QByteArray expected = file.mid(expectedAt, length);
        hb_face_t* face = faceWithMappedTable(copied, sfntTag("CFF "), QByteArray::fromStdString(folder.file(name)), offset, expected);
        const bool there = offset == expectedAt && std::string(name) == "font.otf";
        ASSERT_EQ(face != nullptr, there);
        if (!face)
            continue;
        EXPECT_EQ(bytesOf(face, sfntTag("CFF ")), expected);
        for (const auto& [tag, bytes] : copied)
            EXPECT_EQ(bytesOf(face, tag), bytes);
        EXPECT_TRUE(bytesOf(face, sfntTag("glyf")).isEmpty());
        hb_face_destroy(face);
    }
}

// The CFF reader gives nothing for what is not a CID-keyed CFF, whole or cut short.
TEST(PdfFonts, CffCharsetsOfDamagedTablesAreRefused)
{
    TARNVEL_NOT_ON_WINDOWS("reads the face's file, which Qt's Windows font engine does not name");
    const QRawFont noto = rawFont("Noto Sans CJK SC", 100);
    const QByteArray cff = noto.fontTable("CFF ");
    ASSERT_FALSE(cffGlyphCids(cff).empty());
    for (const qsizetype cut : { qsizetype(0), qsizetype(3), qsizetype(40), cff.size() / 2 }) {
        SCOPED_TRACE(cut);
        EXPECT_TRUE(cffGlyphCids(cff.left(cut)).empty());
    }
}

// The same page through the PDF writer and through the QPainter backend (on Qt's PDF device, for
// the readers): the same words at the same places, the same picture, and the fonts embedded as
// subsets with their text.
TEST(PdfDocumentTest, PagesComeOutAsThePainterDrawsThem)
{
    TARNVEL_NOT_ON_WINDOWS("reads its output back with poppler-utils, zbarimg or other Linux programs, which a Windows program cannot start under Wine");
    TempFolder folder("tarnvel-pdfdocument");
    ReportTables tables;
    ReportEngine engine(tables, reportFunctions());
    engine.setReport(everythingPage());
    ASSERT_TRUE(engine.prepare().ok());
    const std::string ours = folder.file("ours.pdf");
    const std::string qt = folder.file("qt.pdf");
    const std::string bytes = pdfBytes(engine.prepared(), ours);
    paintPdf(engine.prepared(), qt);
    EXPECT_NE(bytes.find("/Producer (Tarnvel)"), std::string::npos) << "not written by the engine";

    EXPECT_EQ(runTool("pdftotext " + shellQuoted(ours) + " -"), runTool("pdftotext " + shellQuoted(qt) + " -"));
    const std::vector<Word> a = words(ours);
    const std::vector<Word> b = words(qt);
    ASSERT_EQ(a.size(), b.size());
    ASSERT_GE(a.size(), 12u);
    for (std::size_t i = 0; i < a.size(); ++i) {
        SCOPED_TRACE(a[i].text);
        EXPECT_EQ(a[i].text, b[i].text);
        // Within 0.05 pt (0.02 mm).
        EXPECT_NEAR(a[i].x0, b[i].x0, 0.05);
        EXPECT_NEAR(a[i].y0, b[i].y0, 0.05);
        EXPECT_NEAR(a[i].x1, b[i].x1, 0.05);
        EXPECT_NEAR(a[i].y1, b[i].y1, 0.05);
    }

    // The pictures at 100 dpi, compared in 1 mm squares: glyph edges may be smoothed a little
    // differently (Qt re-draws each outline), nothing may be missing, moved or of another colour.
    if (const char* keep = std::getenv("TARNVEL_KEEP_PDF")) {
        std::filesystem::copy_file(ours, std::string(keep) + "/ours.pdf", std::filesystem::copy_options::overwrite_existing);
        std::filesystem::copy_file(qt, std::string(keep) + "/qt.pdf", std::filesystem::copy_options::overwrite_existing);
    }
    const QImage pa = page(ours, 100);
    const QImage pb = page(qt, 100);
    ASSERT_EQ(pa.size(), pb.size());
    ASSERT_FALSE(pa.isNull());
    // The bold line (14 to 22 mm down) is thickened in each backend's own way: the painter draws
    // each glyph twice, half a stroke apart, the PDF writer strokes it once. It is compared by
    // its ink, the rest square by square.
    const auto boldLine = [](int y) { return y >= 52 && y < 90; };
    const auto ink = [&](const QImage& picture) {
        long dark = 0;
        for (int y = 52; y < 90; ++y)
            for (int x = 0; x < picture.width(); ++x)
                dark += qGray(picture.pixel(x, y)) < 128;
        return static_cast<double>(dark);
    };
    EXPECT_NEAR(ink(pa) / ink(pb), 1.0, 0.05) << "the bold line has " << ink(pa) << " dark pixels, the painter's " << ink(pb);
    const int square = 4;
    int worst = 0;
    for (int y = 0; y + square <= pa.height(); y += square)
        if (!boldLine(y) && !boldLine(y + square - 1))
        for (int x = 0; x + square <= pa.width(); x += square)
            for (int channel = 0; channel < 3; ++channel) {
                int sa = 0;
                int sb = 0;
                for (int dy = 0; dy < square; ++dy)
                    for (int dx = 0; dx < square; ++dx) {
                        const QRgb ca = pa.pixel(x + dx, y + dy);
                        const QRgb cb = pb.pixel(x + dx, y + dy);
                        sa += channel == 0 ? qRed(ca) : channel == 1 ? qGreen(ca) : qBlue(ca);
                        sb += channel == 0 ? qRed(cb) : channel == 1 ? qGreen(cb) : qBlue(cb);
                    }
                worst = std::max(worst, std::abs(sa - sb) / (square * square));
            }
    EXPECT_LT(worst, 40) << "a square differs by " << worst << " of 255 on average";

    // As a receipt or dot-matrix printer's driver rasterises it (Ghostscript, 100 dpi, one bit):
    // the lines of text come out as from the painter's file. Strokes thinner than a pixel must stay
    // (a font that looks hinted without its hinting programs loses them).
    const auto mono = [](const std::string& pdf) {
        const std::string png = pdf + "-mono.png";
        runTool("gs -q -dNOPAUSE -dBATCH -dSAFER -sDEVICE=pngmono -r100 -sOutputFile=" + shellQuoted(png) + " " + shellQuoted(pdf));
        return QImage(QString::fromStdString(png));
    };
    const QImage ma = mono(ours);
    const QImage mb = mono(qt);
    ASSERT_EQ(ma.size(), mb.size());
    long black = 0;
    long differing = 0;
    for (int y = 0; y < std::min(ma.height(), 155); ++y) // down to 39 mm
        for (int x = 0; x < ma.width() && !boldLine(y); ++x) {
            black += qGray(mb.pixel(x, y)) < 128;
            differing += (qGray(ma.pixel(x, y)) < 128) != (qGray(mb.pixel(x, y)) < 128);
        }
    ASSERT_GT(black, 1000);
    EXPECT_LT(differing, black / 20) << differing << " pixels differ, of " << black << " black";

    const std::string fonts = runTool("pdffonts " + shellQuoted(ours));
    EXPECT_NE(fonts.find("CID TrueType      Identity-H       yes yes yes"), std::string::npos) << fonts;
}

// A report in a CFF font (Noto Sans CJK, what a Chinese desktop is set up with) is embedded as a
// CID-keyed CFF subset with the text it was drawn from; a character of a fallback font stays in
// its place in the text.
TEST(PdfDocumentTest, CffFontsAreEmbeddedAndFallbacksKeepTheirPlace)
{
    TARNVEL_NOT_ON_WINDOWS("reads its output back with poppler-utils, zbarimg or other Linux programs, which a Windows program cannot start under Wine");
    TempFolder folder("tarnvel-pdfcff");
    ReportTables tables;
    ReportEngine engine(tables, reportFunctions());

    Report cff = smallPageReport();
    cff.bands.push_back(band(BandKind::ReportTitle, 10, { text("联系人 金额 Noto 合计", 0, 0, 80, 10) }));
    cff.bands.back().objects[0].font.family = "Noto Sans CJK SC";
    engine.setReport(cff);
    ASSERT_TRUE(engine.prepare().ok());
    const std::string bytes = pdfBytes(engine.prepared(), folder.file("cff.pdf"));
    EXPECT_NE(bytes.find("/Producer (Tarnvel)"), std::string::npos);
    EXPECT_NE(runTool("pdftotext " + shellQuoted(folder.file("cff.pdf")) + " -").find("联系人 金额 Noto 合计"), std::string::npos);
    const std::string fonts = runTool("pdffonts " + shellQuoted(folder.file("cff.pdf")));
    EXPECT_NE(fonts.find("CID Type 0C       Identity-H       yes yes yes"), std::string::npos) << fonts;
    EXPECT_EQ(fonts.find("Type 3"), std::string::npos) << fonts;
    // The report's default font, which no page draws, leaves no object behind.
    const std::string check = runTool("qpdf --check " + shellQuoted(folder.file("cff.pdf")) + " 2>&1");
    EXPECT_EQ(check.find("WARNING"), std::string::npos) << check;

    Report mixed = smallPageReport();
    mixed.page.margins = { 0, 0, 0, 0 };
    mixed.bands.push_back(band(BandKind::ReportTitle, 10, { text("合计\u3300元", 0, 0, 80, 10) }));
    mixed.bands.back().objects[0].font.sizePt = 20;
    engine.setReport(mixed);
    ASSERT_TRUE(engine.prepare().ok());
    pdfBytes(engine.prepared(), folder.file("mixed.pdf"));
    EXPECT_NE(runTool("pdftotext " + shellQuoted(folder.file("mixed.pdf")) + " -").find("合计\u3300元"), std::string::npos);
    // The third character (20 pt wide, after two of 20 pt) has ink.
    const QImage picture = page(folder.file("mixed.pdf"), 72);
    int ink = 0;
    for (int y = 0; y < 28; ++y)
        for (int x = 41; x < 60; ++x)
            ink += qGray(picture.pixel(x, y)) < 128;
    EXPECT_GT(ink, 20);
}
