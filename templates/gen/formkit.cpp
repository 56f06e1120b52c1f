/*
 * Builds the pieces the forms are made of: field expressions, number formats, report objects and
 * bands. LabelGrid collects captioned fields in order, flows them over lines of equal cells, and
 * turns them into objects only in placeInto(), so add() calls after that do not show. The table
 * helpers walk one column list for headings, data and totals, adding up the same widths, which
 * keeps the cells of the rows under each other.
 */
#include "templates/gen/formkit.h"

#include <algorithm>
#include <cassert>

namespace tarnvel::templategen {

using engine::Band;
using engine::BandKind;
using engine::HAlign;
using engine::ObjectKind;
using engine::ReportObject;
using engine::VAlign;

// The bare form, for use inside a larger expression: ref("B", "金额") gives B."金额", which totals
// wrap in SUM().
std::string ref(std::string_view dataset, std::string_view field)
{
    return std::string(dataset) + ".\"" + std::string(field) + "\"";
}

// The bracketed form, for use in a text: part("B", "金额") gives [B."金额"].
std::string part(std::string_view dataset, std::string_view field)
{
    return "[" + ref(dataset, field) + "]";
}

// The prefix test also takes in the size columns, such as "数量7"; "总数量" is named apart because it
// does not start with the prefix.
bool isQuantity(std::string_view field)
{
    return field.starts_with("数量") || field == "总数量" || field == "小计";
}

std::string numberFormat(std::string_view field)
{
    return isQuantity(field) ? QuantityFormat : AmountFormat;
}

std::string formatFor(FieldKind kind)
{
    switch (kind) {
    // The kind alone cannot tell a quantity from an amount, so LabelGrid::add() asks
    // numberFormat() for number fields instead.
    case FieldKind::Number:
        return AmountFormat;
    case FieldKind::DateTime:
        return DateTimeFormat;
    case FieldKind::Date:
        return DateFormat;
    default:
        return {};
    }
}

ReportObject text(std::string name, double x, double y, double width, double height, std::string content,
    double fontSize, bool bold)
{
    ReportObject o;
    o.name = std::move(name);
    o.kind = ObjectKind::Text;
    o.x = x;
    o.y = y;
    o.width = width;
    o.height = height;
    o.text = std::move(content);
    o.font.sizePt = fontSize;
    o.font.bold = bold;
    o.vAlign = VAlign::Middle;
    return o;
}

ReportObject cell(std::string name, double x, double y, double width, double height, std::string content,
    HAlign align, bool bold)
{
    ReportObject o = text(std::move(name), x, y, width, height, std::move(content), BodyFont, bold);
    o.hAlign = align;
    o.wordWrap = false;
    o.frame.left = o.frame.top = o.frame.right = o.frame.bottom = true;
    return o;
}

// Changes only wrapping and vertical alignment; a cell() passed through here keeps its frame and
// font.
ReportObject clipped(ReportObject object)
{
    object.wordWrap = true;
    object.vAlign = VAlign::Top;
    return object;
}

ReportObject hline(std::string name, double x, double y, double width, double penMm)
{
    ReportObject o;
    o.name = std::move(name);
    o.kind = ObjectKind::Line;
    o.x = x;
    o.y = y;
    o.width = width;
    o.height = 0;
    o.frame.widthMm = penMm;
    return o;
}

Band band(std::string name, BandKind kind, double height, std::string dataset)
{
    Band b;
    b.name = std::move(name);
    b.kind = kind;
    b.height = height;
    b.dataset = std::move(dataset);
    return b;
}

const print::FieldSpec* Fields::find(std::string_view name) const
{
    // The first field of that name wins. The pointer leads into the type's own list, so it is good
    // only while that list lives unchanged.
    const auto it = std::find_if(m_fields->begin(), m_fields->end(),
        [&](const print::FieldSpec& f) { return f.name == name; });
    return it == m_fields->end() ? nullptr : &*it;
}

LabelGrid::LabelGrid(const Fields& fields, std::string dataset, int columns, double width, double lineHeight,
    double fontSize)
    : m_fields(fields)
    , m_dataset(std::move(dataset))
    , m_columns(columns)
    , m_width(width)
    , m_lineHeight(lineHeight)
    , m_fontSize(fontSize)
{
    // add() clamps spans to 1..columns and placeInto() divides the width by the count, so zero
    // columns would break both.
    assert(columns > 0);
}

void LabelGrid::add(const LabelledItem& item)
{
    std::string content = item.content;
    std::string format;
    if (!item.field.empty()) {
        const print::FieldSpec* field = m_fields.find(item.field);
        // A field the type lacks takes no cell, so the items after it move up and one item list
        // can serve many types.
        if (!field)
            return;
        content = part(m_dataset, item.field);
        format = field->kind == FieldKind::Number ? numberFormat(item.field) : formatFor(field->kind);
    }
    const int span = std::clamp(item.span, 1, m_columns);
    // An item is not split over two lines: with 3 columns, a span of 2 at column 2 would reach 4,
    // so it starts the next line at column 0.
    if (m_column + span > m_columns)
        breakLine();
    // The caption falls back to the field name; with neither, the content stands alone without a
    // colon.
    const std::string caption = item.caption.empty() ? item.field : item.caption;
    m_placed.push_back({ m_line, m_column, span, caption.empty() ? content : caption + "：" + content, format });
    m_column += span;
}

void LabelGrid::addAll(const std::vector<LabelledItem>& items)
{
    for (const LabelledItem& item : items)
        add(item);
}

void LabelGrid::breakLine()
{
    // Nothing is placed on this line yet, so repeated breaks leave no blank lines. A full line has
    // m_column equal to m_columns, not 0, and still breaks.
    if (m_column == 0)
        return;
    ++m_line;
    m_column = 0;
}

double LabelGrid::placeInto(Band& band, double top, const std::string& namePrefix) const
{
    if (m_placed.empty())
        return 0;
    const double cellWidth = m_width / m_columns;
    int n = 0;
    for (const Placed& p : m_placed) {
        ReportObject o = clipped(text(namePrefix + std::to_string(++n), p.column * cellWidth,
            top + p.line * m_lineHeight, p.span * cellWidth, m_lineHeight, p.text, m_fontSize));
        o.format = p.format;
        band.objects.push_back(std::move(o));
    }
    // Items are placed in line order, so the last one is on the lowest line and a trailing
    // breakLine() adds no height. Last line index 2 at 6 mm gives 18 mm.
    return (m_placed.back().line + 1) * m_lineHeight;
}

double columnsWidth(const std::vector<Column>& columns)
{
    double w = 0;
    for (const Column& c : columns)
        w += c.width;
    return w;
}

void addHeadings(Band& band, const std::vector<Column>& columns, double y, double height)
{
    double x = 0;
    for (const Column& c : columns) {
        band.objects.push_back(cell("列头" + c.heading, x, y, c.width, height, c.heading, HAlign::Center, true));
        x += c.width;
    }
}

void addDataRow(Band& band, const std::vector<Column>& columns, double height)
{
    double x = 0;
    for (const Column& c : columns) {
        ReportObject o = cell("明细" + c.heading, x, 0, c.width, height, c.content, c.align);
        // Left-aligned columns, the text fields, may wrap and start at the top; numbers and
        // centred columns stay on one line in the middle.
        if (c.align == HAlign::Left)
            o = clipped(o);
        o.format = c.format;
        band.objects.push_back(std::move(o));
        x += c.width;
    }
}

void addTotalsRow(Band& band, const std::vector<Column>& columns, double y, double height, const std::string& caption,
    const std::string& namePrefix)
{
    // The caption cell spans the columns before the first one with a sum. Where 数量 is first and 序号
    // 8, 货号 24, 商品名称 48, 颜色 16, 尺码 12 and 单位 10 precede it, that is 118 mm. With no sums at all
    // the caption takes the whole row and the second loop does nothing; with a sum in the first
    // column there is no caption.
    const auto firstSum = std::find_if(columns.begin(), columns.end(), [](const Column& c) { return !c.sum.empty(); });
    double x = 0;
    double captionWidth = 0;
    for (auto it = columns.begin(); it != firstSum; ++it)
        captionWidth += it->width;
    if (captionWidth > 0)
        band.objects.push_back(cell(namePrefix + "标题", 0, y, captionWidth, height, caption, HAlign::Center, true));
    x = captionWidth;
    for (auto it = firstSum; it != columns.end(); ++it) {
        // Columns without a sum after the first one still get an empty cell, so the row's frame
        // has no gaps.
        const std::string content = it->sum.empty() ? std::string() : "[SUM(" + it->sum + ")]";
        ReportObject o = cell(namePrefix + it->heading, x, y, it->width, height, content, it->align, !it->sum.empty());
        o.format = it->format;
        band.objects.push_back(std::move(o));
        x += it->width;
    }
}

} // namespace tarnvel::templategen
