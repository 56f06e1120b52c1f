#pragma once

#include "designer/fielddrag.h"
#include "designer/tablecolumns.h"
#include "engine/model/model.h"

#include <QObject>
#include <QPointF>

#include <optional>
#include <vector>

class QMouseEvent;

namespace tarnvel::designer {

class DesignerView;

// The table tool of the canvas: with it on, a data band and its column header are edited by
// column. A click on a heading or a cell selects its whole column; dragging a column's right
// edge resizes it while the columns to its right shift along; insert, delete and move left or
// right make the others move aside or close the gap; a field dropped on the table becomes a
// new column (heading and cell) where it falls. The columns stay the ordinary text objects of
// the two bands, and every edit is one undo step.
class TableTool : public QObject {
    Q_OBJECT
public:
    explicit TableTool(DesignerView& view);

    bool enabled() const { return m_enabled; }
    void setEnabled(bool enabled);

    // The table the selection stands in, and the selected column in it (-1 when the selection
    // is a table band, a cell outside every column or spreads over more than one column).
    struct Current {
        TableBands bands;
        TableColumns columns;
        int column = -1;
    };
    std::optional<Current> current() const;

    // Selects column `index` of the table of `bands` (headings and cells).
    void selectColumn(const TableBands& bands, int index);

    // The column edits on the selected column; false when there is none to edit.
    bool insertColumn();  // an empty column left of the selected one, as wide
    bool deleteColumn();
    bool moveColumn(int delta);
    bool resizeColumn(double widthMm);

    // A field dropped at a page point of a table's bands becomes a column there.
    bool dropField(const FieldDrag& field, const QPointF& pageMm, const FieldMetrics& metrics);

    // Mouse on the canvas while the tool is on; each returns whether it took the event.
    bool press(QMouseEvent* event);
    bool move(QMouseEvent* event);
    bool release(QMouseEvent* event);
    void cancel();

signals:
    void enabledChanged(bool enabled);

private:
    struct Hit {
        TableBands bands;
        TableColumns columns;
        double bandX = 0; // page x of the bands' left edge
    };
    std::optional<Hit> tableAt(const QPointF& pageMm) const;
    // The column whose right edge lies within a few pixels of `x` (band millimetres).
    int edgeAt(const TableColumns& columns, double x) const;
    void commit(const std::vector<CellPlacement>& placements);
    bool insertAt(const TableBands& bands, const TableColumns& columns, int index, engine::ReportObject heading,
        engine::ReportObject cell, const QString& text);

    DesignerView& m_view;
    bool m_enabled = false;
    // A column edge being dragged.
    std::optional<Hit> m_resizing;
    int m_resizeColumn = -1;
    double m_startX = 0;
};

} // namespace tarnvel::designer
