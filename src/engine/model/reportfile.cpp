/*
 * Turns a report template into JSON text and back, and loads and saves that text as a file.
 * Reading runs twice over the text: a counting pass refuses oversized or too deeply nested input,
 * then the JSON tree is built and walked with one ObjectReader per object. The property lists
 * drive both directions, so reader and writer agree on keys, kinds and defaults. A problem found
 * during the walk is thrown as a LoadFailure and becomes an error Result in parseReport. Saving
 * applies the size and value limits of loading before the old file is replaced.
 */
#include "engine/model/reportfile.h"

#include "core/common/jsonnesting.h"
#include "engine/common/atomicfile.h"
#include "engine/common/base64.h"
#include "engine/common/engineerror.h"
#include "engine/common/wholefile.h"
#include "engine/model/objectkinds.h"
#include "engine/model/properties.h"
#include "engine/model/symbologies.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <set>

namespace tarnvel::engine {

namespace {

using Json = nlohmann::ordered_json;
constexpr const char* FormatName = "tarnvel-report";

// The file's structure; every property of the page, a band and an object is named in
// properties.cpp instead (the report's name shares NameKey with them).
constexpr const char* FormatKey = "format";
constexpr const char* VersionKey = "version";
constexpr const char* PageKey = "page";
constexpr const char* BandsKey = "bands";
constexpr const char* ObjectsKey = "objects";
constexpr const char* ImagesKey = "images";
constexpr const char* IdKey = "id"; // of a band, an object or an embedded image
constexpr const char* DataKey = "data";

// Carries the error from any depth of the walk straight up to parseReport, so the read functions
// between can return plain values instead of a Result each.
struct LoadFailure {
    Error error;
};

// Marked noreturn so that callers may go on as if the tested condition held, and readValue may end
// in it without returning a value.
[[noreturn]] void fail(const std::string& where, const std::string& message)
{
    throw LoadFailure { makeError(EngineError::Template, message, where) };
}

// Walks one JSON object, remembering where it is for error messages and which keys were read,
// so that a misspelt key is reported instead of silently ignored.
class ObjectReader {
public:
    // Holds a reference to the JSON, so the tree must outlive the reader. Refusing a non-object
    // here means finish() can rely on the entries having keys.
    ObjectReader(const Json& json, std::string where) : m_json(json), m_where(std::move(where))
    {
        if (!json.is_object())
            fail(m_where, "expected an object");
    }

    const std::string& where() const { return m_where; }

    // Marks the key as seen even when it is absent, and gives null then. Each key the format knows
    // has to be asked for through here, directly or by read(), or finish() reports it as unknown.
    const Json* find(const char* key)
    {
        m_seen.insert(key);
        auto it = m_json.find(key);
        return it == m_json.end() ? nullptr : &*it;
    }

    // The root reader has an empty place, so its keys stand alone: "bands" at the root,
    // "bands[0].objects" inside an unnamed first band.
    std::string keyPath(const char* key) const { return m_where.empty() ? key : m_where + "." + key; }

    // An absent key leaves `out` as the caller set it, which is how defaults survive. A key that
    // is present with a null is a wrong type, not an absence.
    void read(const char* key, std::string& out)
    {
        if (const Json* v = find(key)) {
            if (!v->is_string())
                fail(keyPath(key), "expected a text");
            out = v->get<std::string>();
        }
    }
    void read(const char* key, int& out)
    {
        // is_number_integer() holds for signed and unsigned numbers alike, so the unsigned test at
        // the end is needed: 18446744073709551615 read as int64 becomes -1, which would pass both
        // range tests before it.
        if (const Json* v = find(key)) {
            // Out of range it would wrap to some other number, not the one written.
            if (!v->is_number_integer() || v->get<std::int64_t>() < std::numeric_limits<int>::min()
                || v->get<std::int64_t>() > std::numeric_limits<int>::max()
                || (v->is_number_unsigned() && v->get<std::uint64_t>() > std::numeric_limits<int>::max()))
                fail(keyPath(key), "expected a whole number");
            out = static_cast<int>(v->get<std::int64_t>());
        }
    }
    // Call it after the last find() or read(): a key not asked for by then counts as unknown. The
    // first such key in the file's order is the one reported.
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

// Builds the place quoted in errors: parent "bands[2]", list "objects", index 0 and an item named
// "Memo3" give `bands[2] objects[0] "Memo3"`. It runs before the item is checked, so an item that
// is no object, or has no usable name, simply gets its index.
std::string elementName(const std::string& parent, const char* list, std::size_t index,
    const Json& item)
{
    std::string where = (parent.empty() ? "" : parent + " ") + list + "[" + std::to_string(index) + "]";
    if (item.is_object()) {
        auto it = item.find(NameKey);
        if (it != item.end() && it->is_string() && !it->get<std::string>().empty())
            where += " \"" + it->get<std::string>() + "\"";
    }
    return where;
}

// Declared ahead because readProperties, readValue and readNested call each other for values with
// parts.
template<typename T>
void readProperties(ObjectReader& r, T& element, const std::vector<PropertyDescription<T>>& list);

// A value with parts of its own (a font, a frame), read over `value`.
template<typename T>
T readNested(const Json& v, T value, const std::string& path, const std::vector<PropertyDescription<T>>& parts)
{
    // `value` is a copy of the element's current font or frame, so the parts read here overwrite
    // it one by one and the rest stay. The nested object has its own finish(), which refuses keys
    // that are not in `parts`.
    ObjectReader r(v, path);
    readProperties(r, value, parts);
    r.finish();
    return value;
}

// One value of a property's kind from the file; nested values start from `current`, so keys
// left out keep their defaults.
PropertyValue readValue(const Json& v, PropertyKind kind, const PropertyValue& current, const std::string& path)
{
    // The alternative returned has to match the kind as listed at PropertyKind, since the
    // property's setter and checkValue receive it next.
    switch (kind) {
    case PropertyKind::Length:
    case PropertyKind::Number:
        if (!v.is_number())
            fail(path, "expected a number");
        // A whole number is accepted too: 10 in the file becomes 10.0, so the variant holds a
        // double and not an int.
        return v.get<double>();
    case PropertyKind::Integer:
        // Out of range it would wrap to some other number, not the one written.
        if (!v.is_number_integer() || v.get<std::int64_t>() < std::numeric_limits<int>::min()
            || v.get<std::int64_t>() > std::numeric_limits<int>::max()
            || (v.is_number_unsigned() && v.get<std::uint64_t>() > std::numeric_limits<int>::max()))
            fail(path, "expected a whole number");
        // The cast cannot change the value, as the test above left only numbers that fit an int.
        return static_cast<int>(v.get<std::int64_t>());
    case PropertyKind::Bool:
        if (!v.is_boolean())
            fail(path, "expected true or false");
        return v.get<bool>();
    case PropertyKind::Text:
    case PropertyKind::Expression:
    case PropertyKind::Enum:
    case PropertyKind::Color:
        if (!v.is_string())
            fail(path, "expected a text");
        return v.get<std::string>();
    case PropertyKind::Font:
        // `current` comes from the same property's getter and must hold a FontSpec; std::get
        // throws for any other alternative.
        return readNested(v, std::get<FontSpec>(current), path, fontProperties());
    case PropertyKind::Frame:
        return readNested(v, std::get<Frame>(current), path, frameProperties());
    case PropertyKind::Margins:
        // All four or none: margins have no keys, so one left out could not be told from the
        // others. The size is tested before the elements are indexed below.
        if (!v.is_array() || v.size() != 4 || !std::all_of(v.begin(), v.end(), [](const Json& n) { return n.is_number(); }))
            fail(path, "expected four numbers: left, top, right, bottom");
        // toJson writes the four in this same order; change both together or saved margins swap
        // sides.
        return Margins { v[0].get<double>(), v[1].get<double>(), v[2].get<double>(), v[3].get<double>() };
    }
    // Reached just for a value outside the enum, as each kind returns or fails above.
    fail(path, "unknown kind of property");
}

// Follows the list, not the file, so the order of keys in the file does not matter. A key left out
// keeps what the element already holds, normally the value of a default-constructed one.
template<typename T>
void readProperties(ObjectReader& r, T& element, const std::vector<PropertyDescription<T>>& list)
{
    for (const PropertyDescription<T>& d : list) {
        const Json* v = r.find(d.key.c_str());
        if (!v)
            continue;
        const std::string path = r.keyPath(d.key.c_str());
        // The element's current value goes in as the base for a nested font or frame; plain kinds
        // ignore it.
        const PropertyValue value = readValue(*v, d.kind, d.get(element), path);
        // Checked before it is set, so a refused value does not reach the element.
        if (std::string reason = checkValue(d, value); !reason.empty())
            fail(path, reason);
        d.set(element, value);
    }
}

// Declared ahead because writeProperties and toJson call each other for fonts and frames.
Json toJson(PropertyKind kind, const PropertyValue& value);

// The ordered JSON type keeps keys as inserted, so the list's order is the file's order. What
// isWritten leaves out comes back on loading from the default-constructed element.
template<typename T>
Json writeProperties(const T& element, const std::vector<PropertyDescription<T>>& list)
{
    Json j = Json::object();
    for (const PropertyDescription<T>& d : list)
        if (d.isWritten(element))
            j[d.key] = toJson(d.kind, d.get(element));
    return j;
}

Json toJson(PropertyKind kind, const PropertyValue& value)
{
    switch (kind) {
    case PropertyKind::Font:
        return writeProperties(std::get<FontSpec>(value), fontProperties());
    case PropertyKind::Frame:
        return writeProperties(std::get<Frame>(value), frameProperties());
    case PropertyKind::Margins: {
        const Margins& m = std::get<Margins>(value);
        // Four plain numbers in braces make a JSON array, the form readValue expects.
        return Json { m.left, m.top, m.right, m.bottom };
    }
    default:
        return std::visit(
            [](const auto& v) -> Json {
                using V = std::decay_t<decltype(v)>;
                // The visitor must compile for every alternative of the variant, the structs
                // included. Those have their own cases above, so the null branch is there for the
                // compiler and not for a value of a matching kind.
                if constexpr (std::is_same_v<V, double> || std::is_same_v<V, int> || std::is_same_v<V, bool>
                    || std::is_same_v<V, std::string>)
                    return v;
                else
                    return nullptr;
            },
            value);
    }
}

// The element's id, 0 when the file has none (a file of version 1); assignElementIds fills in.
ElementId readId(ObjectReader& r)
{
    const Json* v = r.find(IdKey);
    if (!v)
        return 0;
    // 0 is kept for "no id", so a written 0 is an error rather than a request for a new id. The
    // parser stores whole numbers without a sign as unsigned, so -1 and 1.0 both fail the first
    // test.
    if (!v->is_number_unsigned() || v->get<std::uint64_t>() == 0
        || v->get<std::uint64_t>() > std::numeric_limits<ElementId>::max())
        fail(r.keyPath(IdKey), "expected a whole number above 0");
    return static_cast<ElementId>(v->get<std::uint64_t>());
}

// Starts from a default-constructed object, which supplies the value of each key the file leaves
// out.
ReportObject readObject(const Json& json, const std::string& where)
{
    ReportObject o;
    ObjectReader r(json, where);
    o.id = readId(r);
    readProperties(r, o, allObjectProperties());
    r.finish();
    return o;
}

Band readBand(const Json& json, const std::string& where)
{
    Band b;
    ObjectReader r(json, where);
    b.id = readId(r);
    readProperties(r, b, bandProperties());
    // Asked for before finish(), or the list itself would be reported as an unknown key. The
    // band's place is handed on as parent, so an object's error also names its band.
    if (const Json* objects = r.find(ObjectsKey)) {
        if (!objects->is_array())
            fail(r.keyPath(ObjectsKey), "expected a list");
        for (std::size_t i = 0; i < objects->size(); ++i)
            b.objects.push_back(readObject((*objects)[i], elementName(where, ObjectsKey, i, (*objects)[i])));
    }
    r.finish();
    // Rules across several properties can be judged once all of them are set, whatever order they
    // came in.
    if (std::string reason = checkBand(b); !reason.empty())
        fail(where, reason);
    return b;
}

// A page rule that spans several keys is reported at "page" itself, while a single bad value is
// reported at its own key.
PageSettings readPage(const Json& json)
{
    PageSettings p;
    ObjectReader r(json, PageKey);
    readProperties(r, p, pageProperties());
    r.finish();
    if (std::string reason = checkPage(p); !reason.empty())
        fail(PageKey, reason);
    return p;
}

// Builds a new object because the ordered type appends: adding the id to `properties` would put it
// last, and it belongs first. An id of 0 is left out, which readId turns back into 0.
Json withId(ElementId id, Json properties)
{
    if (id == 0)
        return properties;
    Json j = Json::object();
    j[IdKey] = id;
    for (auto it = properties.begin(); it != properties.end(); ++it)
        j[it.key()] = std::move(it.value());
    return j;
}

Json writeObject(const ReportObject& o)
{
    return withId(o.id, writeProperties(o, allObjectProperties()));
}

Json writeBand(const Band& b)
{
    Json j = withId(b.id, writeProperties(b, bandProperties()));
    Json objects = Json::array();
    for (const ReportObject& o : b.objects)
        objects.push_back(writeObject(o));
    // Written even when the band has no objects, and after the band's own properties.
    j[ObjectsKey] = objects;
    return j;
}

Json writePage(const PageSettings& p)
{
    return writeProperties(p, pageProperties());
}

// Counts the values of a JSON text without keeping them, and stops past `limit`: the document
// tree takes some 70 bytes a value and the report some 400 an object, so 64 MB of "{}," would
// take gigabytes before any other check could refuse them. It stops too where the text nests
// deeper than MaxJsonNesting: the reader itself keeps no stack, but a tree that deep would
// overflow the stack of whatever copies or writes it.
class ValueCounter {
public:
    // `limit` is the number of values accepted, lists and objects included. Keys are free:
    // {"a":[1,2]} costs four, for the object, the list and the two numbers.
    explicit ValueCounter(std::size_t limit) : m_left(limit) { }
    bool over() const { return m_over; }
    bool tooDeep() const { return m_tooDeep; }

    // A callback that returns false makes sax_parse stop and return false itself; the two flags
    // tell the caller why.
    bool null() { return count(); }
    bool boolean(bool) { return count(); }
    bool number_integer(Json::number_integer_t) { return count(); }
    bool number_unsigned(Json::number_unsigned_t) { return count(); }
    bool number_float(Json::number_float_t, const std::string&) { return count(); }
    bool string(std::string&) { return count(); }
    bool binary(Json::binary_t&) { return count(); }
    bool start_object(std::size_t) { return open(); }
    bool start_array(std::size_t) { return open(); }
    bool key(std::string&) { return true; }
    bool end_object() { return close(); }
    bool end_array() { return close(); }
    // Stops without setting a flag, which is how parseReport tells malformed text from text over a
    // limit.
    bool parse_error(std::size_t, const std::string&, const Json::exception&) { return false; }

private:
    bool open()
    {
        // The depth is raised before the test, so MaxJsonNesting levels pass and the next one
        // stops the parse.
        if (++m_depth > MaxJsonNesting) {
            m_tooDeep = true;
            return false;
        }
        return count();
    }
    bool close()
    {
        --m_depth;
        return true;
    }
    bool count()
    {
        // Tested before subtracting: with a limit of 2 the first two values pass and the third
        // sets m_over, and the unsigned counter cannot wrap.
        if (m_left == 0) {
            m_over = true;
            return false;
        }
        --m_left;
        return true;
    }
    std::size_t m_left;
    bool m_over = false;
    int m_depth = 0;
    bool m_tooDeep = false;
};

} // namespace

Result<Report> parseReport(const std::string& text)
{
    ValueCounter counter(MaxTemplateValues);
    // When neither flag is set the text is malformed; it falls through to the parse below, which
    // reports that.
    if (!Json::sax_parse(text, &counter)) {
        if (counter.over())
            return makeError(EngineError::Template,
                "the template is too large: more than " + std::to_string(MaxTemplateValues) + " values", "file");
        if (counter.tooDeep())
            return makeError(EngineError::Template, "the template nests too deeply", "file");
    }
    // With exceptions turned off, a syntax error gives a discarded value instead of a throw.
    Json json = Json::parse(text, nullptr, false);
    if (json.is_discarded())
        return makeError(EngineError::Template, "not a valid JSON text", "file");
    try {
        Report report;
        ObjectReader r(json, "");
        std::string format;
        r.read(FormatKey, format);
        // A missing format leaves the string unequal to the name, so JSON of some other kind is
        // refused here and not by the first key it happens to hold.
        if (format != FormatName)
            fail(FormatKey, "not a report template (format \"" + format + "\")");
        // Stays 0 when the key is missing, so the test below covers a missing version and one
        // below 1 alike.
        int version = 0;
        r.read(VersionKey, version);
        if (version < 1)
            fail(VersionKey, "missing or invalid format version");
        // Comes before the other keys are read, so a newer template is reported as newer and not
        // by a key this program does not know.
        if (version > Report::FormatVersion)
            fail(VersionKey, "the template was saved by a newer version (format version "
                    + std::to_string(version) + ", this program reads up to "
                    + std::to_string(Report::FormatVersion) + ")");
        r.read(NameKey, report.name);
        if (const Json* page = r.find(PageKey))
            report.page = readPage(*page);
        if (const Json* bands = r.find(BandsKey)) {
            if (!bands->is_array())
                fail(BandsKey, "expected a list");
            for (std::size_t i = 0; i < bands->size(); ++i)
                report.bands.push_back(readBand((*bands)[i], elementName("", BandsKey, i, (*bands)[i])));
        }
        if (const Json* images = r.find(ImagesKey)) {
            if (!images->is_array())
                fail(ImagesKey, "expected a list");
            for (std::size_t i = 0; i < images->size(); ++i) {
                // Images have no name to quote, so the index alone says which one failed.
                const std::string where = std::string(ImagesKey) + "[" + std::to_string(i) + "]";
                ObjectReader ir((*images)[i], where);
                EmbeddedImage image;
                std::string data;
                ir.read(IdKey, image.id);
                ir.read(DataKey, data);
                ir.finish();
                auto bytes = base64Decode(data);
                if (!bytes)
                    fail(ir.keyPath(DataKey), "not valid Base64");
                image.data = std::move(*bytes);
                report.images.push_back(std::move(image));
            }
        }
        // Last of the root's reads, after every key of the structure has been asked for.
        r.finish();
        // A file of version 1 has no ids; a hand-edited one may repeat one.
        assignElementIds(report);
        return report;
    } catch (const LoadFailure& failure) {
        // The report built so far is dropped; the caller gets the error or a whole report, not a
        // partial one.
        return failure.error;
    }
}

int formatVersionOf(const Report& report)
{
    // The lowest version that carries everything the template holds, so that older programs
    // keep opening the templates that use nothing new.
    int version = 2;
    // Each feature can only raise the version: a template with none stays at 2, and a single print
    // condition on a band brings it to 4.
    for (const Band& band : report.bands) {
        if (!band.printWhen.empty())
            version = std::max(version, 4);
        for (const ReportObject& o : band.objects) {
            version = std::max(version, objectKindInfo(o.kind).formatVersion);
            // The symbology counts for barcodes alone, since it has no effect on other kinds. Code
            // 39 is at 1 and leaves the version alone; Code 93 raises it to at least 4.
            if (o.kind == ObjectKind::Barcode)
                version = std::max(version, symbologyInfo(o.symbology).formatVersion);
            if (!o.printWhen.empty() || !o.styleWhen.empty())
                version = std::max(version, 4);
        }
    }
    return version;
}

std::string serializeReport(const Report& report)
{
    // The order of the assignments below is the order of the keys in the file.
    Json j = Json::object();
    j[FormatKey] = FormatName;
    j[VersionKey] = formatVersionOf(report);
    j[NameKey] = report.name;
    j[PageKey] = writePage(report.page);
    Json bands = Json::array();
    for (const Band& b : report.bands)
        bands.push_back(writeBand(b));
    j[BandsKey] = bands;
    if (!report.images.empty()) {
        Json images = Json::array();
        // Each inner pair begins with a string, so these braces make an object, unlike the four
        // numbers of the margins.
        for (const EmbeddedImage& image : report.images)
            images.push_back(Json { { IdKey, image.id }, { DataKey, base64Encode(image.data) } });
        j[ImagesKey] = images;
    }
    return j.dump(1, ' ', false) + "\n";
}

Result<Report> loadReportFile(const std::string& path)
{
    std::error_code ec;
    // `path` is UTF-8; u8path converts it to the platform's own encoding, so names outside ASCII
    // are found.
    const std::filesystem::path file = std::filesystem::u8path(path);
    if (!std::filesystem::exists(file, ec))
        return Report {};
    Result<std::string> text = readWholeFile(path, MaxTemplateBytes, EngineError::Template, "the template file");
    if (!text)
        return text.error();
    Result<Report> report = parseReport(*text);
    // parseReport knows places inside the text but not the file, so the path goes in front, as in
    // "<path>: bands[0].objects".
    if (!report)
        return makeError(report.error().code, report.error().message, path + ": " + report.error().where);
    return report;
}

Result<void> saveReportFile(const Report& report, const std::string& path)
{
    // A template that could not be loaded again is not written at all. The file is replaced in
    // one step: a failed save (a full disk included) leaves the old template as it was and no
    // temporary file beside it.
    const auto tooLarge = [&] {
        return makeError(EngineError::Template, "the template would be larger than " + std::to_string(MaxTemplateBytes >> 20) + " MB", path);
    };
    std::uintmax_t pictures = 0; // as Base64, before the text is made
    // The length of padded Base64: each started group of 3 bytes takes 4 characters, so 10 bytes
    // give (10 + 2) / 3 * 4 = 16.
    for (const EmbeddedImage& image : report.images)
        pictures += (image.data.size() + 2) / 3 * 4;
    // An early way out: pictures that exceed the limit by themselves are refused without building
    // the text. The test on the finished text still follows, as the rest of the template adds to
    // it.
    if (pictures > MaxTemplateBytes)
        return tooLarge();
    const std::string text = serializeReport(report);
    if (text.size() > MaxTemplateBytes)
        return tooLarge();
    // Uses the same counter and limit as parseReport on the very text to be written, so the two
    // cannot disagree on how values are counted.
    if (ValueCounter counter(MaxTemplateValues); !Json::sax_parse(text, &counter) && counter.over())
        return makeError(EngineError::Template, "the template would have more than " + std::to_string(MaxTemplateValues) + " values", path);
    AtomicFile file(path, EngineError::Template, "the template file");
    if (Result<void> opened = file.open(); !opened)
        return opened;
    // A failed write goes through abandon() with its error, and commit() is reached once the whole
    // text has been written.
    if (Result<void> written = file.write(text); !written)
        return file.abandon(written.error());
    return file.commit();
}

} // namespace tarnvel::engine
