/*
 * Resolves the printer, sets up a QPrinter without margins, and draws the report's pages through
 * one PageRenderer as a single job. The printer settings and the first page's size come before the
 * painter begins, since that starts the job. Lookup failures are reported before anything is sent;
 * later ones share a single refusal error.
 */
#include "engine/printspooler.h"

#include "core/print/reportoutput.h"
#include "engine/pagerenderer.h"
#include "engine/renderoutput.h"

#include <QPageSize>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>

namespace tarnvel::engine {

namespace {

    QString fromUtf8(const std::string& text)
    {
        return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    }

} // namespace

// The system's print path through Qt's printer, for platforms without CUPS. The printer's state
// after the last page is all this path can tell of the job's fate.
Result<PrintReceipt> spoolPagesWithQt(const PreparedReport& report, const std::string& printerName,
    const std::string& jobName)
{
    if (report.pages.empty())
        return makeError("print", "the report has no pages");
    // An explicit name wins over the report's own printer; if both are empty, the system default
    // is used below.
    const std::string wanted = printerName.empty() ? report.printer : printerName;
    QPrinterInfo info;
    if (wanted.empty() || fromUtf8(wanted).compare(QStringLiteral("Default"), Qt::CaseInsensitive) == 0) {
        info = QPrinterInfo::defaultPrinter();
        if (info.isNull())
            return makeError(std::string(outputerror::PrinterMissing), "no default printer is set up");
    } else {
        info = QPrinterInfo::printerInfo(fromUtf8(wanted));
        if (info.isNull())
            return makeError(std::string(outputerror::PrinterMissing), "printer not found", wanted);
    }
    // Taken from the printer found, so that the receipt and errors name the real queue even when
    // "Default" was asked for.
    const std::string name = info.printerName().toStdString();
    const auto refused = [&] {
        return makeError(std::string(outputerror::SpoolFailed), "the printer refused the job", name);
    };
    QPrinter printer(info, QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::NativeFormat);
    // Puts the origin at the paper's corner instead of the printable area's, which is where page
    // coordinates start.
    printer.setFullPage(true);
    // A report with 0 or negative copies still prints once.
    printer.setCopyCount(std::max(1, report.copies));
    printer.setCollateCopies(true);
    printer.setDocName(jobName.empty() ? QStringLiteral("Tarnvel") : fromUtf8(jobName));
    printer.setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
    printer.setPageSize(pageSize(report.pages[0]));
    QPainter painter;
    if (!painter.begin(&printer))
        return refused();
    PageRenderer renderer(report);
    // At 600 dots per inch this is about 23.6 dots per mm.
    const double dotsPerMm = printer.resolution() / 25.4;
    for (std::size_t i = 0; i < report.pages.size(); ++i) {
        if (i > 0) {
            const PreparedPage& page = report.pages[i];
            const PreparedPage& before = report.pages[i - 1];
            // The size has to be set before newPage() so that it applies to the page about to
            // start.
            if (page.widthMm != before.widthMm || page.heightMm != before.heightMm)
                printer.setPageSize(pageSize(page));
            if (!printer.newPage()) {
                painter.end();
                return refused();
            }
        }
        renderer.render(painter, i, dotsPerMm, report.offsetXMm, report.offsetYMm);
    }
    // end() comes first, because only then has the whole job been handed over and the state covers
    // its last page.
    if (!painter.end() || printer.printerState() == QPrinter::Error)
        return refused();
    return PrintReceipt { name, 0 };
}

} // namespace tarnvel::engine
