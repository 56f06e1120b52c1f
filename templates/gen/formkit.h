#pragma once

#include "core/catalogue/catalogue.h"
#include "engine/model/model.h"

#include <string>
#include <string_view>
#include <vector>

// Building blocks shared by the default templates, so that every shipped form has one look:
// the same fonts, frames, row heights and the same way of writing a caption beside a value.
namespace tarnvel::templategen {

inline constexpr double RowHeight = 5;       // a detail row
inline constexpr double LineHeight = 4.2;    // a line of captions and values
inline constexpr double HeadingHeight = 6;   // the column headings
inline constexpr double TitleHeight = 8;     // the document name
inline constexpr double BodyFont = 9;
inline constexpr double SmallFont = 8;
inline constexpr double TitleFont = 16;

inline constexpr const char* AmountFormat = "#,##0.00";
inline constexpr const char* QuantityFormat = "0.##";
inline constexpr const char* DateFormat = "yyyy-mm-dd";
inline constexpr const char* DateTimeFormat = "yyyy-mm-dd hh:nn";

// `A."单据号"`: a field reference in expression notation.
std::string ref(std::string_view dataset, std::string_view field);
// `[A."单据号"]`: the same reference as a text part.
std::string part(std::string_view dataset, std::string_view field);

// The display format that suits a field of this kind: amounts, whole numbers, dates.
std::string formatFor(FieldKind kind);
// Quantities read better without decimals; prices and amounts keep two.
bool isQuantity(std::string_view field);
std::string numberFormat(std::string_view field);

engine::ReportObject text(std::string name, double x, double y, double width, double height, std::string content,
    double fontSize = BodyFont, bool bold = false);
// A framed table cell: no wrapping (a long value is cut at the frame), vertically centred.
engine::ReportObject cell(std::string name, double x, double y, double width, double height, std::string content,
    engine::HAlign align, bool bold = false);
// Wraps the text at the object's width and keeps the lines that fit its height: a long name is
// cut at the frame instead of running into the next cell.
engine::ReportObject clipped(engine::ReportObject object);
engine::ReportObject hline(std::string name, double x, double y, double width, double penMm = 0.3);

engine::Band band(std::string name, engine::BandKind kind, double height, std::string dataset = {});

// The fields of one table of a document type, to ask what a template may use.
class Fields {
public:
    explicit Fields(const std::vector<print::FieldSpec>& fields) : m_fields(&fields) { }
    const print::FieldSpec* find(std::string_view name) const;
    bool has(std::string_view name) const { return find(name) != nullptr; }

private:
    const std::vector<print::FieldSpec>* m_fields;
};

// "caption：value" items flowed left to right into a grid of equal cells; an item spans one or
// more cells and starts a new line when it does not fit. Items whose field the table lacks are
// left out, so one list serves every type.
struct LabelledItem {
    LabelledItem(std::string field, std::string caption = {}, int span = 1, std::string content = {})
        : field(std::move(field))
        , caption(std::move(caption))
        , span(span)
        , content(std::move(content))
    {
    }
    std::string field;   // header field; empty with `content` set
    std::string caption; // empty: the field name
    int span = 1;
    std::string content; // a fixed text part instead of the field
};

class LabelGrid {
public:
    LabelGrid(const Fields& fields, std::string dataset, int columns, double width, double lineHeight = RowHeight,
        double fontSize = BodyFont);
    void add(const LabelledItem& item);
    void addAll(const std::vector<LabelledItem>& items);
    // Ends the current line, so that the next item starts on a line of its own.
    void breakLine();
    // Places the items into `band` from `top`; returns the height used.
    double placeInto(engine::Band& band, double top, const std::string& namePrefix) const;
    bool empty() const { return m_placed.empty(); }

private:
    struct Placed {
        int line;
        int column;
        int span;
        std::string text;
        std::string format;
    };
    const Fields& m_fields;
    std::string m_dataset;
    int m_columns;
    double m_width;
    double m_lineHeight;
    double m_fontSize;
    int m_line = 0;
    int m_column = 0;
    std::vector<Placed> m_placed;
};

// A column of a detail table: heading, width, the field it shows (or another expression).
struct Column {
    std::string heading;
    double width = 0;
    std::string content; // a text with [expression] parts
    std::string format;
    engine::HAlign align = engine::HAlign::Left;
    std::string sum; // the expression summed in totals rows (`B."数量"`); empty: not summed
};

// The columns laid side by side from the left margin.
double columnsWidth(const std::vector<Column>& columns);
// The heading cells and the data cells of `columns`.
void addHeadings(engine::Band& band, const std::vector<Column>& columns, double y, double height);
void addDataRow(engine::Band& band, const std::vector<Column>& columns, double height);
// A totals row: `caption` in the cells before the first summed column, the sums of the data
// band's dataset under theirs. Summed in a page footer they are the page's totals, elsewhere
// the whole document's.
void addTotalsRow(engine::Band& band, const std::vector<Column>& columns, double y, double height,
    const std::string& caption, const std::string& namePrefix);

} // namespace tarnvel::templategen
