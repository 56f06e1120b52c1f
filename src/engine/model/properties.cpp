/*
 * Describes the properties of pages, bands, objects, fonts and frames as tables, whose entries
 * read and write struct members through a PropertyValue. Small builders make an entry from a
 * member pointer, and wrappers then add limits, units or the kinds it applies to. The tables are
 * built on first use and stay unchanged, so the find functions can hand out pointers into them.
 * Setting reports no errors: checkValue, and an entry's own check where it has one, have to come
 * before set, while checkBand and checkPage look at a whole element.
 */
#include "engine/model/properties.h"

#include "engine/model/objectkinds.h"
#include "engine/model/symbologies.h"

#include <algorithm>
#include <cmath>

namespace tarnvel::engine {

namespace {

// Ties an enum value to its file name and UTF-8 caption. The texts are not owned, so they must
// outlive the table, as literals do.
template<typename E>
struct EnumEntry {
    E value;
    const char* name;
    const char* caption;
};

template<typename E>
std::vector<EnumChoice> choicesOf(const std::vector<EnumEntry<E>>& table)
{
    std::vector<EnumChoice> choices;
    for (const auto& entry : table)
        choices.push_back({ entry.name, QString::fromUtf8(entry.caption) });
    return choices;
}

// A value missing from the table yields the first entry's name, so the table must not be empty. A
// band kind without a row would be named reportTitle.
template<typename E>
std::string nameIn(const std::vector<EnumEntry<E>>& table, E value)
{
    for (const auto& entry : table)
        if (entry.value == value)
            return entry.name;
    return table.front().name;
}

// The match is exact: "masterData" gives a value, "MasterData" gives nullopt.
template<typename E>
std::optional<E> valueIn(const std::vector<EnumEntry<E>>& table, const std::string& name)
{
    for (const auto& entry : table)
        if (name == entry.name)
            return entry.value;
    return std::nullopt;
}

const std::vector<EnumEntry<BandKind>>& bandKinds()
{
    static const std::vector<EnumEntry<BandKind>> table {
        { BandKind::ReportTitle, "reportTitle", "报表标题" }, { BandKind::PageHeader, "pageHeader", "页眉" },
        { BandKind::ColumnHeader, "columnHeader", "列头" }, { BandKind::GroupHeader, "groupHeader", "分组头" },
        { BandKind::MasterData, "masterData", "主数据" }, { BandKind::GroupFooter, "groupFooter", "分组尾" },
        { BandKind::Footer, "footer", "数据尾" }, { BandKind::PageFooter, "pageFooter", "页脚" },
        { BandKind::ReportSummary, "reportSummary", "报表合计" },
    };
    return table;
}

const std::vector<EnumEntry<ObjectKind>>& objectKinds()
{
    static const std::vector<EnumEntry<ObjectKind>> table = [] {
        // Copied from objectKindInfos, so a new kind gets its name and caption by its row there.
        std::vector<EnumEntry<ObjectKind>> out;
        for (const ObjectKindInfo& k : objectKindInfos())
            out.push_back({ k.kind, k.name, k.caption });
        return out;
    }();
    return table;
}

// The barcode kinds as their descriptions name them.
const std::vector<EnumEntry<Symbology>> Symbologies = [] {
    std::vector<EnumEntry<Symbology>> out;
    for (const SymbologyInfo& s : symbologies())
        out.push_back({ s.id, s.name, s.caption });
    return out;
}();
// enumMember's functions keep a reference to the table they are given, so these tables have to
// live as long as the property lists; a temporary one would leave the reference dangling.
const std::vector<EnumEntry<HAlign>> HAligns {
    { HAlign::Left, "left", "左对齐" }, { HAlign::Center, "center", "居中" }, { HAlign::Right, "right", "右对齐" },
};
const std::vector<EnumEntry<VAlign>> VAligns {
    { VAlign::Top, "top", "顶端" }, { VAlign::Middle, "middle", "居中" }, { VAlign::Bottom, "bottom", "底端" },
};
const std::vector<EnumEntry<GradientDirection>> GradientDirections {
    { GradientDirection::Horizontal, "horizontal", "水平" }, { GradientDirection::Vertical, "vertical", "垂直" },
};
const std::vector<EnumEntry<Orientation>> Orientations {
    { Orientation::Portrait, "portrait", "纵向" }, { Orientation::Landscape, "landscape", "横向" },
};

// A property kept in one member of the element, of the value type its kind uses.
template<typename T, typename M>
PropertyDescription<T> member(const char* key, PropertyKind kind, const char* caption, M T::*field)
{
    // M comes from the member pointer and has to be the type checkValue expects for `kind`, such
    // as double for Length or int for Integer. With a mismatch, a value that passes checkValue
    // would throw in set, where std::get accepts no other type.
    PropertyDescription<T> d;
    d.key = key;
    d.kind = kind;
    d.caption = QString::fromUtf8(caption);
    if (kind == PropertyKind::Length)
        d.unit = QStringLiteral("mm");
    d.get = [field](const T& element) { return PropertyValue(element.*field); };
    d.set = [field](T& element, const PropertyValue& value) { element.*field = std::get<M>(value); };
    // Read from a freshly built element, so the struct's initialisers are the one source of
    // defaults: the height of a band gives 10.
    d.defaultValue = d.get(T {});
    return d;
}

// An enum member, kept in the value by its file name.
template<typename T, typename E>
PropertyDescription<T> enumMember(const char* key, const char* caption, E T::*field,
    const std::vector<EnumEntry<E>>& table)
{
    PropertyDescription<T> d;
    d.key = key;
    d.kind = PropertyKind::Enum;
    d.caption = QString::fromUtf8(caption);
    d.choices = choicesOf(table);
    d.get = [field, &table](const T& element) { return PropertyValue(nameIn(table, element.*field)); };
    d.set = [field, &table](T& element, const PropertyValue& value) {
        // An unknown name leaves the member as it was, without an error.
        if (auto e = valueIn(table, std::get<std::string>(value)))
            element.*field = *e;
    };
    d.defaultValue = d.get(T {});
    return d;
}

// Both bounds are inclusive, and nullopt as the maximum means no upper limit. The description goes
// in and out by value, which lets the wrappers nest.
template<typename T>
PropertyDescription<T> ranged(PropertyDescription<T> d, double minimum, std::optional<double> maximum,
    std::string error)
{
    d.minimum = minimum;
    d.maximum = maximum;
    d.rangeError = std::move(error);
    return d;
}

// Turns kinds into a bit mask with one bit per enum number: { text, barcode } is 1u << 0 | 1u <<
// 3, which is 9. Image is bit 4, and 9 & 16 is 0, so shownIn leaves the property out for images.
// The enum numbers have to stay below the bit count of unsigned.
template<typename T>
PropertyDescription<T> shownFor(PropertyDescription<T> d, std::initializer_list<int> kinds)
{
    d.appliesTo = 0;
    for (int kind : kinds)
        d.appliesTo |= 1u << kind;
    return d;
}

template<typename T>
PropertyDescription<T> always(PropertyDescription<T> d)
{
    d.alwaysWritten = true;
    return d;
}

template<typename T>
PropertyDescription<T> withUnit(PropertyDescription<T> d, const char* unit)
{
    d.unit = QString::fromUtf8(unit);
    return d;
}

template<typename D>
const D* findIn(const std::vector<D>& list, const std::string& key)
{
    for (const D& d : list)
        if (d.key == key)
            return &d;
    return nullptr;
}

// Keeps the order of the list. The pointers refer to its entries, so `list` must not be a
// temporary.
template<typename D>
std::vector<const D*> shownIn(const std::vector<D>& list, int kind)
{
    std::vector<const D*> shown;
    for (const D& d : list)
        if (d.appliesTo & (1u << kind))
            shown.push_back(&d);
    return shown;
}

// Kept in step with a named paper: its size goes with it, and the file carries width and height
// only where they differ from the paper's.
bool sizeDiffersFromPaper(const PageSettings& page)
{
    // "Custom" is no known paper, so it counts as different. Comparing doubles exactly works
    // because setting a paper copies the table's numbers: A4 at 210 by 297 is equal, at 210 by 300
    // it is not.
    const PaperSize* paper = findPaper(page.paper);
    return !paper || paper->widthMm != page.widthMm || paper->heightMm != page.heightMm;
}

PageProperty paperProperty()
{
    // The paper is kept as a string, not an enum, so there is no table for enumMember and the
    // choices are filled in here.
    PageProperty d = always(member("paper", PropertyKind::Enum, "纸张", &PageSettings::paper));
    for (const PaperSize& paper : knownPapers())
        d.choices.push_back({ paper.name, QString::fromUtf8(paper.caption) });
    d.choices.push_back({ "Custom", QStringLiteral("自定义") });
    // findPaper ignores case, so "a4" passes here, while the choice test in checkValue compares
    // exactly and refuses it.
    d.check = [](const PropertyValue& value) -> std::string {
        const std::string& name = std::get<std::string>(value);
        if (findPaper(name) || name == "Custom")
            return {};
        return "unknown paper \"" + name + "\"";
    };
    // Replaces the set that member made. A named paper also overwrites both sides, so a differing
    // width or height has to be set after it; "Custom" leaves them alone.
    d.set = [](PageSettings& page, const PropertyValue& value) {
        page.paper = std::get<std::string>(value);
        if (const PaperSize* paper = findPaper(page.paper)) {
            // Stores the table's spelling: "roll80" becomes "Roll80", 80 by 297.
            page.paper = paper->name;
            page.widthMm = paper->widthMm;
            page.heightMm = paper->heightMm;
        }
    };
    return d;
}

// Zero must be refused, which ranged cannot do with its inclusive minimum, so the sides have a
// check of their own.
PageProperty paperSide(const char* key, const char* caption, double PageSettings::*field)
{
    PageProperty d = member(key, PropertyKind::Length, caption, field);
    d.check = [](const PropertyValue& value) -> std::string {
        return std::get<double>(value) > 0 ? std::string() : "paper size must be positive";
    };
    // One test serves both sides: if only the height differs from the paper, it is true for the
    // width too.
    d.written = sizeDiffersFromPaper;
    return d;
}

BandProperty bandKindProperty()
{
    BandProperty d = always(enumMember("kind", "类型", &Band::kind, bandKinds()));
    d.movesElement = true;
    return d;
}

} // namespace

const std::vector<EnumChoice>& bandKindChoices()
{
    static const std::vector<EnumChoice> choices = choicesOf(bandKinds());
    return choices;
}

const std::vector<EnumChoice>& objectKindChoices()
{
    static const std::vector<EnumChoice> choices = choicesOf(objectKinds());
    return choices;
}

std::string bandKindName(BandKind kind) { return nameIn(bandKinds(), kind); }
std::string objectKindName(ObjectKind kind) { return nameIn(objectKinds(), kind); }
std::optional<BandKind> bandKindFromName(const std::string& name) { return valueIn(bandKinds(), name); }
std::optional<ObjectKind> objectKindFromName(const std::string& name) { return valueIn(objectKinds(), name); }

const std::vector<PageProperty>& pageProperties()
{
    using P = PageSettings;
    // Paper stands before width and height, so setting in list order keeps differing sizes.
    // Margins are given their unit here because member adds mm only for Length. The offsets have
    // no range, so negative shifts pass.
    static const std::vector<PageProperty> list {
        paperProperty(),
        paperSide("width", "宽度", &P::widthMm),
        paperSide("height", "高度", &P::heightMm),
        enumMember("orientation", "方向", &P::orientation, Orientations),
        withUnit(member("margins", PropertyKind::Margins, "页边距", &P::margins), "mm"),
        member("continuous", PropertyKind::Bool, "连续纸", &P::continuous),
        ranged(member("columns", PropertyKind::Integer, "分栏数", &P::columns), 1, 50, "columns must be 1 to 50"),
        member("columnGap", PropertyKind::Length, "栏间距", &P::columnGapMm),
        member("printer", PropertyKind::Text, "打印机", &P::printer),
        ranged(member("copies", PropertyKind::Integer, "份数", &P::copies), 1, 999, "copies must be 1 to 999"),
        member("offsetX", PropertyKind::Length, "水平偏移", &P::offsetXMm),
        member("offsetY", PropertyKind::Length, "垂直偏移", &P::offsetYMm),
    };
    return list;
}

const std::vector<BandProperty>& bandProperties()
{
    using B = Band;
    using K = BandKind;
    // A height of 0 passes the inclusive minimum, while -0.5 gives "negative height".
    // printOnFirstPage is for kinds 1 and 7, so its mask is 2 + 128 = 130.
    static const std::vector<BandProperty> list {
        member(NameKey, PropertyKind::Text, "名称", &B::name),
        bandKindProperty(),
        always(ranged(member("height", PropertyKind::Length, "高度", &B::height), 0, std::nullopt, "negative height")),
        shownFor(member("dataset", PropertyKind::Text, "数据集", &B::dataset), { int(K::MasterData) }),
        shownFor(member("condition", PropertyKind::Expression, "分组条件", &B::condition), { int(K::GroupHeader) }),
        shownFor(ranged(member("rowsPerPage", PropertyKind::Integer, "每页行数", &B::rowsPerPage), 0, 1000,
                     "rows per page must be 0 to 1000"),
            { int(K::MasterData) }),
        shownFor(member("keepTogether", PropertyKind::Bool, "与首行同页", &B::keepTogether), { int(K::GroupHeader) }),
        member("canGrow", PropertyKind::Bool, "可伸长", &B::canGrow),
        member("canShrink", PropertyKind::Bool, "可收缩", &B::canShrink),
        shownFor(member("printOnFirstPage", PropertyKind::Bool, "首页打印", &B::printOnFirstPage),
            { int(K::PageHeader), int(K::PageFooter) }),
        member("printWhen", PropertyKind::Expression, "打印条件", &B::printWhen),
    };
    return list;
}

const std::vector<ObjectProperty>& allObjectProperties()
{
    using O = ReportObject;
    using K = ObjectKind;
    const int text = int(K::Text), line = int(K::Line), rect = int(K::Rect), barcode = int(K::Barcode),
              image = int(K::Image), gradient = int(K::Gradient);
    static const std::vector<ObjectProperty> list = [&] {
        ObjectProperty kind = enumMember("kind", "类型", &O::kind, objectKinds());
        // Only a mark on the description: the set from enumMember stays in place and would still
        // change the kind.
        kind.readOnly = true;
        ObjectProperty rotation = withUnit(shownFor(member("rotation", PropertyKind::Integer, "旋转", &O::rotation),
                                               { text }),
            "°");
        // A range cannot express this: 45 lies between 0 and 270 but is refused.
        rotation.check = [](const PropertyValue& value) -> std::string {
            const int r = std::get<int>(value);
            return r == 0 || r == 90 || r == 180 || r == 270 ? std::string() : "rotation must be 0, 90, 180 or 270";
        };
        // A new object kind has to be added to the shownFor list of each limited property it uses.
        // The mask of frame is 1 + 2 + 4 + 32 = 39, which leaves out barcodes (8) and images (16).
        return std::vector<ObjectProperty> {
            member(NameKey, PropertyKind::Text, "名称", &O::name),
            kind,
            always(member("x", PropertyKind::Length, "左", &O::x)),
            always(member("y", PropertyKind::Length, "顶", &O::y)),
            always(ranged(member("width", PropertyKind::Length, "宽度", &O::width), 0, std::nullopt, "negative size")),
            always(ranged(member("height", PropertyKind::Length, "高度", &O::height), 0, std::nullopt, "negative size")),
            shownFor(member("text", PropertyKind::Expression, "内容", &O::text), { text, barcode }),
            shownFor(member("font", PropertyKind::Font, "字体", &O::font), { text, barcode }),
            shownFor(enumMember("hAlign", "水平对齐", &O::hAlign, HAligns), { text }),
            shownFor(enumMember("vAlign", "垂直对齐", &O::vAlign, VAligns), { text }),
            shownFor(member("wordWrap", PropertyKind::Bool, "自动换行", &O::wordWrap), { text }),
            shownFor(member("canGrow", PropertyKind::Bool, "可伸长", &O::canGrow), { text }),
            shownFor(member("canShrink", PropertyKind::Bool, "可收缩", &O::canShrink), { text }),
            rotation,
            shownFor(member("format", PropertyKind::Text, "显示格式", &O::format), { text }),
            shownFor(member("textColor", PropertyKind::Color, "文字颜色", &O::textColor), { text }),
            shownFor(member("fill", PropertyKind::Color, "填充色", &O::fill), { text, rect }),
            shownFor(member("frame", PropertyKind::Frame, "边框", &O::frame), { text, line, rect, gradient }),
            shownFor(enumMember("symbology", "条码类型", &O::symbology, Symbologies), { barcode }),
            shownFor(member("showText", PropertyKind::Bool, "显示文字", &O::showText), { barcode }),
            shownFor(member("image", PropertyKind::Text, "图片", &O::image), { image }),
            shownFor(member("imageField", PropertyKind::Expression, "图片字段", &O::imageField), { image }),
            shownFor(member("keepAspect", PropertyKind::Bool, "保持比例", &O::keepAspect), { image }),
            shownFor(member("startColor", PropertyKind::Color, "起始颜色", &O::startColor), { gradient }),
            shownFor(member("endColor", PropertyKind::Color, "结束颜色", &O::endColor), { gradient }),
            shownFor(enumMember("direction", "方向", &O::direction, GradientDirections), { gradient }),
            member("printWhen", PropertyKind::Expression, "打印条件", &O::printWhen),
            shownFor(member("styleWhen", PropertyKind::Expression, "条件样式", &O::styleWhen), { text }),
            shownFor(member("styleTextColor", PropertyKind::Color, "条件文字颜色", &O::styleTextColor), { text }),
            shownFor(member("styleBold", PropertyKind::Bool, "条件粗体", &O::styleBold), { text }),
            shownFor(member("styleFill", PropertyKind::Color, "条件填充色", &O::styleFill), { text }),
        };
    }();
    return list;
}

const std::vector<FontProperty>& fontProperties()
{
    using F = FontSpec;
    static const std::vector<FontProperty> list = [] {
        FontProperty size = withUnit(member("size", PropertyKind::Number, "字号", &F::sizePt), "pt");
        // The inclusive minimum lets 0 through checkValue, so the check below is needed to refuse
        // it; 500 passes both.
        size.minimum = 0;
        size.maximum = 500;
        size.rangeError = "font size out of range";
        size.check = [](const PropertyValue& value) -> std::string {
            const double pt = std::get<double>(value);
            return pt > 0 && pt <= 500 ? std::string() : "font size out of range";
        };
        return std::vector<FontProperty> {
            member("family", PropertyKind::Text, "字体名", &F::family),
            size,
            member("bold", PropertyKind::Bool, "粗体", &F::bold),
            member("italic", PropertyKind::Bool, "斜体", &F::italic),
            member("underline", PropertyKind::Bool, "下划线", &F::underline),
        };
    }();
    return list;
}

const std::vector<FrameProperty>& frameProperties()
{
    using F = Frame;
    static const std::vector<FrameProperty> list {
        member("left", PropertyKind::Bool, "左框线", &F::left),
        member("top", PropertyKind::Bool, "上框线", &F::top),
        member("right", PropertyKind::Bool, "右框线", &F::right),
        member("bottom", PropertyKind::Bool, "下框线", &F::bottom),
        member("width", PropertyKind::Length, "线宽", &F::widthMm),
        member("color", PropertyKind::Color, "线条颜色", &F::color),
    };
    return list;
}

// For a line, frame is the only one left of the properties limited by shownFor.
std::vector<const BandProperty*> bandProperties(BandKind kind) { return shownIn(bandProperties(), int(kind)); }
std::vector<const ObjectProperty*> objectProperties(ObjectKind kind) { return shownIn(allObjectProperties(), int(kind)); }

// Null for an unknown key. Otherwise the pointer refers to an entry of a static list and may be
// kept.
const PageProperty* findPageProperty(const std::string& key) { return findIn(pageProperties(), key); }
const BandProperty* findBandProperty(const std::string& key) { return findIn(bandProperties(), key); }
const ObjectProperty* findObjectProperty(const std::string& key) { return findIn(allObjectProperties(), key); }

// Tests the value's type, then finiteness and range, then an enum's name, and returns the first
// failure as a message; empty means it passed. An entry's own check is not called here, so callers
// run it separately, and after this one because it uses std::get.
std::string checkValue(const PropertyInfo& info, const PropertyValue& value, bool checkChoices)
{
    // The position of the type within the PropertyValue variant; if the order of its alternatives
    // changes, these numbers must follow.
    std::size_t expected = 0;
    switch (info.kind) {
    case PropertyKind::Length:
    case PropertyKind::Number: expected = 0; break;
    case PropertyKind::Integer: expected = 1; break;
    case PropertyKind::Bool: expected = 2; break;
    case PropertyKind::Text:
    case PropertyKind::Expression:
    case PropertyKind::Enum:
    case PropertyKind::Color: expected = 3; break;
    case PropertyKind::Font: expected = 4; break;
    case PropertyKind::Frame: expected = 5; break;
    case PropertyKind::Margins: expected = 6; break;
    }
    // Nothing is converted: an int 5 for a Length has index 1 where 0 is expected. Past this point
    // std::get for the kind cannot throw.
    if (value.index() != expected)
        return "a value of the wrong kind";
    std::optional<double> number;
    if (const double* d = std::get_if<double>(&value))
        number = *d;
    else if (const int* i = std::get_if<int>(&value))
        number = *i;
    if (number) {
        // Must come before the range test: comparisons with NaN are false, so NaN would pass any
        // bounds.
        if (!std::isfinite(*number))
            return "not a finite number";
        // The first operand asks whether a bound is set, not for its value, so a minimum of 0
        // counts.
        if ((info.minimum && *number < *info.minimum) || (info.maximum && *number > *info.maximum))
            return info.rangeError.empty() ? "value out of range" : info.rangeError;
    }
    // Without checkChoices an unlisted name passes, and a set made by enumMember then ignores it.
    if (info.kind == PropertyKind::Enum && checkChoices) {
        const std::string& name = std::get<std::string>(value);
        const bool known = std::any_of(info.choices.begin(), info.choices.end(),
            [&](const EnumChoice& c) { return c.name == name; });
        if (!known) {
            std::string names;
            for (const EnumChoice& c : info.choices)
                names += (names.empty() ? "" : ", ") + c.name;
            return "unknown value \"" + name + "\" (one of " + names + ")";
        }
    }
    return {};
}

// A rule across two properties, which checkValue cannot see with one value at a time. It holds
// only once both are set: a band turned into a group header before its condition is given fails
// here.
std::string checkBand(const Band& band)
{
    if (band.kind == BandKind::GroupHeader && band.condition.empty())
        return "a group header needs a condition";
    return {};
}

// Tests the stored sides, whether they came from a named paper or were set one by one.
std::string checkPage(const PageSettings& page)
{
    if (page.widthMm <= 0 || page.heightMm <= 0)
        return "paper size must be positive";
    return {};
}

} // namespace tarnvel::engine
