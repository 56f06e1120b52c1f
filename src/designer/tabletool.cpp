/*
 * Turns mouse gestures, menu commands and field drops on the canvas into edits of whole table
 * columns. Columns are not stored: each edit finds them anew from where the document's objects
 * stand, or, for a drag, uses those found at the press, then has TableColumns work out placements
 * and writes them back through commit. A drag runs from press, which fills m_resizing, to release,
 * which applies the width; cancel ends it without an edit. insertColumn and dropField both prepare
 * a heading and a cell and leave the rest to insertAt. The selected column is likewise derived
 * from the view's selection, so edits end by setting that selection.
 */
#include "designer/tabletool.h"

#include "designer/designerview.h"
#include "designer/objectnames.h"
#include "engine/model/templatedocument.h"

#include <QMouseEvent>

#include <algorithm>
#include <cmath>

namespace tarnvel::designer {

using engine::ElementId;
using engine::ReportObject;

namespace {

// Measured on screen, so the grip feels the same at any zoom: at 2 pixels per mm it reaches 2 mm,
// at 8 pixels per mm half a millimetre.
constexpr double EdgePx = 4; // how near a column's edge a press takes hold of it

} // namespace

TableTool::TableTool(DesignerView& view)
    : QObject(&view)
    , m_view(view)
{
}

void TableTool::setEnabled(bool enabled)
{
    if (enabled == m_enabled)
        return;
    m_enabled = enabled;
    // Ends a drag in progress. release looks at m_resizing and not at m_enabled, so a drag left
    // standing would still resize the column after the tool was switched off.
    cancel();
    emit enabledChanged(enabled);
}

// The first selected element that stands in a table band decides the table; elements before it
// that belong to no table are passed over.
std::optional<TableTool::Current> TableTool::current() const
{
    const engine::TemplateDocument& document = *m_view.m_document;
    for (const ElementId id : m_view.m_selection) {
        const ElementId band = document.isBand(id) ? id : document.bandOf(id);
        const std::optional<TableBands> bands = tableBandsOf(document.report(), band);
        if (!bands)
            continue;
        Current out { *bands, TableColumns(tableCells(document.report(), *bands)), -1 };
        if (document.isBand(id))
            return out;
        // A column is selected when everything selected stands in that one column.
        const int column = out.columns.columnOf(id);
        // The test runs over the whole selection, including elements of other bands, for which
        // columnOf gives -1. A heading and cell of column 2 give 2; adding a cell of column 3
        // gives -1. If the first element is in no column, the result is -1 either way.
        const bool whole = std::all_of(m_view.m_selection.begin(), m_view.m_selection.end(),
            [&](ElementId other) { return out.columns.columnOf(other) == column; });
        out.column = whole ? column : -1;
        return out;
    }
    return std::nullopt;
}

// The band is found from the y position alone, so a point beside the columns still hits the table.
// Callers subtract bandX from a page x to get the band millimetres that the columns use.
std::optional<TableTool::Hit> TableTool::tableAt(const QPointF& p) const
{
    const ElementId band = m_view.bandIdAt(p.y());
    const engine::Report& report = m_view.m_document->report();
    const std::optional<TableBands> bands = tableBandsOf(report, band);
    const std::optional<Rect> area = m_view.bandPageRect(band);
    if (!bands || !area)
        return std::nullopt;
    return Hit { *bands, TableColumns(tableCells(report, *bands)), area->x };
}

// When the right edges of two narrow columns are both within reach, the one further left wins.
int TableTool::edgeAt(const TableColumns& columns, double x) const
{
    const double reach = EdgePx / m_view.pixelsPerMm();
    for (int i = 0; i < columns.count(); ++i)
        if (std::abs(columns.columns()[static_cast<std::size_t>(i)].right() - x) <= reach)
            return i;
    return -1;
}

void TableTool::selectColumn(const TableBands& bands, int index)
{
    // Read anew from the document, because columns found before a commit still hold the old
    // positions. An index out of range leaves the selection as it is.
    const TableColumns columns(tableCells(m_view.m_document->report(), bands));
    if (index < 0 || index >= columns.count())
        return;
    m_view.setSelection(columns.columns()[static_cast<std::size_t>(index)].members());
}

void TableTool::commit(const std::vector<CellPlacement>& placements)
{
    std::vector<std::pair<ElementId, engine::RectMm>> geometry;
    // Placements are horizontal only, so y and height are taken from the object as it stands; ids
    // the document does not know are skipped.
    for (const CellPlacement& p : placements)
        if (const ReportObject* o = m_view.m_document->object(p.id))
            geometry.push_back({ p.id, { p.x, o->y, p.width, o->height } });
    if (!geometry.empty())
        (void)m_view.m_document->setGeometry(geometry);
}

bool TableTool::resizeColumn(double widthMm)
{
    const std::optional<Current> c = current();
    if (!c || c->column < 0)
        return false;
    commit(c->columns.resize(c->column, widthMm));
    // A resize keeps the order of the columns, so the same index still names the resized column.
    selectColumn(c->bands, c->column);
    return true;
}

bool TableTool::moveColumn(int delta)
{
    const std::optional<Current> c = current();
    if (!c || c->column < 0)
        return false;
    const std::vector<CellPlacement> placements = c->columns.move(c->column, delta);
    if (placements.empty())
        return false;
    // Kept as ids, since the index would name the neighbour after the swap: column 1 moved right
    // becomes column 2.
    const std::vector<ElementId> moved = c->columns.columns()[static_cast<std::size_t>(c->column)].members();
    commit(placements);
    m_view.setSelection(moved);
    return true;
}

bool TableTool::deleteColumn()
{
    const std::optional<Current> c = current();
    if (!c || c->column < 0)
        return false;
    engine::TemplateDocument& document = *m_view.m_document;
    // Closing the gap and removing the cells form one undo step. Both work from the columns found
    // before the macro, so the shift does not disturb which cells are removed.
    document.beginMacro(QStringLiteral("删除列"));
    commit(c->columns.remove(c->column));
    (void)document.removeElements(c->columns.columns()[static_cast<std::size_t>(c->column)].members());
    document.endMacro();
    m_view.setSelection({});
    return true;
}

bool TableTool::insertAt(const TableBands& bands, const TableColumns& columns, int index, ReportObject heading,
    ReportObject cell, const QString& text)
{
    engine::TemplateDocument& document = *m_view.m_document;
    const ColumnInsertion room = columns.insert(index, cell.width);
    // The new column looks like its neighbour: same rows, font and frame.
    const int like = std::min(index, columns.count() - 1);
    // The other rows (totals, group rows) get an empty cell where the neighbour has one, so
    // that their frames stay whole.
    std::vector<std::pair<ElementId, ReportObject>> rowCells;
    // An insertion before column 1 copies the column it pushes aside; one at the end of three
    // columns (index 3) copies column 2. A table without columns gives -1, and heading and cell
    // keep what the caller set.
    if (like >= 0) {
        const TableColumn& neighbour = columns.columns()[static_cast<std::size_t>(like)];
        // Takes the look from the first object of the list and leaves x and width alone. The ids
        // must come from the document's present state, as the object is used without a null check.
        const auto copyStyle = [&](const std::vector<ElementId>& ids, ReportObject& o) {
            if (ids.empty())
                return;
            const ReportObject* from = document.object(ids.front());
            o.y = from->y;
            o.height = from->height;
            o.font = from->font;
            o.frame = from->frame;
            o.fill = from->fill;
            o.textColor = from->textColor;
        };
        copyStyle(neighbour.headings, heading);
        copyStyle(neighbour.cells, cell);
        for (const ElementId id : neighbour.others) {
            ReportObject o;
            o.wordWrap = false;
            o.vAlign = engine::VAlign::Middle;
            copyStyle({ id }, o);
            o.x = room.x;
            o.width = cell.width;
            rowCells.push_back({ document.bandOf(id), std::move(o) });
        }
    }
    cell.x = room.x;
    heading.x = room.x;
    heading.width = cell.width;
    // Settled before the heading and row cells, whose names are built from it.
    cell.name = uniqueObjectName(document.report(), cell.name.empty() ? defaultObjectName(cell) : cell.name);

    document.beginMacro(text);
    commit(room.shifted);
    std::vector<ElementId> added;
    // A table without a column header gets no heading, and added then holds the cell alone.
    if (bands.header) {
        heading.name = uniqueObjectName(document.report(), heading.name.empty() ? cell.name + "标题" : heading.name);
        added.push_back(document.addObject(bands.header, std::move(heading)));
    }
    // Copied now because the cell is moved away on the next line, while the row cells still need
    // its name.
    const std::string cellName = cell.name;
    added.push_back(document.addObject(bands.data, std::move(cell)));
    for (auto& [band, o] : rowCells) {
        const engine::Band* row = document.band(band);
        // Asked for inside the loop, after the previous cell was added, so that two cells in the
        // same band get different names.
        o.name = uniqueObjectName(document.report(), cellName + (row ? row->name : std::string()));
        (void)document.addObject(band, std::move(o));
    }
    document.endMacro();
    m_view.setSelection(added);
    // An id of 0 for the heading or cell makes the result false. Row cells are not in added, so
    // they are neither selected nor counted here.
    return std::find(added.begin(), added.end(), ElementId { 0 }) == added.end();
}

bool TableTool::insertColumn()
{
    const std::optional<Current> c = current();
    if (!c)
        return false;
    // The new column takes the selected one's index and so lands left of it, as wide; without a
    // selected column it is appended, 20 mm wide.
    const int index = c->column >= 0 ? c->column : c->columns.count();
    const double width = c->column >= 0 ? c->columns.columns()[static_cast<std::size_t>(c->column)].width : 20;
    ReportObject heading;
    heading.text = "标题";
    heading.width = width;
    heading.height = 6;
    heading.hAlign = engine::HAlign::Center;
    heading.vAlign = engine::VAlign::Middle;
    heading.wordWrap = false;
    heading.font.bold = true;
    ReportObject cell;
    cell.width = width;
    cell.height = 6;
    cell.vAlign = engine::VAlign::Middle;
    cell.wordWrap = false;
    cell.name = "新列";
    return insertAt(c->bands, c->columns, index, std::move(heading), std::move(cell), QStringLiteral("插入列"));
}

bool TableTool::dropField(const FieldDrag& field, const QPointF& p, const FieldMetrics& metrics)
{
    const std::optional<Hit> hit = tableAt(p);
    if (!hit)
        return false;
    const double x = p.x() - hit->bandX;
    const int index = hit->columns.insertIndexAt(x);
    // The width given here decides how much room insertAt makes; it also sets the final x of both
    // objects.
    ReportObject cell = fieldObject(field, 0, 0, 0, metrics);
    ReportObject heading = captionObject(field, cell, 0);
    return insertAt(hit->bands, hit->columns, index, std::move(heading), std::move(cell), QStringLiteral("插入列"));
}

bool TableTool::press(QMouseEvent* event)
{
    if (!m_enabled || event->button() != Qt::LeftButton)
        return false;
    const QPointF p = m_view.mapToScene(event->position().toPoint());
    std::optional<Hit> hit = tableAt(p);
    if (!hit)
        return false;
    // Edges are tested before objects, so a press just inside a cell's right edge starts a resize.
    // The snapshot kept here stays the basis of the whole drag.
    if (const int edge = edgeAt(hit->columns, p.x() - hit->bandX); edge >= 0) {
        m_resizeColumn = edge;
        m_startX = p.x();
        m_resizing = std::move(hit);
        selectColumn(m_resizing->bands, edge);
        return true;
    }
    // Frames and cells spanning several columns have no column, so the press is declined and left
    // to the caller.
    const ObjectItem* item = m_view.objectAt(p);
    const int column = item ? hit->columns.columnOf(item->id()) : -1;
    if (column < 0)
        return false;
    selectColumn(hit->bands, column);
    return true;
}

bool TableTool::move(QMouseEvent* event)
{
    if (!m_enabled)
        return false;
    // The drag claims the move, but the document changes only on release.
    if (m_resizing)
        return true;
    // Hovering over a column's edge, the cursor says that it can be dragged; elsewhere the
    // canvas shows its own cursors.
    if (event->buttons() != Qt::NoButton)
        return false;
    const QPointF p = m_view.mapToScene(event->position().toPoint());
    const std::optional<Hit> hit = tableAt(p);
    if (!hit || edgeAt(hit->columns, p.x() - hit->bandX) < 0)
        return false;
    m_view.viewport()->setCursor(Qt::SizeHorCursor);
    return true;
}

bool TableTool::release(QMouseEvent* event)
{
    if (!m_resizing)
        return false;
    const QPointF p = m_view.mapToScene(event->position().toPoint());
    const TableColumn& column = m_resizing->columns.columns()[static_cast<std::size_t>(m_resizeColumn)];
    // Uses the distance moved, not the pointer's own position, so a press slightly off the edge
    // causes no jump: 30 mm wide, pressed at 50 and released at 57.5, gives 37.5 mm.
    const double width = column.width + p.x() - m_startX;
    commit(m_resizing->columns.resize(m_resizeColumn, width));
    // Copied because cancel destroys the snapshot that holds them.
    const TableBands bands = m_resizing->bands;
    const int index = m_resizeColumn;
    cancel();
    selectColumn(bands, index);
    return true;
}

// Harmless when no drag is running. m_startX may keep its old value, as it is read only while
// m_resizing is set.
void TableTool::cancel()
{
    m_resizing.reset();
    m_resizeColumn = -1;
}

} // namespace tarnvel::designer
