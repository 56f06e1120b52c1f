#pragma once

#include <limits>

namespace tarnvel::engine {

// Where the next band goes on the page in hand, and whether it still fits: the one place that
// decides a page break. Numbers in, numbers out, in millimetres from the page's top edge.
//
// The body of a page runs from the top margin down to its limit: the bottom margin less the
// footer reserve (the page footer's height on pages that print one). Continuous paper has no
// limit. With several columns, records fill a row across before the cursor moves down by the
// row's tallest record. A fixed-row form counts its rows per page.
class PageCursor {
public:
    PageCursor(double pageHeight, double topMargin, double bottomMargin, bool continuous, int columns);

    // Starts a page: back to the top margin, nothing on it, `footerReserve` kept free at the bottom.
    void newPage(double footerReserve);

    double y() const { return m_y; }
    int column() const { return m_column; }
    int rowsOnPage() const { return m_rows; }
    // The lowest point a body band may reach on this page.
    double limit() const;
    // No body band on the page yet (page header and column header do not count).
    bool empty() const { return !m_bodyPlaced; }

    // Whether a body band `height` tall goes here with `below` mm kept free under it. A band joining
    // a row across that has begun always fits, and so does any band on an empty page: a band taller
    // than the page must print somewhere, and a new page would not hold it either.
    bool fits(double height, double below = 0) const;
    // The same without the empty page's grace: for optional bands (empty form rows) that are left
    // out when they do not fit.
    bool hasRoom(double height, double below = 0) const;

    // A band placed at y() that is not body (page header, column header, page footer).
    void advance(double height) { m_y += height; }
    // Moves down to `y` (the page footer sits at the bottom of the page).
    void moveTo(double y) { m_y = y; }
    // A body band placed at y(): the cursor moves below it.
    void place(double height);
    // A record placed in the current column of the row across; the row ends after the last column.
    // Returns the column it went into.
    int placeInRow(double height);
    // Ends a row across that is not full (a group ends, the page ends).
    void endRow();
    // A record (or empty row) of a fixed-row form was placed.
    void countRow() { ++m_rows; }
    // Whether a form printing `rowsPerPage` rows a page (0: no such limit) has filled this page.
    bool rowsFull(int rowsPerPage) const { return rowsPerPage > 0 && m_rows >= rowsPerPage; }

private:
    static constexpr double Epsilon = 0.001;

    double m_pageHeight;
    double m_topMargin;
    double m_bottomMargin;
    bool m_continuous;
    int m_columns;
    double m_footerReserve = 0;
    double m_y = 0;
    bool m_bodyPlaced = false;
    int m_column = 0;
    double m_rowHeight = 0;
    int m_rows = 0;
};

} // namespace tarnvel::engine
