/*
 * Keeps the height reached on a page and decides whether a band still fits. newPage resets the
 * position, row and counts for the next page. The checks change nothing; place moves down at once,
 * while placeInRow holds the move back until the row ends.
 */
#include "engine/layout/pagecursor.h"

#include <algorithm>

namespace tarnvel::engine {

PageCursor::PageCursor(double pageHeight, double topMargin, double bottomMargin, bool continuous, int columns)
    : m_pageHeight(pageHeight)
    , m_topMargin(topMargin)
    , m_bottomMargin(bottomMargin)
    , m_continuous(continuous)
    , m_columns(std::max(1, columns))
    , m_y(topMargin)
{
}

void PageCursor::newPage(double footerReserve)
{
    m_footerReserve = footerReserve;
    m_y = m_topMargin;
    m_bodyPlaced = false;
    m_column = 0;
    m_rowHeight = 0;
    m_rows = 0;
}

double PageCursor::limit() const
{
    if (m_continuous)
        return std::numeric_limits<double>::max();
    return m_pageHeight - m_bottomMargin - m_footerReserve;
}

bool PageCursor::hasRoom(double height, double below) const
{
    return m_column > 0 || m_y + height + below <= limit() + Epsilon;
}

bool PageCursor::fits(double height, double below) const
{
    return !m_bodyPlaced || hasRoom(height, below);
}

void PageCursor::place(double height)
{
    m_y += height;
    m_bodyPlaced = true;
}

int PageCursor::placeInRow(double height)
{
    // Read before endRow can reset it. In three columns, records of 10, 14 and 12 mm return 0, 1
    // and 2, and the third moves the cursor down 14.
    const int column = m_column;
    m_rowHeight = std::max(m_rowHeight, height);
    if (++m_column == m_columns)
        endRow();
    return column;
}

void PageCursor::endRow()
{
    if (m_column > 0) {
        m_y += m_rowHeight;
        m_bodyPlaced = true;
    }
    m_column = 0;
    m_rowHeight = 0;
}

} // namespace tarnvel::engine
