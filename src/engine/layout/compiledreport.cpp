/*
 * Turns a Report into a CompiledReport: expressions and texts parsed, colours as numbers, fonts
 * shared by index, bands sorted into sections. compileReport copies the report first, because the
 * compiled bands and objects point into that copy, then compiles band by band while the parser
 * gathers what the expressions use in the shared symbols. Aggregates are resolved in a second
 * pass, when the sections are complete. The first error ends the work and is returned with its
 * place in the template.
 */
#include "engine/layout/compiledreport.h"

#include "engine/common/engineerror.h"
#include "engine/expressions/functions.h"
#include "engine/model/objectkinds.h"

#include <algorithm>

namespace tarnvel::engine {

// Seven characters give an opaque colour, "#FF8000" becoming 0xFFFF8000; with nine the first pair
// is the alpha, "#80FF8000" becoming 0x80FF8000. Other lengths, a missing # or a character that is
// no hex digit give 0 and no error, so a bad colour does not stop the compilation.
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
        value = (value << 4) | static_cast<std::uint32_t>(digit);
    }
    return text.size() == 7 ? (0xFF000000u | value) : value;
}

namespace {

// Names a band in error messages, such as bands[2] "Detail"; the index counts from 0, and a band
// without a name shows the index alone.
std::string bandWhere(const Band& band, std::size_t index)
{
    std::string where = "bands[" + std::to_string(index) + "]";
    if (!band.name.empty())
        where += " \"" + band.name + "\"";
    return where;
}

// Extends the band's place, as in bands[2] "Detail" objects[0] "Total"; compileObject appends the
// property at fault, such as .printWhen.
std::string objectWhere(const std::string& bandWhere, const ReportObject& object, std::size_t index)
{
    std::string where = bandWhere + " objects[" + std::to_string(index) + "]";
    if (!object.name.empty())
        where += " \"" + object.name + "\"";
    return where;
}

// Returns the index of an equal font and appends the font only when there is none. The list only
// grows here, so indices handed out earlier stay valid.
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
    // Splits at the first dot, so later dots belong to the field: B."a.b" is field a.b of dataset
    // B. A name that starts with the dot has no dataset and is refused.
    const auto dot = text.find('.');
    if (dot == std::string::npos || dot == 0)
        return std::nullopt;
    std::string field = text.substr(dot + 1);
    if (field.size() >= 2 && field.front() == '"' && field.back() == '"')
        field = field.substr(1, field.size() - 2);
    if (field.empty())
        return std::nullopt;
    return FieldSlot { text.substr(0, dot), field };
}

Result<CompiledObject> compileObject(CompiledReport& c, const ReportObject& object, const std::string& where)
{
    CompiledObject co;
    // The pointer is kept, so the object must be the one inside c.model and not the caller's.
    co.model = &object;
    co.font = fontIndex(c.fonts, object.font);
    co.textColor = parseColor(object.textColor);
    co.fill = parseColor(object.fill);
    co.frameColor = parseColor(object.frame.color);
    co.startColor = parseColor(object.startColor);
    co.endColor = parseColor(object.endColor);
    if (objectKindInfo(object.kind).holdsText) {
        Result<TextTemplate> text = compileText(object.text, c.symbols);
        if (!text)
            return makeError(EngineError::Template, text.error().message, where + ".text");
        co.text = std::move(*text);
    }
    if (!object.printWhen.empty()) {
        Result<Node> when = parseExpression(object.printWhen, c.symbols);
        if (!when)
            return makeError(EngineError::Template, when.error().message, where + ".printWhen");
        co.printWhen = std::move(*when);
    }
    // Without a style the styled font is the normal one, so styleFont is a usable index either
    // way.
    co.styleFont = co.font;
    if (object.kind == ObjectKind::Text && !object.styleWhen.empty()) {
        Result<Node> when = parseExpression(object.styleWhen, c.symbols);
        if (!when)
            return makeError(EngineError::Template, when.error().message, where + ".styleWhen");
        co.styleWhen = std::move(*when);
        co.styleTextColor = parseColor(object.styleTextColor);
        co.styleFill = parseColor(object.styleFill);
        FontSpec bold = object.font;
        // The style can add bold but not take it away; for a font that is already bold, fontIndex
        // finds the same entry again.
        bold.bold = bold.bold || object.styleBold;
        co.styleFont = fontIndex(c.fonts, bold);
    }
    if (object.kind == ObjectKind::Image) {
        if (!object.imageField.empty()) {
            const auto field = parseFieldName(object.imageField);
            if (!field)
                return makeError(EngineError::Template, "expected a field like B.\"图片\"", where + ".imageField");
            co.imageSlot = c.symbols.fieldSlot(field->dataset, field->field);
        }
        for (std::size_t i = 0; i < c.model.images.size(); ++i)
            if (!object.image.empty() && c.model.images[i].id == object.image)
                co.embeddedImage = static_cast<int>(i);
        // An id that matches no image is an error, while an empty one just means that no embedded
        // image is asked for.
        if (!object.image.empty() && co.embeddedImage < 0)
            return makeError(EngineError::Template, "no embedded image \"" + object.image + "\"", where + ".image");
    }
    return co;
}

// A band's condition and objects; the aggregates its expressions use are added to the symbols.
Result<CompiledBand> compileBand(CompiledReport& c, const Band& band, const std::string& where)
{
    CompiledBand compiled;
    compiled.model = &band;
    // Only a band that may grow or shrink has a height that depends on its contents.
    compiled.needsMeasuring = band.canGrow || band.canShrink;
    if (band.kind == BandKind::GroupHeader) {
        // A group header's condition goes to the parser even when empty, unlike printWhen below,
        // which may be left out.
        Result<Node> condition = parseExpression(band.condition, c.symbols);
        if (!condition)
            return makeError(EngineError::Template, condition.error().message, where + ".condition");
        compiled.condition = std::move(*condition);
    }
    if (!band.printWhen.empty()) {
        Result<Node> when = parseExpression(band.printWhen, c.symbols);
        if (!when)
            return makeError(EngineError::Template, when.error().message, where + ".printWhen");
        compiled.printWhen = std::move(*when);
    }
    for (std::size_t o = 0; o < band.objects.size(); ++o) {
        Result<CompiledObject> object = compileObject(c, band.objects[o], objectWhere(where, band.objects[o], o));
        if (!object)
            return object.error();
        compiled.objects.push_back(std::move(*object));
    }
    return compiled;
}

// Sorts the bands into the report's parts and its sections, in band order: headers wait for the
// data band that opens their section; footers attach to the last data band.
class SectionAssembler {
public:
    explicit SectionAssembler(CompiledReport& c) : m_c(c) { }

    // Expects the bands in report order, each once, with its index in the compiled bands. Two
    // group headers 0 and 1, data band 2 and group footers 3 and 4 become one section with headers
    // {0, 1}, master 2 and footers {3, 4}.
    Result<void> add(BandKind kind, int index, const std::string& where)
    {
        switch (kind) {
        case BandKind::ReportTitle:
            m_c.titles.push_back(index);
            break;
        case BandKind::ReportSummary:
            m_c.summaries.push_back(index);
            break;
        case BandKind::PageHeader:
            if (m_c.pageHeader >= 0)
                return makeError(EngineError::Template, "a second page header", where);
            m_c.pageHeader = index;
            break;
        case BandKind::PageFooter:
            if (m_c.pageFooter >= 0)
                return makeError(EngineError::Template, "a second page footer", where);
            m_c.pageFooter = index;
            break;
        case BandKind::ColumnHeader:
            m_pending.columnHeader = index;
            // From here on the bands belong to the next data band, so a footer that follows
            // directly is refused instead of joining the section before.
            m_sectionOpen = false;
            break;
        case BandKind::GroupHeader:
            m_pending.groupHeaders.push_back(index);
            m_sectionOpen = false;
            break;
        case BandKind::MasterData:
            m_pending.master = index;
            m_c.sections.push_back(m_pending);
            // Emptied so that a following data band without headers of its own does not inherit
            // these.
            m_pending = Section {};
            m_sectionOpen = true;
            break;
        case BandKind::GroupFooter:
            // A section takes at most as many group footers as it has group headers; the level of
            // a footer is counted back from the headers and would fall below 0 otherwise.
            if (!m_sectionOpen || m_c.sections.back().groupFooters.size() >= m_c.sections.back().groupHeaders.size())
                return makeError(EngineError::Template, "a group footer needs a group header and a data band before it", where);
            m_c.sections.back().groupFooters.push_back(index);
            break;
        case BandKind::Footer:
            if (!m_sectionOpen || m_c.sections.back().footer >= 0)
                return makeError(EngineError::Template, "a footer needs a data band before it", where);
            m_c.sections.back().footer = index;
            break;
        }
        return {};
    }

    // To be called after the last add: headers still waiting then belong to no section and would
    // otherwise vanish without a message.
    Result<void> finish() const
    {
        if (m_pending.columnHeader >= 0 || !m_pending.groupHeaders.empty())
            return makeError(EngineError::Template, "a column or group header without a data band after it", "bands");
        return {};
    }

private:
    CompiledReport& m_c;
    Section m_pending;
    // True while footers may attach to the last section. It is set only after a section is pushed,
    // so sections.back() exists whenever it is true.
    bool m_sectionOpen = false;
};

int sectionOf(const CompiledReport& c, int band)
{
    for (std::size_t s = 0; s < c.sections.size(); ++s) {
        const Section& sec = c.sections[s];
        if (sec.master == band || sec.columnHeader == band || sec.footer == band
            || std::find(sec.groupHeaders.begin(), sec.groupHeaders.end(), band) != sec.groupHeaders.end()
            || std::find(sec.groupFooters.begin(), sec.groupFooters.end(), band) != sec.groupFooters.end())
            return static_cast<int>(s);
    }
    // Titles, summaries and page bands stand in no section and fall back to the first.
    return 0;
}

// Where an aggregate stands decides what it sums: a page's rows in page bands, its group's
// rows in group bands, otherwise all rows. It sums the named data band, or the one of its
// own section, or the first.
Result<AggregateUse> aggregateUse(const CompiledReport& c, std::size_t aggregate, int band)
{
    const Band& model = c.model.bands[static_cast<std::size_t>(band)];
    AggregateUse use;
    use.section = sectionOf(c, band);
    const std::string& named = c.symbols.aggregates[aggregate].band;
    // A name overrides the section the band stands in. Where several data bands share the name,
    // the last one counts.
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
        // This may be the named section instead of the band's own. The band is then in neither
        // list, and the scope stays at its default.
        const Section& sec = c.sections[static_cast<std::size_t>(use.section)];
        auto h = std::find(sec.groupHeaders.begin(), sec.groupHeaders.end(), band);
        auto f = std::find(sec.groupFooters.begin(), sec.groupFooters.end(), band);
        if (h != sec.groupHeaders.end()) {
            use.scope = AggregateScope::Group;
            // Level 0 is the outermost group, the header that comes first.
            use.groupLevel = static_cast<int>(h - sec.groupHeaders.begin());
        } else if (f != sec.groupFooters.end()) {
            use.scope = AggregateScope::Group;
            // Footers close the innermost group first: with three headers the first footer gets
            // level 3 - 1 - 0 = 2 and the second level 1. With fewer footers than headers, the
            // outer groups are the ones without a footer.
            use.groupLevel = static_cast<int>(sec.groupHeaders.size()) - 1 - static_cast<int>(f - sec.groupFooters.begin());
        }
    }
    return use;
}

} // namespace

Result<std::shared_ptr<const CompiledReport>> compileReport(const Report& report, const FunctionRegistry& functions)
{
    auto out = std::make_shared<CompiledReport>();
    CompiledReport& c = *out;
    // Everything below reads this copy, not the argument, so the result does not depend on the
    // caller's report. Its bands must not be added to or moved afterwards, as the compiled parts
    // point at them.
    c.model = report;
    // Only the address is kept, so the registry has to outlive the symbols' use of it.
    c.symbols.functions = &functions;
    // Index 0 is thereby the default font, and the font list is not empty even for a report
    // without objects.
    c.fonts.push_back(FontSpec {});

    SectionAssembler sections(c);
    std::vector<int> aggregateBand; // the band of each aggregate, in the order the symbols hold them
    for (std::size_t b = 0; b < c.model.bands.size(); ++b) {
        const Band& band = c.model.bands[b];
        const std::string where = bandWhere(band, b);
        const std::size_t aggregatesBefore = c.symbols.aggregates.size();
        Result<CompiledBand> compiled = compileBand(c, band, where);
        if (!compiled)
            return compiled.error();
        // Keeps the list parallel to the symbols' aggregates: if band 3 brought in two new ones,
        // two entries of 3 are appended. This has to happen before the next band is compiled, or
        // its aggregates would be counted to the wrong band.
        aggregateBand.resize(aggregateBand.size() + (c.symbols.aggregates.size() - aggregatesBefore), static_cast<int>(b));
        // Pushed for each band in turn, so index b means the same band here, in the model and in
        // the sections.
        c.bands.push_back(std::move(*compiled));
        if (Result<void> placed = sections.add(band.kind, static_cast<int>(b), where); !placed)
            return placed.error();
    }
    if (Result<void> finished = sections.finish(); !finished)
        return finished.error();

    // Waits until all bands are sorted, because a title may sum a data band further down, and a
    // group footer's level depends on its section's full list of headers.
    for (std::size_t a = 0; a < c.symbols.aggregates.size(); ++a) {
        Result<AggregateUse> use = aggregateUse(c, a, aggregateBand[a]);
        if (!use)
            return use.error();
        c.aggregates.push_back(*use);
    }
    return std::shared_ptr<const CompiledReport>(std::move(out));
}

} // namespace tarnvel::engine
