#include "engine/model/reportfile.h"

#include "engine/common/base64.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>
#include <unistd.h>
#include <fstream>

using namespace tarnvel::engine;
using tarnvel::Result;

namespace {

Report sampleReport()
{
    Report r;
    r.name = "批发单";
    r.page.paper = "241x140";
    r.page.widthMm = 241;
    r.page.heightMm = 140;
    r.page.margins = { 5, 6, 7, 8 };
    r.page.printer = "TarnvelPDF";
    r.page.copies = 2;
    r.page.offsetXMm = 1.5;
    Band header;
    header.id = 1;
    header.name = "PageHeader1";
    header.kind = BandKind::PageHeader;
    header.height = 12.5;
    ReportObject title;
    title.id = 2;
    title.name = "Memo1";
    title.text = "单号 [A.\"单据号\"]";
    title.font = { "宋体", 14, true, false, false };
    title.hAlign = HAlign::Center;
    title.frame.bottom = true;
    title.width = 100;
    title.height = 8;
    header.objects.push_back(title);
    Band data;
    data.id = 3;
    data.name = "明细";
    data.dataset = "B";
    data.rowsPerPage = 10;
    ReportObject bar;
    bar.id = 4;
    bar.kind = ObjectKind::Barcode;
    bar.symbology = Symbology::QrCode;
    bar.text = "[B.\"条码\"]";
    bar.showText = false;
    data.objects.push_back(bar);
    r.bands = { header, data };
    r.images.push_back(EmbeddedImage { "logo", { 0x89, 'P', 'N', 'G', 0, 255 } });
    return r;
}

} // namespace

// A field lost or altered between save and load would silently change printed forms.
TEST(ReportFile, SavedReportLoadsBackEqualAndSavesToTheSameText)
{
    const Report original = sampleReport();
    const std::string text = serializeReport(original);
    Result<Report> loaded = parseReport(text);
    ASSERT_TRUE(loaded.ok()) << loaded.error().text();
    EXPECT_EQ(*loaded, original);
    EXPECT_EQ(serializeReport(*loaded), text);
}

// Errors must say which element and key is broken, so an operator can fix a hand-edited file.
TEST(ReportFile, LoadErrorsNameTheElementAndReason)
{
    struct Case {
        const char* change;
        const char* json;
        const char* where;
        const char* message;
    };
    const Case cases[] = {
        { "newer version", R"({"format":"tarnvel-report","version":9})", "version", "newer version" },
        { "other format", R"({"format":"x","version":1})", "format", "not a report template" },
        { "misspelt key", R"({"format":"tarnvel-report","version":1,"bands":[{"name":"明细","kind":"masterData","height":5,"objects":[{"name":"Memo3","x":0,"y":0,"width":1,"height":1,"txet":"a"}]}]})",
            "bands[0] \"明细\" objects[0] \"Memo3\".txet", "unknown key" },
        { "bad kind", R"({"format":"tarnvel-report","version":1,"bands":[{"kind":"middle","height":5}]})",
            "bands[0].kind", "unknown value \"middle\"" },
        { "wrong type", R"({"format":"tarnvel-report","version":1,"page":{"paper":"A4","copies":"2"}})",
            "page.copies", "expected a whole number" },
        { "unknown paper", R"({"format":"tarnvel-report","version":1,"page":{"paper":"A9"}})", "page.paper", "unknown paper" },
        { "group without condition", R"({"format":"tarnvel-report","version":1,"bands":[{"name":"G","kind":"groupHeader","height":5}]})",
            "bands[0] \"G\"", "needs a condition" },
        { "absurd row count", R"({"format":"tarnvel-report","version":1,"bands":[{"kind":"masterData","height":5,"rowsPerPage":1000000}]})",
            "bands[0].rowsPerPage", "0 to 1000" },
        { "broken json", R"({"format":)", "file", "not a valid JSON" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.change);
        Result<Report> r = parseReport(c.json);
        ASSERT_FALSE(r.ok());
        EXPECT_EQ(r.error().where, c.where);
        EXPECT_NE(r.error().message.find(c.message), std::string::npos) << r.error().message;
    }
}

// Callers load a type's template whether or not one was designed; absence is not a failure,
// but a damaged file is, and a save must not leave a partial file.
TEST(ReportFile, AbsentFileIsEmptyReportAndSaveReplacesWhole)
{
    const auto dir = std::filesystem::temp_directory_path() / ("tarnvel-rf-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const std::string path = (dir / "prt_1302.fr5").string();

    Result<Report> absent = loadReportFile(path);
    ASSERT_TRUE(absent.ok());
    EXPECT_EQ(*absent, Report {});

    ASSERT_TRUE(saveReportFile(sampleReport(), path).ok());
    Result<Report> back = loadReportFile(path);
    ASSERT_TRUE(back.ok()) << back.error().text();
    EXPECT_EQ(*back, sampleReport());
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), std::filesystem::directory_iterator()), 1)
        << "a temporary file was left beside the template";

    std::ofstream(path) << "{\"format\":\"tarnvel-report\",\"version\":1,\"page\":[]}";
    Result<Report> broken = loadReportFile(path);
    ASSERT_FALSE(broken.ok());
    EXPECT_NE(broken.error().where.find("page"), std::string::npos);
    std::filesystem::remove_all(dir);
}

// Templates are read whole and built as a document tree: a file far larger than any template,
// or a text of millions of tiny values (64 MB of "{}," took 1.5 GB as a tree, and more as report
// objects), is refused before either is built; and the designer cannot save one.
TEST(ReportFile, OversizedTemplatesAreRefusedBeforeTheyAreBuilt)
{
    const auto dir = std::filesystem::temp_directory_path() / ("tarnvel-rf-big-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const std::string path = (dir / "prt_1302.fr5").string();
    std::ofstream(path) << "{}";
    std::filesystem::resize_file(path, MaxTemplateBytes + 1); // sparse: nothing is written
    const Result<Report> large = loadReportFile(path);
    ASSERT_FALSE(large.ok());
    EXPECT_EQ(large.error().message, "the template file is larger than 64 MB");
    EXPECT_EQ(large.error().where, path);
    std::filesystem::remove(path);

    // Nor is a template written that could not be read back: two pictures of 25 MB are more
    // than 64 MB as text.
    Report pictured = sampleReport();
    for (const char* id : { "大图", "另一张" })
        pictured.images.push_back(EmbeddedImage { id, std::vector<std::uint8_t>(25u << 20, 0x89) });
    const Result<void> saved = saveReportFile(pictured, path);
    ASSERT_FALSE(saved.ok());
    EXPECT_EQ(saved.error().message, "the template would be larger than 64 MB");
    EXPECT_FALSE(std::filesystem::exists(path));
    std::filesystem::remove_all(dir);

    const auto objects = [](std::size_t count) {
        std::string text = R"({"format":"tarnvel-report","version":1,"bands":[{"kind":"masterData","height":5,"objects":[)";
        for (std::size_t i = 0; i < count; ++i)
            text += i ? ",{}" : "{}";
        return text + "]}]}";
    };
    EXPECT_TRUE(parseReport(objects(1000)).ok());
    const Result<Report> many = parseReport(objects(MaxTemplateValues));
    ASSERT_FALSE(many.ok());
    EXPECT_NE(many.error().message.find("too large"), std::string::npos) << many.error().message;
}

// Catches a template nested some 100 000 deep that is read into a tree (copying or writing such
// a tree overflows the stack, and took the runner and every job behind it down): wherever the
// nesting is, the template is refused for it, naming the file, before a tree is built; one
// nested as deep as the bound still reads.
TEST(ReportFile, DeeplyNestedTemplatesAreRefusedNamingTheFile)
{
    const auto nested = [](std::size_t depth, const char* open, const char* close) {
        std::string text;
        for (std::size_t i = 0; i < depth; ++i)
            text += open;
        text += "1";
        for (std::size_t i = 0; i < depth; ++i)
            text += close;
        return text;
    };
    const std::string head = R"({"format":"tarnvel-report","version":2,)";
    const std::string deep = nested(100000, "[", "]");
    const std::string deepObject = nested(100000, "{\"a\":", "}");
    const std::string cases[] = {
        head + R"("bands":)" + deep + "}",
        head + R"("zzz":)" + deepObject + "}",
        head + R"("bands":[{"kind":"masterData","height":5,"objects":[{"font":)" + deepObject + "}]}]}",
        head + R"("page":{"margins":)" + deep + "}}",
        deep,
        head + R"("bands":)" + nested(100000, "[", ""), // never closed
    };
    for (const std::string& text : cases) {
        SCOPED_TRACE(text.substr(0, 90));
        const Result<Report> loaded = parseReport(text);
        ASSERT_FALSE(loaded.ok());
        EXPECT_EQ(loaded.error().message, "the template nests too deeply");
    }
    // The root object is the first level.
    EXPECT_NE(parseReport(head + R"("zzz":)" + nested(255, "[", "]") + "}").error().message,
        "the template nests too deeply");
    EXPECT_EQ(parseReport(head + R"("zzz":)" + nested(256, "[", "]") + "}").error().message,
        "the template nests too deeply");

    const auto dir = std::filesystem::temp_directory_path() / ("tarnvel-rf-deep-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const std::string path = (dir / "prt_1302.fr5").string();
    std::ofstream(path) << cases[0];
    const Result<Report> fromFile = loadReportFile(path);
    ASSERT_FALSE(fromFile.ok());
    EXPECT_EQ(fromFile.error().text(), "the template nests too deeply (" + path + ": file)");
    std::filesystem::remove_all(dir);
}

// Embedded pictures may be wrapped or indented and may lack their padding when a template is edited
// by hand; a decoder that only takes the canonical form would refuse such files, one that takes
// anything would load a damaged picture.
TEST(ReportFile, EmbeddedPictureBase64AcceptsHandEditedFormsOnly)
{
    struct Case {
        const char* text;
        std::optional<std::string> bytes;
    };
    const Case cases[] = {
        { "", std::string() },
        { "QUJD", std::string("ABC") },
        { "QUI=", std::string("AB") },
        { "QQ==", std::string("A") },
        { "QUI", std::string("AB") },
        { "QQ", std::string("A") },
        { " QU\r\nJD\tRA ==\n", std::string("ABCD") },
        { "Q", std::nullopt },
        { "QQ===", std::nullopt },
        { "QQ=Q", std::nullopt },
        { "=QQ", std::nullopt },
        { "QU*D", std::nullopt },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const auto decoded = base64Decode(c.text);
        ASSERT_EQ(decoded.has_value(), c.bytes.has_value());
        if (decoded) {
            EXPECT_EQ(std::string(decoded->begin(), decoded->end()), *c.bytes);
        }
    }
    const std::vector<std::uint8_t> binary { 0x00, 0xFF, 0x80, 0x7F, 0x10 };
    EXPECT_EQ(base64Encode(binary), "AP+AfxA=");
    EXPECT_EQ(base64Decode(base64Encode(binary)), binary);
}
