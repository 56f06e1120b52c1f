/*
 * Shows, searches, prints and exports a prepared report that it refers to but does not own.
 * Painting and printing go through one PageRenderer on that report, with a scale in device units
 * per millimetre worked out for each target. Page indexes count from 0, while the printer's range
 * counts from 1 and is converted in print().
 */
#include "designer/preparedpreview.h"

#include "designer/designererror.h"
#include "engine/output/pagerenderer.h"
#include "engine/output/renderoutput.h"

#include <QPainter>
#include <QPrinter>

namespace tarnvel::designer {

namespace {

constexpr double MmPerPoint = 25.4 / 72.0;

} // namespace

PreparedPreview::PreparedPreview(const engine::PreparedReport& report, QString title)
    : m_report(report)
    , m_title(std::move(title))
    , m_renderer(std::make_unique<engine::PageRenderer>(report))
{
}

// Defined here because the header only declares PageRenderer, and destroying the unique_ptr needs
// the complete type.
PreparedPreview::~PreparedPreview() = default;

int PreparedPreview::pageCount() const
{
    return static_cast<int>(m_report.pages.size());
}

// at() throws for a page out of range; a negative index becomes a huge one in the cast and throws
// too.
QSizeF PreparedPreview::pageSizeMm(int page) const
{
    const engine::PreparedPage& p = m_report.pages.at(static_cast<std::size_t>(page));
    return { p.widthMm, p.heightMm };
}

void PreparedPreview::paintPage(int page, QPainter& painter, const QRectF& targetPx) const
{
    const QSizeF mm = pageSizeMm(page);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    // Moved before clipping, because the clip rectangle is given from the page's own corner. The
    // scale comes from the width alone, so a target of other proportions cuts the page or leaves
    // room below.
    painter.translate(targetPx.topLeft());
    painter.setClipRect(QRectF(QPointF(0, 0), targetPx.size()));
    // The renderer keeps shaped text per device; painting is its only mutation.
    m_renderer->render(painter, static_cast<std::size_t>(page), targetPx.width() / mm.width());
    painter.restore();
}

// Yields one rectangle per matching text item, however often the words occur in it. Words split
// over two items are not found.
QList<QRectF> PreparedPreview::find(int page, const QString& text) const
{
    QList<QRectF> matches;
    if (text.isEmpty())
        return matches;
    const engine::PreparedPage& p = m_report.pages.at(static_cast<std::size_t>(page));
    for (const engine::Primitive& item : p.items) {
        if (item.kind != engine::Primitive::Kind::Text || item.ref >= m_report.strings.size())
            continue;
        const QString s = QString::fromStdString(m_report.strings[item.ref]);
        if (!s.contains(text, Qt::CaseInsensitive))
            continue;
        // The text's box from its baseline and font size; rotated texts are marked by their start.
        const double sizeMm = item.font < m_report.fonts.size() ? m_report.fonts[item.font].sizePt * MmPerPoint : 3.5;
        // Text of 10 pt is 3.53 mm high: with its baseline at 50 the box runs from about 47.0 to
        // 50.9. The width is at least the font size, so an item without a width still gets a
        // visible mark.
        matches.append(QRectF(item.x, item.y - sizeMm * 0.85, std::max<double>(item.w, sizeMm), sizeMm * 1.1));
    }
    return matches;
}

Result<void> PreparedPreview::print(QPrinter& printer, PaperFit fit) const
{
    const int count = pageCount();
    if (count == 0)
        return {};
    int from = 1;
    int to = count;
    // An end of 0 means up to the last page. Of 5 pages, the range 2 to 9 prints 2 to 5; 7 to 9
    // leaves nothing and returns success without opening the printer.
    if (printer.printRange() == QPrinter::PageRange && printer.fromPage() > 0) {
        from = std::max(1, printer.fromPage());
        to = std::min(count, printer.toPage() > 0 ? printer.toPage() : count);
    }
    if (from > to)
        return {};
    printer.setDocName(m_title);
    const bool ownPaper = fit == PaperFit::PageSize;
    if (ownPaper) {
        // Set before the painter begins, as that opens the first page. Portrait keeps the printer
        // from turning a size already given as the page lies.
        printer.setFullPage(true);
        printer.setPageOrientation(QPageLayout::Portrait);
        printer.setPageSize(QPageSize(pageSizeMm(from - 1), QPageSize::Millimeter));
    } else {
        printer.setFullPage(false);
    }
    QPainter painter;
    if (!painter.begin(&printer))
        return makeError(DesignerError::Printer, "the printer could not be opened", printer.printerName().toStdString());
    const double dotsPerMm = printer.resolution() / 25.4;
    for (int page = from - 1; page < to; ++page) {
        // begin() has opened the first page, so a new one is requested only between pages, after
        // its size has been set.
        if (page > from - 1) {
            if (ownPaper)
                printer.setPageSize(QPageSize(pageSizeMm(page), QPageSize::Millimeter));
            if (!printer.newPage()) {
                painter.end();
                return makeError(DesignerError::Printer, "the printer refused a new page", printer.printerName().toStdString());
            }
        }
        if (ownPaper) {
            // The report's print offset applies only on paper of the page's own size.
            m_renderer->render(painter, static_cast<std::size_t>(page), dotsPerMm, m_report.offsetXMm, m_report.offsetYMm);
            continue;
        }
        // Within the margins of the chosen paper, scaled down (never up) and kept in proportion.
        const QRectF room = printer.pageLayout().paintRectPixels(printer.resolution());
        const QSizeF mm = pageSizeMm(page);
        // At 10 dots per mm a 200 × 300 page in a room of 1900 × 2800 dots gives 10, 9.5 and 9.33,
        // so 9.33 is used; a 100 × 100 page stays at 10. The painter's origin is already inside
        // the margins.
        const double scale = std::min({ dotsPerMm, room.width() / mm.width(), room.height() / mm.height() });
        painter.save();
        m_renderer->render(painter, static_cast<std::size_t>(page), scale);
        painter.restore();
    }
    // Ending the painter can fail even after all pages were drawn, so it is checked before
    // reporting success.
    if (!painter.end())
        return makeError(DesignerError::Printer, "the printer did not take the pages", printer.printerName().toStdString());
    return {};
}

Result<void> PreparedPreview::exportPdf(const QString& path) const
{
    return engine::writePdf(m_report, path.toStdString(), m_title.toStdString());
}

} // namespace tarnvel::designer
