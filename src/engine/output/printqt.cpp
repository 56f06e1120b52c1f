#include "engine/output/printspooler.h"

#include "core/common/coreerror.h"
#include "engine/common/engineerror.h"

#include "core/print/reportoutput.h"
#include "engine/output/pagerenderer.h"
#include "engine/output/renderoutput.h"

#include <QPageSize>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>

#include <memory>

#ifdef _WIN32
#include "engine/output/winjobwatch.h"
#endif

namespace tarnvel::engine {


// The system's print path through Qt's printer, for platforms without CUPS. The printer's state
// after the last page is all this path can tell of the job's fate.
Result<PrintReceipt> spoolPageStreamWithQt(const std::string& printerName, const std::string& jobName,
    const PageSource& pages)
{
    const std::string& wanted = printerName;
    QPrinterInfo info;
    if (wanted.empty() || QString::fromStdString(wanted).compare(QStringLiteral("Default"), Qt::CaseInsensitive) == 0) {
        info = QPrinterInfo::defaultPrinter();
        if (info.isNull())
            return makeError(CoreError::PrinterMissing, "no default printer is set up");
    } else {
        info = QPrinterInfo::printerInfo(QString::fromStdString(wanted));
        if (info.isNull())
            return makeError(CoreError::PrinterMissing, "printer not found", wanted);
    }
    const std::string name = info.printerName().toStdString();
    const auto refused = [&] {
        return makeError(CoreError::SpoolFailed, "the printer refused the job", name);
    };
    QPrinter printer(info, QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::NativeFormat);
    printer.setFullPage(true);
    printer.setCollateCopies(true);
    printer.setDocName(jobName.empty() ? QStringLiteral("Tarnvel") : QString::fromStdString(jobName));
    printer.setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
    QPainter painter;
    std::unique_ptr<PageRenderer> renderer;
    double widthMm = 0;
    double heightMm = 0;
    const double dotsPerMm = printer.resolution() / 25.4;
    // The job starts with the first page, whose size and copies it takes; every later page is
    // drawn as it comes.
    Result<void> drawn = pages([&](const PreparedReport& report, std::size_t index) -> Result<void> {
        const PreparedPage& page = report.pages.at(index);
        if (!renderer) {
            printer.setCopyCount(std::max(1, report.copies));
            printer.setPageSize(pageSize(page));
            if (!painter.begin(&printer))
                return refused();
            renderer = std::make_unique<PageRenderer>(report);
        } else {
            if (page.widthMm != widthMm || page.heightMm != heightMm)
                printer.setPageSize(pageSize(page));
            if (!printer.newPage())
                return refused();
        }
        widthMm = page.widthMm;
        heightMm = page.heightMm;
        renderer->render(painter, index, dotsPerMm, report.offsetXMm, report.offsetYMm);
        return {};
    });
    if (!renderer)
        return drawn ? Result<PrintReceipt>(makeError(EngineError::Print, "the report has no pages")) : Result<PrintReceipt>(drawn.error());
    if (!drawn) {
        painter.end();
        return drawn.error();
    }
    if (!painter.end() || printer.printerState() == QPrinter::Error)
        return refused();
#ifdef _WIN32
    // Qt keeps the id StartDoc returned to itself: the job is found by its document name, the
    // newest of that name. One the spooler already printed and removed has none to follow.
    return PrintReceipt { name, spooledJobId(*makeWindowsSpooler(), name, printer.docName().toStdString()) };
#else
    return PrintReceipt { name, 0 };
#endif
}

} // namespace tarnvel::engine
