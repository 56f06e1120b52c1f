#pragma once

#include "engine/model/model.h"

#include <optional>
#include <vector>

namespace tarnvel::designer {

// Which row of a table an object stands in. The data band's cells set out the columns, the
// column header's headings join them or make columns of their own, the other rows' cells (group
// headers and footers, the totals, the page footer) only join; frames (lines, rectangles) never
// join a column but stretch and shift with the table like any object spanning several columns.
enum class TableRow { Data, Heading, Other, Frame };

// One object of a table as the column logic sees it: its horizontal extent in band millimetres
// (all bands of a page share their left edge).
struct TableCell {
    engine::ElementId id = 0;
    double x = 0;
    double width = 0;
    TableRow row = TableRow::Data;
};

// A column: the headings and cells standing above each other, and the span they cover together.
struct TableColumn {
    double x = 0;
    double width = 0;
    std::vector<engine::ElementId> headings;
    std::vector<engine::ElementId> cells;
    std::vector<engine::ElementId> others; // cells of the other rows (totals, group rows)
    double right() const { return x + width; }
    std::vector<engine::ElementId> members() const;
};

// A cell's new horizontal place after a column edit.
struct CellPlacement {
    engine::ElementId id = 0;
    double x = 0;
    double width = 0;
    bool operator==(const CellPlacement&) const = default;
};

// Where a new column goes and which cells move aside for it.
struct ColumnInsertion {
    double x = 0;
    std::vector<CellPlacement> shifted;
};

// The columns of a table (a data band and the column header above it), found from where its
// objects stand, and the edits that treat a column as one thing: numbers in, placements out,
// no document. A cell joins the column it mostly overlaps; a cell that spans several columns
// (a title over two, the totals caption, a frame) belongs to none and follows the columns it
// covers: it grows and shrinks with a column inserted, deleted or resized inside it and shifts
// with the columns left of it. Columns are ordered left to right.
class TableColumns {
public:
    static constexpr double MinWidth = 2;

    TableColumns() = default;
    explicit TableColumns(const std::vector<TableCell>& cells);

    const std::vector<TableColumn>& columns() const { return m_columns; }
    int count() const { return static_cast<int>(m_columns.size()); }
    // The column holding an object; -1 when it belongs to none.
    int columnOf(engine::ElementId id) const;
    // The column whose span holds x; -1 between or beside the columns.
    int columnAt(double x) const;
    // Where a column dropped at x goes: before the first column whose centre lies right of x.
    int insertIndexAt(double x) const;

    // The column made `width` wide (at least MinWidth); the columns right of it shift by the
    // difference. Only cells that move or change are listed.
    std::vector<CellPlacement> resize(int column, double width) const;
    // The column swapped with its neighbour (`delta` -1 left, +1 right); the gap between them
    // stays. Empty when there is no neighbour.
    std::vector<CellPlacement> move(int column, int delta) const;
    // The placements that close the gap a removed column leaves (its own cells are not listed);
    // objects spanning the removed column shrink by what it took.
    std::vector<CellPlacement> remove(int column) const;
    // Room for a new column of `width` at `index` (0..count): the columns from there on shift
    // right by its width and the table's usual gap; objects spanning the place grow.
    ColumnInsertion insert(int index, double width) const;

private:
    const TableCell* cell(engine::ElementId id) const;
    // Objects that span columns or stand beside them, as an edit at `edge` moves them: those
    // from `edge` on shift by `dx`, those reaching over it change width by `dw`. With
    // `inserting` (room made at `edge`) an object over the whole table grows wherever the room
    // is, and one ending at `edge` stays; resizing the column that ends at `edge` also widens
    // the objects ending there.
    void spans(double edge, double dx, bool inserting, double dw, std::vector<CellPlacement>& out) const;
    bool coversTable(const TableCell& span) const;
    void shift(int from, double dx, std::vector<CellPlacement>& out) const;
    void place(const TableColumn& column, double dx, std::vector<CellPlacement>& out) const;
    double gapBefore(int index) const;

    std::vector<TableCell> m_cells;
    std::vector<TableColumn> m_columns;
    std::vector<TableCell> m_spans;
};

// The bands of a table: a data band, the column header above it and the rows that stand in its
// columns: group headers between them, group footers and the footer after the data band, and
// the page footer when the report has one data band only (it holds that table's page totals).
// A page header is not part of it: it holds the document's own fields.
struct TableBands {
    engine::ElementId header = 0; // 0 when the data band has no header above it
    engine::ElementId data = 0;
    std::vector<engine::ElementId> rows; // the other rows, top to bottom
};

// The table a band belongs to, given any of its bands but the page footer; nothing for other
// bands.
std::optional<TableBands> tableBandsOf(const engine::Report& report, engine::ElementId band);
// The objects of a table's bands: texts, barcodes and pictures as cells of their rows, lines,
// rectangles and gradients as frames.
std::vector<TableCell> tableCells(const engine::Report& report, const TableBands& bands);

} // namespace tarnvel::designer
