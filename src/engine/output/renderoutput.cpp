/*
 * Turns laid-out pages into a PDF, PNG images or a spooled print job, and reports failures as
 * Result errors. The PDF routes meet in PdfPageWriter: drawPdf feeds it a caller's device, while
 * writePdf goes through writePdfFile, which gives it a temporary file and commits that only after
 * finish succeeds. PNG output renders one page at a time into an image and commits each file on
 * its own. Printing hands the whole report to spoolPages.
 */
#include "engine/output/renderoutput.h"

#include "engine/common/atomicfile.h"
#include "engine/common/engineerror.h"
#include "engine/output/pagerenderer.h"
#include "engine/output/pdfdocument.h"
#include "engine/output/printspooler.h"

#include <QImage>
#include <QPageSize>
#include <QPainter>

namespace tarnvel::engine {

QPageSize pageSize(const PreparedPage& page)
{
    // ExactMatch keeps Qt from swapping in a standard size that is merely close to the page's
    // millimetres.
    return QPageSize(QSizeF(page.widthMm, page.heightMm), QPageSize::Millimeter, QString(), QPageSize::ExactMatch);
}

std::string pngPagePath(const std::string& path, std::size_t index)
{
    if (index == 0)
        return path;
    const auto dot = path.rfind('.');
    const auto slash = path.find_last_of("/\\");
    // A dot counts only after the last slash: page.png at index 1 gives page-2.png, while
    // out.d/page has no extension and gives out.d/page-2.
    const bool hasExtension = dot != std::string::npos && (slash == std::string::npos || dot > slash);
    const std::string suffix = "-" + std::to_string(index + 1);
    return hasExtension ? path.substr(0, dot) + suffix + path.substr(dot) : path + suffix;
}

PdfPageWriter::PdfPageWriter(QIODevice& device, std::string title, bool atPrintOffset)
    : m_device(device)
    , m_title(std::move(title))
    , m_atPrintOffset(atPrintOffset)
{
}

// Defined here, where PdfDocument is complete, because the unique_ptr member must be able to
// delete it.
PdfPageWriter::~PdfPageWriter() = default;

Result<void> PdfPageWriter::add(const PreparedReport& report, std::size_t index)
{
    // The document is created with the first page, since it needs a report. Later calls reuse it,
    // and a failed create is tried again on the next call.
    if (!m_document)
        m_document = PdfDocument::create(m_device, report, m_title);
    if (!m_document)
        return makeError(EngineError::Output, "cannot write the PDF");
    Result<void> added = m_document->addPage(report, index, m_atPrintOffset ? report.offsetXMm : 0,
        m_atPrintOffset ? report.offsetYMm : 0);
    // Only pages that were drawn count, which is what finish relies on to refuse an empty PDF.
    if (added)
        ++m_pages;
    return added;
}

Result<void> PdfPageWriter::finish()
{
    if (m_pages == 0 || !m_document)
        return makeError(EngineError::Output, "the report has no pages");
    return m_document->finish();
}

Result<void> drawPdf(const PreparedReport& report, QIODevice& device, const std::string& title, bool atPrintOffset)
{
    if (report.pages.empty())
        return makeError(EngineError::Output, "the report has no pages");
    PdfPageWriter pdf(device, title, atPrintOffset);
    for (std::size_t i = 0; i < report.pages.size(); ++i)
        if (Result<void> added = pdf.add(report, i); !added)
            return added;
    return pdf.finish();
}

Result<void> writePdfFile(const std::string& path, const std::string& title,
    const std::function<Result<void>(PdfPageWriter& pdf)>& produce)
{
    // Written under a temporary name beside the file and renamed when complete (and on disk), so
    // that the file never exists half written: a process killed meanwhile leaves no PDF behind,
    // only the temporary file, and a full disk leaves the old file of that name as it was.
    AtomicFile file(path, EngineError::Output, "the PDF file");
    if (Result<void> opened = file.open(); !opened)
        return opened;
    Result<void> drawn;
    {
        // The writer's scope ends before commit or abandon, so its document is destroyed while the
        // file's device is still there.
        PdfPageWriter pdf(file.device(), title, false);
        drawn = produce(pdf);
        if (drawn)
            drawn = pdf.finish();
    }
    if (!drawn)
        return file.abandon(makeError(drawn.error().code, drawn.error().message, path));
    return file.commit();
}

Result<void> writePdf(const PreparedReport& report, const std::string& path, const std::string& title)
{
    // Checked before a file is opened, so an empty report makes no temporary file.
    if (report.pages.empty())
        return makeError(EngineError::Output, "the report has no pages", path);
    return writePdfFile(path, title, [&](PdfPageWriter& pdf) -> Result<void> {
        for (std::size_t i = 0; i < report.pages.size(); ++i)
            if (Result<void> added = pdf.add(report, i); !added)
                return added;
        return {};
    });
}

Result<void> writePng(const PreparedReport& report, const std::string& path, int dotsPerInch)
{
    if (report.pages.empty())
        return makeError(EngineError::Output, "the report has no pages", path);
    const double dotsPerMm = dotsPerInch / 25.4;
    PageRenderer renderer(report);
    for (std::size_t i = 0; i < report.pages.size(); ++i) {
        const PreparedPage& page = report.pages[i];
        // Rounded to the nearest dot and at least 1: at 200 dpi, 210 mm is 1653.5 dots, so 1654.
        const int w = std::max(1, static_cast<int>(page.widthMm * dotsPerMm + 0.5));
        const int h = std::max(1, static_cast<int>(page.heightMm * dotsPerMm + 0.5));
        // Widened before multiplying so that the product can't overflow int; at 4 bytes a pixel
        // the limit is about 1.6 GB.
        if (static_cast<long long>(w) * h > 400'000'000LL)
            return makeError(EngineError::Output, "the page is too large for an image", path);
        QImage image(w, h, QImage::Format_RGB32);
        image.setDotsPerMeterX(static_cast<int>(dotsPerMm * 1000 + 0.5));
        image.setDotsPerMeterY(static_cast<int>(dotsPerMm * 1000 + 0.5));
        // A new QImage holds uninitialised memory, so the white paper has to be painted first.
        image.fill(Qt::white);
        {
            // The block ends the painter, which must be done with the image before it is saved.
            QPainter painter(&image);
            renderer.render(painter, i, dotsPerMm);
        }
        // Each page file appears whole or not at all, as the PDF does.
        AtomicFile file(pngPagePath(path, i), EngineError::Output, "the image file");
        if (Result<void> opened = file.open(); !opened)
            return opened;
        if (!image.save(&file.device(), "PNG"))
            return file.abandon(makeError(EngineError::Output, "cannot write the image file", pngPagePath(path, i)));
        if (Result<void> committed = file.commit(); !committed)
            return committed;
    }
    return {};
}

Result<void> printPages(const PreparedReport& report, const std::string& printer, const std::string& jobName)
{
    Result<PrintReceipt> spooled = spoolPages(report, printer, jobName);
    if (!spooled)
        return spooled.error();
    return {};
}

} // namespace tarnvel::engine
