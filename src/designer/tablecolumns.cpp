#include "designer/tablecolumns.h"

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

// Adds a cell to the column it mostly overlaps, starts a column of its own when it overlaps
// none, and leaves it out when it spans several.
void addCell(std::vector<TableColumn>& columns, const TableCell& c)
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
    if (best < 0 && touchesAny)
        return;
    if (best < 0) {
        columns.push_back({ c.x, c.width, {}, {} });
        best = static_cast<int>(columns.size()) - 1;
    }
    TableColumn& column = columns[static_cast<std::size_t>(best)];
    const double right = std::max(column.right(), c.x + c.width);
    column.x = std::min(column.x, c.x);
    column.width = right - column.x;
    (c.heading ? column.headings : column.cells).push_back(c.id);
}

} // namespace

std::vector<ElementId> TableColumn::members() const
{
    std::vector<ElementId> out = headings;
    out.insert(out.end(), cells.begin(), cells.end());
    return out;
}

TableColumns::TableColumns(const std::vector<TableCell>& cells)
    : m_cells(cells)
{
    // The data band's cells set out the columns; the headings then join them. Within each,
    // left to right, narrow before wide, so that a cell spanning two columns finds both there.
    std::vector<TableCell> sorted = cells;
    std::stable_sort(sorted.begin(), sorted.end(), [](const TableCell& a, const TableCell& b) {
        if (a.heading != b.heading)
            return !a.heading;
        if (std::abs(a.width - b.width) > Eps)
            return a.width < b.width;
        return a.x < b.x;
    });
    for (const TableCell& c : sorted)
        if (c.width > Eps)
            addCell(m_columns, c);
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
    if (column < 0 || column + 1 >= count())
        return out;
    const TableColumn& gone = m_columns[static_cast<std::size_t>(column)];
    const TableColumn& next = m_columns[static_cast<std::size_t>(column + 1)];
    shift(column + 1, gone.x - next.x, out);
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
    return out;
}

std::optional<TableBands> tableBandsOf(const engine::Report& report, ElementId band)
{
    const auto& bands = report.bands;
    const auto at = std::find_if(bands.begin(), bands.end(), [band](const engine::Band& b) { return b.id == band; });
    if (at == bands.end())
        return std::nullopt;
    const int index = static_cast<int>(at - bands.begin());
    const auto kindAt = [&](int i) { return bands[static_cast<std::size_t>(i)].kind; };
    int data = -1;
    if (at->kind == engine::BandKind::MasterData) {
        data = index;
    } else if (at->kind == engine::BandKind::ColumnHeader) {
        for (int i = index + 1; i < static_cast<int>(bands.size()); ++i) {
            if (kindAt(i) == engine::BandKind::MasterData) {
                data = i;
                break;
            }
            if (kindAt(i) != engine::BandKind::GroupHeader)
                break;
        }
    }
    if (data < 0)
        return std::nullopt;
    TableBands out;
    out.data = bands[static_cast<std::size_t>(data)].id;
    for (int i = data - 1; i >= 0; --i) {
        if (kindAt(i) == engine::BandKind::ColumnHeader) {
            out.header = bands[static_cast<std::size_t>(i)].id;
            break;
        }
        if (kindAt(i) != engine::BandKind::GroupHeader)
            break;
    }
    // A column header belongs to the data band below it only.
    if (at->kind != engine::BandKind::MasterData && at->id != out.header)
        return std::nullopt;
    return out;
}

std::vector<TableCell> tableCells(const engine::Report& report, const TableBands& bands)
{
    std::vector<TableCell> out;
    for (const engine::Band& band : report.bands) {
        if (band.id != bands.data && (bands.header == 0 || band.id != bands.header))
            continue;
        for (const engine::ReportObject& o : band.objects)
            if (o.kind != engine::ObjectKind::Line && o.kind != engine::ObjectKind::Rect
                && o.kind != engine::ObjectKind::Gradient)
                out.push_back({ o.id, o.x, o.width, band.id == bands.header });
    }
    return out;
}

} // namespace tarnvel::designer
