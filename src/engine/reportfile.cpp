/*
 * Converts report templates between JSON text and the Report model, and loads and saves them as
 * files. Reading goes top down: parseReport checks the format and version, then readPage, readBand
 * and readObject each walk one JSON object through an ObjectReader, which checks types and
 * remembers the keys asked for. The first problem throws a LoadFailure from any depth, and
 * parseReport turns it into an ordinary error result. Writing mirrors this, leaving out most
 * values that equal a default-constructed model. A key therefore has to be added to both its
 * reader and its writer, or saved templates lose it or are refused as having an unknown key.
 */
#include "engine/reportfile.h"

#include "engine/base64.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <limits>
#include <set>
#include <sstream>

namespace tarnvel::engine {

namespace {

using Json = nlohmann::ordered_json;
// Stored under "format" in each saved template. parseReport refuses other values, so changing it
// makes existing templates unreadable.
constexpr const char* FormatName = "tarnvel-report";

// Carries an error up through the nested readers, so that they can return plain values. It must
// not leave parseReport, whose callers expect a Result.
struct LoadFailure {
    Error error;
};

// Being noreturn, it lets callers go on after a failed check as if the value were good, without an
// else or a return.
[[noreturn]] void fail(const std::string& where, const std::string& message)
{
    throw LoadFailure { makeError("template", message, where) };
}

// One row of a table pairing an enum value with its spelling in the file. The same table serves
// reading and writing, so the two can't drift apart.
template<typename E>
struct EnumName {
    E value;
    const char* name;
};

// These spellings are part of the file format: renaming one makes templates that already use it
// fail with "unknown value". The first row of each such table is also what nameOf falls back to.
const EnumName<BandKind> BandKinds[] = {
    { BandKind::ReportTitle, "reportTitle" }, { BandKind::PageHeader, "pageHeader" },
    { BandKind::ColumnHeader, "columnHeader" }, { BandKind::GroupHeader, "groupHeader" },
    { BandKind::MasterData, "masterData" }, { BandKind::GroupFooter, "groupFooter" },
    { BandKind::Footer, "footer" }, { BandKind::PageFooter, "pageFooter" },
    { BandKind::ReportSummary, "reportSummary" },
};
const EnumName<ObjectKind> ObjectKinds[] = {
    { ObjectKind::Text, "text" }, { ObjectKind::Line, "line" }, { ObjectKind::Rect, "rect" },
    { ObjectKind::Barcode, "barcode" }, { ObjectKind::Image, "image" },
};
const EnumName<Symbology> Symbologies[] = {
    { Symbology::Code128, "code128" }, { Symbology::Ean13, "ean13" },
    { Symbology::Code39, "code39" }, { Symbology::QrCode, "qr" },
};
const EnumName<HAlign> HAligns[] = {
    { HAlign::Left, "left" }, { HAlign::Center, "center" }, { HAlign::Right, "right" },
};
const EnumName<VAlign> VAligns[] = {
    { VAlign::Top, "top" }, { VAlign::Middle, "middle" }, { VAlign::Bottom, "bottom" },
};
const EnumName<Orientation> Orientations[] = {
    { Orientation::Portrait, "portrait" }, { Orientation::Landscape, "landscape" },
};

// Gives the file's spelling of a value. A value with no row comes out as the first one, so a band
// kind missing from BandKinds would be saved as "reportTitle"; a new enumerator needs its row
// before it is used.
template<typename E, std::size_t N>
const char* nameOf(const EnumName<E> (&table)[N], E value)
{
    for (const auto& entry : table)
        if (entry.value == value)
            return entry.name;
    return table[0].name;
}

// Walks one JSON object, remembering where it is for error messages and which keys were read,
// so that a misspelt key is reported instead of silently ignored.
class ObjectReader {
public:
    // Keeps a reference to the JSON, which must outlive the reader. The object check comes first
    // because the key lookups and the loop in finish rely on having an object.
    ObjectReader(const Json& json, std::string where) : m_json(json), m_where(std::move(where))
    {
        if (!json.is_object())
            fail(m_where, "expected an object");
    }

    const std::string& where() const { return m_where; }

    // Marks the key as known whether or not it is present, which is what finish later compares
    // against. Each optional section has to be fetched through here, not from the JSON directly,
    // or finish would reject it.
    const Json* find(const char* key)
    {
        m_seen.insert(key);
        auto it = m_json.find(key);
        return it == m_json.end() ? nullptr : &*it;
    }

    // Joins place and key with a dot, so "page" and "columns" give "page.columns". At the top
    // level the place is empty and the key stands alone, without a leading dot.
    std::string keyPath(const char* key) const { return m_where.empty() ? key : m_where + "." + key; }

    // Like the other overloads, leaves the output untouched when the key is absent, so the default
    // the caller put there survives. A key that is present with the wrong type, null included, is
    // an error.
    void read(const char* key, std::string& out)
    {
        if (const Json* v = find(key)) {
            if (!v->is_string())
                fail(keyPath(key), "expected a text");
            out = v->get<std::string>();
        }
    }
    // Accepts whole numbers too, so both 5 and 5.0 can be written for a measurement.
    void read(const char* key, double& out)
    {
        if (const Json* v = find(key)) {
            if (!v->is_number())
                fail(keyPath(key), "expected a number");
            out = v->get<double>();
        }
    }
    // A number written as 2.0 is refused, since the parser stores it as floating point. The
    // separate unsigned test is needed for huge values: 18446744073709551615 read as a signed
    // 64-bit number becomes -1, which passes both earlier bounds, and only the unsigned comparison
    // catches it.
    void read(const char* key, int& out)
    {
        if (const Json* v = find(key)) {
            // Out of range it would wrap to some other number, not the one written.
            if (!v->is_number_integer() || v->get<std::int64_t>() < std::numeric_limits<int>::min()
                || v->get<std::int64_t>() > std::numeric_limits<int>::max()
                || (v->is_number_unsigned() && v->get<std::uint64_t>() > std::numeric_limits<int>::max()))
                fail(keyPath(key), "expected a whole number");
            out = static_cast<int>(v->get<std::int64_t>());
        }
    }
    void read(const char* key, bool& out)
    {
        if (const Json* v = find(key)) {
            if (!v->is_boolean())
                fail(keyPath(key), "expected true or false");
            out = v->get<bool>();
        }
    }
    template<typename E, std::size_t N>
    void read(const char* key, E& out, const EnumName<E> (&table)[N])
    {
        std::string text;
        read(key, text);
        // An absent key keeps the caller's default. Without this return the search below would
        // find no match for the unset text and report an unknown value.
        if (!find(key))
            return;
        for (const auto& entry : table)
            if (text == entry.name) {
                out = entry.value;
                return;
            }
        // Lists the accepted spellings in table order, so a wrong "vAlign" ends with "(one of top,
        // middle, bottom)".
        std::string known;
        for (const auto& entry : table)
            known += (known.empty() ? "" : ", ") + std::string(entry.name);
        fail(keyPath(key), "unknown value \"" + text + "\" (one of " + known + ")");
    }

    // Must run after the last read or find of this object, because a key not yet asked for counts
    // as unknown. It checks one level only; nested objects have readers of their own, each with
    // its own finish.
    void finish() const
    {
        for (auto it = m_json.begin(); it != m_json.end(); ++it)
            if (!m_seen.count(it.key()))
                fail(keyPath(it.key().c_str()), "unknown key");
    }

private:
    const Json& m_json;
    std::string m_where;
    std::set<std::string> m_seen;
};

// Builds the place shown in errors from a zero-based index and, if there is one, the element's
// name: parent "bands[2]", list "objects" and index 0 with the name "Memo3" give bands[2]
// objects[0] "Memo3". It runs before the item is validated, so it tests for an object and a text
// name itself; a malformed item just goes without a name here and is reported by its reader
// afterwards.
std::string elementName(const std::string& parent, const char* list, std::size_t index,
    const Json& item)
{
    std::string where = (parent.empty() ? "" : parent + " ") + list + "[" + std::to_string(index) + "]";
    if (item.is_object()) {
        auto it = item.find("name");
        if (it != item.end() && it->is_string() && !it->get<std::string>().empty())
            where += " \"" + it->get<std::string>() + "\"";
    }
    return where;
}

// Overwrites only the keys given, so a font object holding just "size" keeps the other defaults.
// An absent font is left as it was and skips the range check.
void readFont(ObjectReader& parent, FontSpec& font)
{
    const Json* json = parent.find("font");
    if (!json)
        return;
    ObjectReader r(*json, parent.keyPath("font"));
    r.read("family", font.family);
    r.read("size", font.sizePt);
    r.read("bold", font.bold);
    r.read("italic", font.italic);
    r.read("underline", font.underline);
    // Zero is refused and exactly 500 is still accepted.
    if (font.sizePt <= 0 || font.sizePt > 500)
        fail(r.keyPath("size"), "font size out of range");
    r.finish();
}

void readFrame(ObjectReader& parent, Frame& frame)
{
    const Json* json = parent.find("frame");
    if (!json)
        return;
    ObjectReader r(*json, parent.keyPath("frame"));
    r.read("left", frame.left);
    r.read("top", frame.top);
    r.read("right", frame.right);
    r.read("bottom", frame.bottom);
    r.read("width", frame.widthMm);
    r.read("color", frame.color);
    r.finish();
}

// Starts from a default object, the same starting point writeObject compares with, so keys left
// out on saving come back as the values they had.
ReportObject readObject(const Json& json, const std::string& where)
{
    ReportObject o;
    ObjectReader r(json, where);
    r.read("name", o.name);
    r.read("kind", o.kind, ObjectKinds);
    r.read("x", o.x);
    r.read("y", o.y);
    r.read("width", o.width);
    r.read("height", o.height);
    r.read("text", o.text);
    readFont(r, o.font);
    r.read("hAlign", o.hAlign, HAligns);
    r.read("vAlign", o.vAlign, VAligns);
    r.read("wordWrap", o.wordWrap);
    r.read("canGrow", o.canGrow);
    r.read("canShrink", o.canShrink);
    r.read("rotation", o.rotation);
    r.read("format", o.format);
    r.read("textColor", o.textColor);
    r.read("fill", o.fill);
    readFrame(r, o.frame);
    r.read("symbology", o.symbology, Symbologies);
    r.read("showText", o.showText);
    r.read("image", o.image);
    r.read("imageField", o.imageField);
    r.read("keepAspect", o.keepAspect);
    // Unknown keys are reported before the range checks below, so a misspelt key is named first
    // even when a value is wrong as well.
    r.finish();
    if (o.rotation != 0 && o.rotation != 90 && o.rotation != 180 && o.rotation != 270)
        fail(r.keyPath("rotation"), "rotation must be 0, 90, 180 or 270");
    if (o.width < 0 || o.height < 0)
        fail(where, "negative size");
    return o;
}

// Reads a band and its objects in file order, which is the order writeBand saves them in. A band
// without an "objects" key is valid and has none.
Band readBand(const Json& json, const std::string& where)
{
    Band b;
    ObjectReader r(json, where);
    r.read("name", b.name);
    r.read("kind", b.kind, BandKinds);
    r.read("height", b.height);
    r.read("dataset", b.dataset);
    r.read("condition", b.condition);
    r.read("rowsPerPage", b.rowsPerPage);
    r.read("keepTogether", b.keepTogether);
    r.read("canGrow", b.canGrow);
    r.read("canShrink", b.canShrink);
    r.read("printOnFirstPage", b.printOnFirstPage);
    if (const Json* objects = r.find("objects")) {
        if (!objects->is_array())
            fail(r.keyPath("objects"), "expected a list");
        for (std::size_t i = 0; i < objects->size(); ++i)
            b.objects.push_back(readObject((*objects)[i], elementName(where, "objects", i, (*objects)[i])));
    }
    r.finish();
    if (b.height < 0)
        fail(r.keyPath("height"), "negative height");
    if (b.rowsPerPage < 0 || b.rowsPerPage > 1000)
        fail(r.keyPath("rowsPerPage"), "rows per page must be 0 to 1000");
    // Depends on two keys, so it can only be checked once both are read. The error names the band
    // instead of a single key.
    if (b.kind == BandKind::GroupHeader && b.condition.empty())
        fail(where, "a group header needs a condition");
    return b;
}

PageSettings readPage(const Json& json)
{
    PageSettings p;
    ObjectReader r(json, "page");
    r.read("paper", p.paper);
    // The paper name is resolved even when the key is absent, using the default name. A match also
    // replaces the spelling in the file with the table's own. "Custom" is accepted without a table
    // entry and takes its size from the keys below or the defaults.
    if (const PaperSize* paper = findPaper(p.paper)) {
        p.paper = paper->name;
        p.widthMm = paper->widthMm;
        p.heightMm = paper->heightMm;
    } else if (p.paper != "Custom") {
        fail(r.keyPath("paper"), "unknown paper \"" + p.paper + "\"");
    }
    // Read after the paper lookup so that explicit sizes win: a known paper with only "width": 100
    // becomes 100 wide and keeps the table's height. Read earlier, they would be overwritten by
    // the table.
    r.read("width", p.widthMm);
    r.read("height", p.heightMm);
    r.read("orientation", p.orientation, Orientations);
    if (const Json* m = r.find("margins")) {
        // The margins are given all together or not at all. The element types are checked here
        // because the conversions below would otherwise throw the JSON library's own exception,
        // which parseReport doesn't catch.
        if (!m->is_array() || m->size() != 4 || !std::all_of(m->begin(), m->end(), [](const Json& v) { return v.is_number(); }))
            fail(r.keyPath("margins"), "expected four numbers: left, top, right, bottom");
        p.margins = Margins { (*m)[0].get<double>(), (*m)[1].get<double>(), (*m)[2].get<double>(), (*m)[3].get<double>() };
    }
    r.read("continuous", p.continuous);
    r.read("columns", p.columns);
    r.read("columnGap", p.columnGapMm);
    r.read("printer", p.printer);
    r.read("copies", p.copies);
    r.read("offsetX", p.offsetXMm);
    r.read("offsetY", p.offsetYMm);
    r.finish();
    // Checked on the final size, whether it came from the paper table, the file or the defaults.
    if (p.widthMm <= 0 || p.heightMm <= 0)
        fail("page", "paper size must be positive");
    if (p.columns < 1 || p.columns > 50)
        fail(r.keyPath("columns"), "columns must be 1 to 50");
    if (p.copies < 1 || p.copies > 999)
        fail(r.keyPath("copies"), "copies must be 1 to 999");
    return p;
}

// Leaves out a value equal to its default, as the reader will supply it again. This ties files to
// the model's defaults: changing a default there changes what existing templates mean wherever the
// key was left out.
template<typename T>
void put(Json& json, const char* key, const T& value, const T& fallback)
{
    if (!(value == fallback))
        json[key] = value;
}

template<typename E, std::size_t N>
void putEnum(Json& json, const char* key, E value, E fallback, const EnumName<E> (&table)[N])
{
    if (value != fallback)
        json[key] = nameOf(table, value);
}

// The order of the statements is the order of keys in the file, since ordered_json keeps insertion
// order; moving one reorders saved templates. Position and size are written even when they equal
// the defaults.
Json writeObject(const ReportObject& o)
{
    const ReportObject d;
    Json j = Json::object();
    put(j, "name", o.name, d.name);
    putEnum(j, "kind", o.kind, d.kind, ObjectKinds);
    j["x"] = o.x;
    j["y"] = o.y;
    j["width"] = o.width;
    j["height"] = o.height;
    put(j, "text", o.text, d.text);
    // Compares the whole font first so that an untouched one leaves no empty object. A font that
    // differs only in size is saved as a font object with just "size".
    if (!(o.font == d.font)) {
        Json f = Json::object();
        put(f, "family", o.font.family, d.font.family);
        put(f, "size", o.font.sizePt, d.font.sizePt);
        put(f, "bold", o.font.bold, d.font.bold);
        put(f, "italic", o.font.italic, d.font.italic);
        put(f, "underline", o.font.underline, d.font.underline);
        j["font"] = f;
    }
    putEnum(j, "hAlign", o.hAlign, d.hAlign, HAligns);
    putEnum(j, "vAlign", o.vAlign, d.vAlign, VAligns);
    put(j, "wordWrap", o.wordWrap, d.wordWrap);
    put(j, "canGrow", o.canGrow, d.canGrow);
    put(j, "canShrink", o.canShrink, d.canShrink);
    put(j, "rotation", o.rotation, d.rotation);
    put(j, "format", o.format, d.format);
    put(j, "textColor", o.textColor, d.textColor);
    put(j, "fill", o.fill, d.fill);
    if (!(o.frame == d.frame)) {
        Json f = Json::object();
        put(f, "left", o.frame.left, d.frame.left);
        put(f, "top", o.frame.top, d.frame.top);
        put(f, "right", o.frame.right, d.frame.right);
        put(f, "bottom", o.frame.bottom, d.frame.bottom);
        put(f, "width", o.frame.widthMm, d.frame.widthMm);
        put(f, "color", o.frame.color, d.frame.color);
        j["frame"] = f;
    }
    putEnum(j, "symbology", o.symbology, d.symbology, Symbologies);
    put(j, "showText", o.showText, d.showText);
    put(j, "image", o.image, d.image);
    put(j, "imageField", o.imageField, d.imageField);
    put(j, "keepAspect", o.keepAspect, d.keepAspect);
    return j;
}

Json writeBand(const Band& b)
{
    const Band d;
    Json j = Json::object();
    put(j, "name", b.name, d.name);
    // Kind and height are written even at their defaults, as is the object list below, which may
    // be empty.
    j["kind"] = nameOf(BandKinds, b.kind);
    j["height"] = b.height;
    put(j, "dataset", b.dataset, d.dataset);
    put(j, "condition", b.condition, d.condition);
    put(j, "rowsPerPage", b.rowsPerPage, d.rowsPerPage);
    put(j, "keepTogether", b.keepTogether, d.keepTogether);
    put(j, "canGrow", b.canGrow, d.canGrow);
    put(j, "canShrink", b.canShrink, d.canShrink);
    put(j, "printOnFirstPage", b.printOnFirstPage, d.printOnFirstPage);
    Json objects = Json::array();
    for (const ReportObject& o : b.objects)
        objects.push_back(writeObject(o));
    j["objects"] = objects;
    return j;
}

Json writePage(const PageSettings& p)
{
    const PageSettings d;
    Json j = Json::object();
    j["paper"] = p.paper;
    const PaperSize* paper = findPaper(p.paper);
    // A standard paper is saved by name alone. If either side differs from the table, or the name
    // isn't in it, both sides are written, and readPage lets them override the table. Exact
    // comparison of the doubles works here because readPage copies the table's values unchanged.
    if (!paper || paper->widthMm != p.widthMm || paper->heightMm != p.heightMm) {
        j["width"] = p.widthMm;
        j["height"] = p.heightMm;
    }
    putEnum(j, "orientation", p.orientation, d.orientation, Orientations);
    // Same order as readPage expects: left, top, right, bottom. The braces make a JSON array, as
    // the elements are plain numbers and not key and value pairs.
    if (!(p.margins == d.margins))
        j["margins"] = { p.margins.left, p.margins.top, p.margins.right, p.margins.bottom };
    put(j, "continuous", p.continuous, d.continuous);
    put(j, "columns", p.columns, d.columns);
    put(j, "columnGap", p.columnGapMm, d.columnGapMm);
    put(j, "printer", p.printer, d.printer);
    put(j, "copies", p.copies, d.copies);
    put(j, "offsetX", p.offsetXMm, d.offsetXMm);
    put(j, "offsetY", p.offsetYMm, d.offsetYMm);
    return j;
}

} // namespace

Result<Report> parseReport(const std::string& text)
{
    // The last argument turns the parser's exceptions off; malformed text gives a discarded value,
    // which is tested next.
    Json json = Json::parse(text, nullptr, false);
    if (json.is_discarded())
        return makeError("template", "not a valid JSON text", "file");
    try {
        Report report;
        ObjectReader r(json, "");
        std::string format;
        r.read("format", format);
        if (format != FormatName)
            fail("format", "not a report template (format \"" + format + "\")");
        int version = 0;
        r.read("version", version);
        // A missing version leaves the 0 set above and is refused here as well.
        if (version < 1)
            fail("version", "missing or invalid format version");
        // Checked before any other section is read, so a template from a newer program gets this
        // message instead of a complaint about some key this one doesn't know.
        if (version > Report::FormatVersion)
            fail("version", "the template was saved by a newer version (format version "
                    + std::to_string(version) + ", this program reads up to "
                    + std::to_string(Report::FormatVersion) + ")");
        r.read("name", report.name);
        // Page, bands and images are all optional; without them the report keeps its default page
        // and empty lists.
        if (const Json* page = r.find("page"))
            report.page = readPage(*page);
        if (const Json* bands = r.find("bands")) {
            if (!bands->is_array())
                fail("bands", "expected a list");
            for (std::size_t i = 0; i < bands->size(); ++i)
                report.bands.push_back(readBand((*bands)[i], elementName("", "bands", i, (*bands)[i])));
        }
        if (const Json* images = r.find("images")) {
            if (!images->is_array())
                fail("images", "expected a list");
            for (std::size_t i = 0; i < images->size(); ++i) {
                const std::string where = "images[" + std::to_string(i) + "]";
                ObjectReader ir((*images)[i], where);
                EmbeddedImage image;
                std::string data;
                ir.read("id", image.id);
                ir.read("data", data);
                ir.finish();
                // Decoding happens while loading, so a damaged image refuses the whole template
                // and names its entry, such as "images[0].data".
                auto bytes = base64Decode(data);
                if (!bytes)
                    fail(where + ".data", "not valid Base64");
                image.data = std::move(*bytes);
                report.images.push_back(std::move(image));
            }
        }
        // Top-level keys are checked last, once all sections have been asked for.
        r.finish();
        return report;
    } catch (const LoadFailure& failure) {
        return failure.error;
    }
}

// Writes the current format version whatever version the report was read from, so saving an older
// template upgrades it.
std::string serializeReport(const Report& report)
{
    Json j = Json::object();
    j["format"] = FormatName;
    j["version"] = Report::FormatVersion;
    j["name"] = report.name;
    j["page"] = writePage(report.page);
    Json bands = Json::array();
    for (const Band& b : report.bands)
        bands.push_back(writeBand(b));
    j["bands"] = bands;
    if (!report.images.empty()) {
        Json images = Json::array();
        // Each inner pair starts with a text, so the library builds an object with the keys "id"
        // and "data", not a list of lists.
        for (const EmbeddedImage& image : report.images)
            images.push_back(Json { { "id", image.id }, { "data", base64Encode(image.data) } });
        j["images"] = images;
    }
    return j.dump(1, ' ', false) + "\n";
}

Result<Report> loadReportFile(const std::string& path)
{
    std::error_code ec;
    // Paths are passed around as UTF-8; u8path converts them properly on Windows, where a plain
    // narrow string would be read in the system code page.
    const std::filesystem::path file = std::filesystem::u8path(path);
    if (!std::filesystem::exists(file, ec))
        return Report {};
    std::ifstream in(file, std::ios::binary);
    if (!in)
        return makeError("template", "cannot open the template file", path);
    std::ostringstream text;
    text << in.rdbuf();
    Result<Report> report = parseReport(text.str());
    // Keeps the code and message and puts the path before the place, so an error at "page.columns"
    // in label.json is reported at "label.json: page.columns".
    if (!report)
        return makeError(report.error().code, report.error().message, path + ": " + report.error().where);
    return report;
}

Result<void> saveReportFile(const Report& report, const std::string& path)
{
    const std::filesystem::path file = std::filesystem::u8path(path);
    std::filesystem::path temp = file;
    // The temporary file sits beside the target, so the rename below stays within one directory
    // and doesn't have to cross file systems.
    temp += ".tmp";
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        if (!out)
            return makeError("template", "cannot write the template file", path);
        out << serializeReport(report);
        // Closed by hand because buffered bytes may only be written now. The check after it sees a
        // failure of either the write or the close; the destructor would close the file too, but
        // silently.
        out.close();
        if (!out)
            return makeError("template", "cannot write the template file", path);
    }
    // Replace in one step, so a failed save never leaves half a template behind.
    std::error_code ec;
    std::filesystem::rename(temp, file, ec);
    if (ec) {
        // Reuses ec, so the outcome of the clean-up is ignored and the caller is told about the
        // failed rename.
        std::filesystem::remove(temp, ec);
        return makeError("template", "cannot replace the template file", path);
    }
    return {};
}

} // namespace tarnvel::engine
