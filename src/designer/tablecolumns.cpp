#include "designer/tablecolumns.h"

#include "engine/model/objectkinds.h"

#include <algorithm>
#include <cmath>

namespace tarnvel::designer {

using engine::ElementId;

namespace {

constexpr double Eps = 1e-6;
// A cell overlapping a column by less than this is its neighbour, not part of it.
constexpr double TouchMm = 0.5;

double overlap(double x1, double w1, double x2, double w2)
{
    return std::min(x1 + w1, x2 + w2) - std::max(x1, x2);
}

// Adds a cell to the column it mostly overlaps, or starts a column of its own when it overlaps
// none and may set one out (a data cell, a heading). Returns false when the cell joins no
// column: it spans several, or is another row's cell beside the columns.
bool addCell(std::vector<TableColumn>& columns, const TableCell& c)
{
    int best = -1;
    double bestOverlap = 0;
    bool touchesAny = false;
    for (std::size_t i = 0; i < columns.size(); ++i) {
        const double o = overlap(c.x, c.width, columns[i].x, columns[i].width);
        if (o > TouchMm)
            touchesAny = true;
        if (o >= 0.6 * std::max(c.width, columns[i].width) && o > bestOverlap) {
            best = static_cast<int>(i);
            bestOverlap = o;
        }
    }
    if (best < 0 && (touchesAny || c.row == TableRow::Other))
        return false;
    // Reaching well into a second column, it spans both (a caption over two columns).
    for (std::size_t i = 0; best >= 0 && i < columns.size(); ++i)
        if (static_cast<int>(i) != best
            && overlap(c.x, c.width, columns[i].x, columns[i].width) > std::max(TouchMm, 0.2 * c.width))
            return false;
    if (best < 0) {
        columns.push_back({ c.x, c.width, {}, {}, {} });
        best = static_cast<int>(columns.size()) - 1;
    }
    TableColumn& column = columns[static_cast<std::size_t>(best)];
    if (c.row != TableRow::Other) {
        const double right = std::max(column.right(), c.x + c.width);
        column.x = std::min(column.x, c.x);
        column.width = right - column.x;
    }
    switch (c.row) {
    case TableRow::Heading: column.headings.push_back(c.id); break;
    case TableRow::Other: column.others.push_back(c.id); break;
    default: column.cells.push_back(c.id); break;
    }
    return true;
}

} // namespace

std::vector<ElementId> TableColumn::members() const
{
    std::vector<ElementId> out = headings;
    out.insert(out.end(), cells.begin(), cells.end());
    out.insert(out.end(), others.begin(), others.end());
    return out;
}

TableColumns::TableColumns(const std::vector<TableCell>& cells)
    : m_cells(cells)
{
    // The data band's cells set out the columns; the headings, then the other rows join them.
    // Within each, narrow before wide and left to right, so that a cell spanning two columns
    // finds both there.
    std::vector<TableCell> sorted = cells;
    std::stable_sort(sorted.begin(), sorted.end(), [](const TableCell& a, const TableCell& b) {
        if (a.row != b.row)
            return a.row < b.row;
        if (std::abs(a.width - b.width) > Eps)
            return a.width < b.width;
        return a.x < b.x;
    });
    for (const TableCell& c : sorted) {
        if (c.row == TableRow::Frame)
            m_spans.push_back(c);
        else if (c.width > Eps && !addCell(m_columns, c))
            m_spans.push_back(c);
    }
    std::sort(m_columns.begin(), m_columns.end(), [](const TableColumn& a, const TableColumn& b) { return a.x < b.x; });
}

const TableCell* TableColumns::cell(ElementId id) const
{
    const auto it = std::find_if(m_cells.begin(), m_cells.end(), [id](const TableCell& c) { return c.id == id; });
    return it == m_cells.end() ? nullptr : &*it;
}

int TableColumns::columnOf(ElementId id) const
{
    for (std::size_t i = 0; i < m_columns.size(); ++i) {
        const std::vector<ElementId> m = m_columns[i].members();
        if (std::find(m.begin(), m.end(), id) != m.end())
            return static_cast<int>(i);
    }
    return -1;
}

int TableColumns::columnAt(double x) const
{
    for (std::size_t i = 0; i < m_columns.size(); ++i)
        if (x >= m_columns[i].x - Eps && x <= m_columns[i].right() + Eps)
            return static_cast<int>(i);
    return -1;
}

int TableColumns::insertIndexAt(double x) const
{
    for (std::size_t i = 0; i < m_columns.size(); ++i)
        if (m_columns[i].x + m_columns[i].width / 2 > x)
            return static_cast<int>(i);
    return count();
}

void TableColumns::place(const TableColumn& column, double dx, std::vector<CellPlacement>& out) const
{
    if (std::abs(dx) < Eps)
        return;
    for (const ElementId id : column.members())
        if (const TableCell* c = cell(id))
            out.push_back({ id, c->x + dx, c->width });
}

bool TableColumns::coversTable(const TableCell& span) const
{
    return !m_columns.empty() && span.x <= m_columns.front().x + TouchMm
        && span.x + span.width >= m_columns.back().right() - TouchMm;
}

void TableColumns::spans(double edge, double dx, bool inserting, double dw, std::vector<CellPlacement>& out) const
{
    for (const TableCell& s : m_spans) {
        const double right = s.x + s.width;
        if (inserting && coversTable(s)) {
            if (std::abs(dw) > Eps)
                out.push_back({ s.id, s.x, std::max(MinWidth, s.width + dw) });
        } else if (s.x >= edge - TouchMm) {
            if (std::abs(dx) > Eps)
                out.push_back({ s.id, s.x + dx, s.width });
        } else if (right > edge + (inserting ? TouchMm : -TouchMm) && std::abs(dw) > Eps) {
            out.push_back({ s.id, s.x, std::max(MinWidth, s.width + dw) });
        }
    }
}

void TableColumns::shift(int from, double dx, std::vector<CellPlacement>& out) const
{
    for (int i = std::max(0, from); i < count(); ++i)
        place(m_columns[static_cast<std::size_t>(i)], dx, out);
}

double TableColumns::gapBefore(int index) const
{
    // The gap in front of the column at `index`, or the table's first gap at its ends.
    if (count() < 2)
        return 0;
    const int at = std::clamp(index, 1, count() - 1);
    const TableColumn& left = m_columns[static_cast<std::size_t>(at - 1)];
    const TableColumn& right = m_columns[static_cast<std::size_t>(at)];
    return std::max(0.0, right.x - left.right());
}

std::vector<CellPlacement> TableColumns::resize(int column, double width) const
{
    std::vector<CellPlacement> out;
    if (column < 0 || column >= count())
        return out;
    const TableColumn& c = m_columns[static_cast<std::size_t>(column)];
    width = std::max(MinWidth, width);
    const double delta = width - c.width;
    if (std::abs(delta) < Eps)
        return out;
    // Cells that reach the column's right edge follow it; narrower ones keep their width.
    for (const ElementId id : c.members()) {
        const TableCell* cellAt = cell(id);
        if (!cellAt || std::abs(cellAt->x + cellAt->width - c.right()) > TouchMm)
            continue;
        const double w = std::max(MinWidth, std::min(cellAt->width + delta, c.right() + delta - cellAt->x));
        out.push_back({ id, cellAt->x, w });
    }
    shift(column + 1, delta, out);
    spans(c.right(), delta, false, delta, out);
    return out;
}

std::vector<CellPlacement> TableColumns::move(int column, int delta) const
{
    std::vector<CellPlacement> out;
    const int other = column + delta;
    if (column < 0 || column >= count() || other < 0 || other >= count() || delta == 0)
        return out;
    const TableColumn& left = m_columns[static_cast<std::size_t>(std::min(column, other))];
    const TableColumn& right = m_columns[static_cast<std::size_t>(std::max(column, other))];
    const double gap = right.x - left.right();
    // The right one takes the left one's place; the left one follows after the same gap.
    place(right, left.x - right.x, out);
    place(left, right.width + gap, out);
    return out;
}

std::vector<CellPlacement> TableColumns::remove(int column) const
{
    std::vector<CellPlacement> out;
    if (column < 0 || column >= count())
        return out;
    const TableColumn& gone = m_columns[static_cast<std::size_t>(column)];
    // What the table loses: the column and the gap after it, or for the last column the gap
    // before it.
    double lost = gone.width;
    if (column + 1 < count()) {
        const TableColumn& next = m_columns[static_cast<std::size_t>(column + 1)];
        lost = next.x - gone.x;
        shift(column + 1, -lost, out);
    } else if (column > 0) {
        lost = gone.right() - m_columns[static_cast<std::size_t>(column - 1)].right();
    }
    for (const TableCell& s : m_spans) {
        if (s.x >= gone.right() - TouchMm)
            out.push_back({ s.id, s.x - lost, s.width });
        else if (s.x <= gone.x + TouchMm && s.x + s.width >= gone.right() - TouchMm)
            out.push_back({ s.id, s.x, std::max(MinWidth, s.width - lost) });
    }
    return out;
}

ColumnInsertion TableColumns::insert(int index, double width) const
{
    ColumnInsertion out;
    index = std::clamp(index, 0, count());
    const double gap = gapBefore(index);
    if (index < count()) {
        out.x = m_columns[static_cast<std::size_t>(index)].x;
        shift(index, width + gap, out.shifted);
    } else if (count() > 0) {
        out.x = m_columns.back().right() + gap;
    }
    if (count() > 0)
        spans(out.x, width + gap, true, width + gap, out.shifted);
    return out;
}

std::optional<TableBands> tableBandsOf(const engine::Report& report, ElementId band)
{
    using engine::BandKind;
    const auto& bands = report.bands;
    const auto at = std::find_if(bands.begin(), bands.end(), [band](const engine::Band& b) { return b.id == band; });
    if (at == bands.end())
        return std::nullopt;
    const int count = static_cast<int>(bands.size());
    const int index = static_cast<int>(at - bands.begin());
    const auto kindAt = [&](int i) { return bands[static_cast<std::size_t>(i)].kind; };
    // The data band: this one, the first after a column header and its group headers, or the
    // last before a run of group footers and footers.
    int data = -1;
    if (at->kind == BandKind::MasterData) {
        data = index;
    } else if (at->kind == BandKind::ColumnHeader || at->kind == BandKind::GroupHeader) {
        for (int i = index + 1; i < count && data < 0; ++i) {
            if (kindAt(i) == BandKind::MasterData)
                data = i;
            else if (kindAt(i) != BandKind::GroupHeader)
                break;
        }
    } else if (at->kind == BandKind::GroupFooter || at->kind == BandKind::Footer) {
        for (int i = index - 1; i >= 0 && data < 0; --i) {
            if (kindAt(i) == BandKind::MasterData)
                data = i;
            else if (kindAt(i) != BandKind::GroupFooter && kindAt(i) != BandKind::Footer)
                break;
        }
    }
    if (data < 0)
        return std::nullopt;
    TableBands out;
    out.data = bands[static_cast<std::size_t>(data)].id;
    int first = data;
    for (int i = data - 1; i >= 0; --i) {
        if (kindAt(i) == BandKind::ColumnHeader) {
            out.header = bands[static_cast<std::size_t>(i)].id;
            first = i;
            break;
        }
        if (kindAt(i) != BandKind::GroupHeader)
            break;
        first = i;
    }
    for (int i = first; i < data; ++i)
        if (kindAt(i) == BandKind::GroupHeader)
            out.rows.push_back(bands[static_cast<std::size_t>(i)].id);
    for (int i = data + 1; i < count && (kindAt(i) == BandKind::GroupFooter || kindAt(i) == BandKind::Footer); ++i)
        out.rows.push_back(bands[static_cast<std::size_t>(i)].id);
    // A column header or a group header belongs to the data band below it only.
    const bool member = at->id == out.data || at->id == out.header
        || std::find(out.rows.begin(), out.rows.end(), at->id) != out.rows.end();
    if (!member)
        return std::nullopt;
    const auto isData = [](const engine::Band& b) { return b.kind == BandKind::MasterData; };
    if (std::count_if(bands.begin(), bands.end(), isData) == 1)
        for (const engine::Band& b : bands)
            if (b.kind == BandKind::PageFooter)
                out.rows.push_back(b.id);
    return out;
}

std::vector<TableCell> tableCells(const engine::Report& report, const TableBands& bands)
{
    std::vector<TableCell> out;
    for (const engine::Band& band : report.bands) {
        TableRow row = TableRow::Other;
        if (band.id == bands.data)
            row = TableRow::Data;
        else if (bands.header != 0 && band.id == bands.header)
            row = TableRow::Heading;
        else if (std::find(bands.rows.begin(), bands.rows.end(), band.id) == bands.rows.end())
            continue;
        for (const engine::ReportObject& o : band.objects) {
            const bool frame = engine::objectKindInfo(o.kind).isFrame;
            // A line drawn right to left (negative width) is left where it is.
            if (frame && o.width < 0)
                continue;
            out.push_back({ o.id, o.x, o.width, frame ? TableRow::Frame : row });
        }
    }
    return out;
}

} // namespace tarnvel::designer
