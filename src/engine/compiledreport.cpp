/*
 * Compiles a report model into a form with parsed expressions, numbered fonts and bands sorted
 * into sections. The bands are walked once in order: their conditions and texts are parsed into
 * one shared symbol table, and headers are held back until the data band they belong to appears. A
 * second pass over the aggregates then settles which section and which rows each one sums, which
 * has to wait until all sections are known. The first error ends the work and names the band or
 * object where it arose. Compiled bands and objects point into the result's own copy of the model,
 * so that copy must not be changed or moved.
 */
#include "engine/compiledreport.h"

#include "engine/engineerror.h"

#include "engine/functions.h"

#include <algorithm>

namespace tarnvel::engine {

// Reads "#" with six or eight hex digits, in either case. Six digits get FF as the top byte, so
// "#FF8000" gives 0xFFFF8000; eight are taken as they stand, so "#80FF0000" gives 0x80FF0000.
// Anything else, the empty text included, gives 0, which a caller cannot tell from "#00000000".
std::uint32_t parseColor(const std::string& text)
{
    if (text.size() != 7 && text.size() != 9)
        return 0;
    if (text[0] != '#')
        return 0;
    std::uint32_t value = 0;
    for (std::size_t i = 1; i < text.size(); ++i) {
        const char c = text[i];
        int digit = -1;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        if (digit < 0)
            return 0;
        // Each digit moves the earlier ones up four bits. Eight digits fill the 32 bits exactly,
        // so none is pushed out.
        value = (value << 4) | static_cast<std::uint32_t>(digit);
    }
    return text.size() == 7 ? (0xFF000000u | value) : value;
}

namespace {

// Builds the place shown in errors, counting from 0: bands[2] "Detail". A band without a name is
// told by its index alone.
std::string bandWhere(const Band& band, std::size_t index)
{
    std::string where = "bands[" + std::to_string(index) + "]";
    if (!band.name.empty())
        where += " \"" + band.name + "\"";
    return where;
}

// Continues the band's place, as in bands[2] "Detail" objects[0] "Amount"; compileReport() then
// appends the property at fault, such as ".text".
std::string objectWhere(const std::string& bandWhere, const ReportObject& object, std::size_t index)
{
    std::string where = bandWhere + " objects[" + std::to_string(index) + "]";
    if (!object.name.empty())
        where += " \"" + object.name + "\"";
    return where;
}

// Returns the index of an equal font, adding the font when there is none. Entries are appended and
// not reordered, so an index handed out earlier stays valid while the list grows.
int fontIndex(std::vector<FontSpec>& fonts, const FontSpec& font)
{
    for (std::size_t i = 0; i < fonts.size(); ++i)
        if (fonts[i] == font)
            return static_cast<int>(i);
    fonts.push_back(font);
    return static_cast<int>(fonts.size() - 1);
}

// "B.\"图片\"" or "B.图片", with or without brackets.
std::optional<FieldSlot> parseFieldName(std::string text)
{
    if (text.size() >= 2 && text.front() == '[' && text.back() == ']')
        text = text.substr(1, text.size() - 2);
    // The first dot divides the name, so any later dot belongs to the field: A.b.c is field b.c of
    // dataset A. A name that starts with a dot has no dataset and is refused.
    const auto dot = text.find('.');
    if (dot == std::string::npos || dot == 0)
        return std::nullopt;
    std::string field = text.substr(dot + 1);
    // The length test keeps a single quote mark from counting as both the opening and the closing
    // one.
    if (field.size() >= 2 && field.front() == '"' && field.back() == '"')
        field = field.substr(1, field.size() - 2);
    // Tested after the quotes are off, so that B."" is refused too.
    if (field.empty())
        return std::nullopt;
    return FieldSlot { text.substr(0, dot), field };
}

} // namespace

Result<std::shared_ptr<const CompiledReport>> compileReport(const Report& report, const FunctionRegistry& functions)
{
    auto out = std::make_shared<CompiledReport>();
    CompiledReport& c = *out;
    // The copy is made before any pointer is taken. The pointers to bands and objects set below
    // refer to this copy, so they do not depend on the caller's report.
    c.model = report;
    // The address of the caller's registry is kept, not a copy of it, so the registry has to
    // outlive whatever still uses these symbols.
    c.symbols.functions = &functions;
    // The default font takes index 0, so the list is not empty even for a report without objects.
    c.fonts.push_back(FontSpec {});

    // Collects the column header and group headers seen since the last data band; the next data
    // band completes it.
    Section pending;
    bool sectionOpen = false; // footers attach to the last data band
    // Runs parallel to c.symbols.aggregates: entry `a` is the index of the band in which aggregate
    // `a` was found.
    std::vector<int> aggregateBand;

    for (std::size_t b = 0; b < c.model.bands.size(); ++b) {
        const Band& band = c.model.bands[b];
        const std::string where = bandWhere(band, b);
        CompiledBand compiled;
        compiled.model = &band;
        compiled.needsMeasuring = band.canGrow || band.canShrink;
        // Parsing adds aggregates to the shared symbols. The count taken here, before the
        // condition and the texts, shows afterwards which of them came from this band.
        const std::size_t aggregatesBefore = c.symbols.aggregates.size();
        if (band.kind == BandKind::GroupHeader) {
            Result<Node> condition = parseExpression(band.condition, c.symbols);
            if (!condition)
                return makeError(EngineError::Template, condition.error().message, where + ".condition");
            compiled.condition = std::move(*condition);
        }
        for (std::size_t o = 0; o < band.objects.size(); ++o) {
            const ReportObject& object = band.objects[o];
            CompiledObject co;
            co.model = &object;
            co.font = fontIndex(c.fonts, object.font);
            co.textColor = parseColor(object.textColor);
            co.fill = parseColor(object.fill);
            co.frameColor = parseColor(object.frame.color);
            if (object.kind == ObjectKind::Text || object.kind == ObjectKind::Barcode) {
                Result<TextTemplate> text = compileText(object.text, c.symbols);
                if (!text)
                    return makeError(EngineError::Template, text.error().message, objectWhere(where, object, o) + ".text");
                co.text = std::move(*text);
            }
            if (object.kind == ObjectKind::Image) {
                if (!object.imageField.empty()) {
                    const auto field = parseFieldName(object.imageField);
                    if (!field)
                        return makeError(EngineError::Template, "expected a field like B.\"图片\"", objectWhere(where, object, o) + ".imageField");
                    co.imageSlot = c.symbols.fieldSlot(field->dataset, field->field);
                }
                // The search runs to the end, so of two images with the same id the later one is
                // used.
                for (std::size_t i = 0; i < c.model.images.size(); ++i)
                    if (!object.image.empty() && c.model.images[i].id == object.image)
                        co.embeddedImage = static_cast<int>(i);
                if (!object.image.empty() && co.embeddedImage < 0)
                    return makeError(EngineError::Template, "no embedded image \"" + object.image + "\"", objectWhere(where, object, o) + ".image");
            }
            compiled.objects.push_back(std::move(co));
        }
        for (std::size_t a = aggregatesBefore; a < c.symbols.aggregates.size(); ++a)
            aggregateBand.push_back(static_cast<int>(b));
        c.bands.push_back(std::move(compiled));

        const int index = static_cast<int>(b);
        switch (band.kind) {
        case BandKind::ReportTitle:
            c.titles.push_back(index);
            break;
        case BandKind::ReportSummary:
            c.summaries.push_back(index);
            break;
        case BandKind::PageHeader:
            if (c.pageHeader >= 0)
                return makeError(EngineError::Template, "a second page header", where);
            c.pageHeader = index;
            break;
        case BandKind::PageFooter:
            if (c.pageFooter >= 0)
                return makeError(EngineError::Template, "a second page footer", where);
            c.pageFooter = index;
            break;
        case BandKind::ColumnHeader:
            pending.columnHeader = index;
            sectionOpen = false;
            break;
        case BandKind::GroupHeader:
            pending.groupHeaders.push_back(index);
            sectionOpen = false;
            break;
        case BandKind::MasterData:
            pending.master = index;
            // The section is stored and `pending` emptied, so that headers of this data band do
            // not carry over to the next one.
            c.sections.push_back(pending);
            pending = Section {};
            sectionOpen = true;
            break;
        case BandKind::GroupFooter:
            // `sectionOpen` is tested first because it guarantees that c.sections has a last
            // element. A section takes at most as many group footers as it has group headers,
            // which keeps the level worked out below from going under 0.
            if (!sectionOpen || c.sections.back().groupFooters.size() >= c.sections.back().groupHeaders.size())
                return makeError(EngineError::Template, "a group footer needs a group header and a data band before it", where);
            c.sections.back().groupFooters.push_back(index);
            break;
        case BandKind::Footer:
            if (!sectionOpen || c.sections.back().footer >= 0)
                return makeError(EngineError::Template, "a footer needs a data band before it", where);
            c.sections.back().footer = index;
            break;
        }
    }
    // Headers still waiting after the last band have no data band to belong to.
    if (pending.columnHeader >= 0 || !pending.groupHeaders.empty())
        return makeError(EngineError::Template, "a column or group header without a data band after it", "bands");

    // Where an aggregate stands decides what it sums: a page's rows in page bands, its group's
    // rows in group bands, otherwise all rows. It sums the named data band, or the one of its
    // own section, or the first.
    auto sectionOf = [&](int band) {
        // Bands that are in no section, such as titles and page bands, get section 0. That is
        // returned even when the report has no sections at all, so the index needs a check before
        // it is used.
        for (std::size_t s = 0; s < c.sections.size(); ++s) {
            const Section& sec = c.sections[s];
            if (sec.master == band || sec.columnHeader == band || sec.footer == band
                || std::find(sec.groupHeaders.begin(), sec.groupHeaders.end(), band) != sec.groupHeaders.end()
                || std::find(sec.groupFooters.begin(), sec.groupFooters.end(), band) != sec.groupFooters.end())
                return static_cast<int>(s);
        }
        return 0;
    };
    // This waits until all bands are read because an aggregate in a title may name a data band
    // that comes further down.
    for (std::size_t a = 0; a < c.symbols.aggregates.size(); ++a) {
        const int band = aggregateBand[a];
        const Band& model = c.model.bands[static_cast<std::size_t>(band)];
        AggregateUse use;
        use.section = sectionOf(band);
        const std::string& named = c.symbols.aggregates[a].band;
        if (!named.empty()) {
            bool found = false;
            for (std::size_t s = 0; s < c.sections.size(); ++s)
                if (c.model.bands[static_cast<std::size_t>(c.sections[s].master)].name == named) {
                    use.section = static_cast<int>(s);
                    found = true;
                }
            if (!found)
                return makeError(EngineError::Template, "aggregate of an unknown data band \"" + named + "\"", bandWhere(model, static_cast<std::size_t>(band)));
        }
        if (model.kind == BandKind::PageHeader || model.kind == BandKind::PageFooter) {
            use.scope = AggregateScope::Page;
        } else if (model.kind == BandKind::GroupHeader || model.kind == BandKind::GroupFooter) {
            // A group band that got this far lies in some section, since the checks above refused
            // the others, so this index exists. When the aggregate names the data band of another
            // section, neither search finds the band there and the scope keeps its default.
            const Section& sec = c.sections[static_cast<std::size_t>(use.section)];
            auto h = std::find(sec.groupHeaders.begin(), sec.groupHeaders.end(), band);
            auto f = std::find(sec.groupFooters.begin(), sec.groupFooters.end(), band);
            if (h != sec.groupHeaders.end()) {
                use.scope = AggregateScope::Group;
                use.groupLevel = static_cast<int>(h - sec.groupHeaders.begin());
            } else if (f != sec.groupFooters.end()) {
                use.scope = AggregateScope::Group;
                // Headers open from the outside in and footers close from the inside out, so
                // footers count backwards. With two headers, the first footer gets 2 - 1 - 0 = 1,
                // the inner group, and the second gets 0, the outer one.
                use.groupLevel = static_cast<int>(sec.groupHeaders.size()) - 1 - static_cast<int>(f - sec.groupFooters.begin());
            }
        }
        // One entry is added per aggregate, in order, so the same index serves here and in
        // c.symbols.aggregates.
        c.aggregates.push_back(use);
    }
    // Moving the shared pointer leaves the report itself where it is, so the pointers into its
    // model stay valid.
    return std::shared_ptr<const CompiledReport>(std::move(out));
}

} // namespace tarnvel::engine
