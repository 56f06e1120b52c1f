/*
 * Writes prepared reports as PDF or PNG and passes print jobs on to the spooler. writePdf wraps
 * drawPdf in a file that replaces its target only on success, while drawPdf works on any open
 * device. Both formats draw through a PageRenderer created once per document, so its font, text
 * and picture caches carry over from page to page.
 */
#include "engine/renderoutput.h"

#include "engine/pagerenderer.h"

#include "engine/printspooler.h"

#include <QImage>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QSaveFile>

namespace tarnvel::engine {

namespace {

constexpr int PdfResolution = 720;

QString fromUtf8(const std::string& text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

} // namespace

// ExactMatch keeps Qt from snapping a size close to a standard one, such as 210.5 by 297 mm, to
// that standard size.
QPageSize pageSize(const PreparedPage& page)
{
    return QPageSize(QSizeF(page.widthMm, page.heightMm), QPageSize::Millimeter, QString(), QPageSize::ExactMatch);
}

std::string pngPagePath(const std::string& path, std::size_t index)
{
    if (index == 0)
        return path;
    const auto dot = path.rfind('.');
    const auto slash = path.find_last_of("/\\");
    // A dot counts as an extension only after the last slash: for index 1, "out/name.png" becomes
    // "out/name-2.png", but "out.d/name" becomes "out.d/name-2".
    const bool hasExtension = dot != std::string::npos && (slash == std::string::npos || dot > slash);
    const std::string suffix = "-" + std::to_string(index + 1);
    return hasExtension ? path.substr(0, dot) + suffix + path.substr(dot) : path + suffix;
}

Result<void> drawPdf(const PreparedReport& report, QIODevice& device, const std::string& title, bool atPrintOffset)
{
    if (report.pages.empty())
        return makeError("output", "the report has no pages");
    QPdfWriter writer(&device);
    writer.setResolution(PdfResolution);
    writer.setCreator(QStringLiteral("Tarnvel"));
    if (!title.empty())
        writer.setTitle(fromUtf8(title));
    // Margins and the first page's size are set before the painter begins, because beginning opens
    // the first page.
    writer.setPageMargins(QMarginsF(0, 0, 0, 0));
    writer.setPageSize(pageSize(report.pages[0]));
    QPainter painter;
    if (!painter.begin(&writer))
        return makeError("output", "cannot write the PDF");
    PageRenderer renderer(report);
    const double dotsPerMm = PdfResolution / 25.4;
    const double offsetX = atPrintOffset ? report.offsetXMm : 0;
    const double offsetY = atPrintOffset ? report.offsetYMm : 0;
    for (std::size_t i = 0; i < report.pages.size(); ++i) {
        if (i > 0) {
            const PreparedPage& page = report.pages[i];
            const PreparedPage& before = report.pages[i - 1];
            // Set before newPage(), as a page's size can no longer change once it has been
            // started.
            if (page.widthMm != before.widthMm || page.heightMm != before.heightMm)
                writer.setPageSize(pageSize(page));
            writer.newPage();
        }
        renderer.render(painter, i, dotsPerMm, offsetX, offsetY);
    }
    if (!painter.end())
        return makeError("output", "cannot write the PDF");
    return {};
}

Result<void> writePdf(const PreparedReport& report, const std::string& path, const std::string& title)
{
    if (report.pages.empty())
        return makeError("output", "the report has no pages", path);
    // Written under a temporary name beside the file and renamed when complete (and on disk), so
    // that the file never exists half written: a process killed meanwhile leaves no PDF behind,
    // only the temporary file.
    QSaveFile file(fromUtf8(path));
    if (!file.open(QIODevice::WriteOnly))
        return makeError("output", "cannot write the PDF file", path);
    if (Result<void> drawn = drawPdf(report, file, title, false); !drawn) {
        // Discards the temporary file, so a PDF already at this path stays as it was.
        file.cancelWriting();
        // The error is made anew because drawPdf knows only the device, not the path.
        return makeError("output", drawn.error().message, path);
    }
    if (!file.commit())
        return makeError("output", "cannot write the PDF file", path);
    return {};
}

Result<void> writePng(const PreparedReport& report, const std::string& path, int dotsPerInch)
{
    if (report.pages.empty())
        return makeError("output", "the report has no pages", path);
    const double dotsPerMm = dotsPerInch / 25.4;
    PageRenderer renderer(report);
    for (std::size_t i = 0; i < report.pages.size(); ++i) {
        const PreparedPage& page = report.pages[i];
        // Rounded to the nearest pixel and never below 1: 210 mm at 200 dots per inch is 1653.5,
        // giving 1654.
        const int w = std::max(1, static_cast<int>(page.widthMm * dotsPerMm + 0.5));
        const int h = std::max(1, static_cast<int>(page.heightMm * dotsPerMm + 0.5));
        // Widened before multiplying, since 50,000 by 50,000 pixels would overflow an int. At four
        // bytes a pixel the limit is about 1.6 GB.
        if (static_cast<long long>(w) * h > 400'000'000LL)
            return makeError("output", "the page is too large for an image", path);
        QImage image(w, h, QImage::Format_RGB32);
        // PNG stores its resolution per metre, so 200 dots per inch becomes 7874; viewers can then
        // show the page at its true size.
        image.setDotsPerMeterX(static_cast<int>(dotsPerMm * 1000 + 0.5));
        image.setDotsPerMeterY(static_cast<int>(dotsPerMm * 1000 + 0.5));
        // A new QImage has undefined contents, and the renderer paints only the operations, not
        // the paper.
        image.fill(Qt::white);
        {
            // The inner scope ends the painter before the image is saved.
            QPainter painter(&image);
            renderer.render(painter, i, dotsPerMm);
        }
        const std::string file = pngPagePath(path, i);
        // Pages are saved one by one, so a failure on page 3 leaves the files of pages 1 and 2 in
        // place.
        if (!image.save(fromUtf8(file), "PNG"))
            return makeError("output", "cannot write the image file", file);
    }
    return {};
}

Result<void> printPages(const PreparedReport& report, const std::string& printer, const std::string& jobName)
{
    Result<PrintReceipt> spooled = spoolPages(report, printer, jobName);
    // Only the error is passed on; the receipt's printer name and job id are dropped.
    if (!spooled)
        return spooled.error();
    return {};
}

} // namespace tarnvel::engine
