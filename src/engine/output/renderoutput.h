#pragma once

#include "core/common/result.h"
#include "engine/layout/pages.h"

#include <functional>
#include <memory>
#include <string>

class QIODevice;
class QPageSize;

namespace tarnvel::engine {

class PdfDocument;

// Writes a PDF page by page onto `device` (open for writing), each page drawn as it is added, so
// that pages laid out one at a time can be let go once drawn. Every page has its own size; fonts
// are embedded. With `atPrintOffset` the report's print offset applies, as when printing.
class PdfPageWriter {
public:
    PdfPageWriter(QIODevice& device, std::string title, bool atPrintOffset);
    ~PdfPageWriter();
    PdfPageWriter(const PdfPageWriter&) = delete;
    PdfPageWriter& operator=(const PdfPageWriter&) = delete;

    // Draws `report.pages[index]` as the next page. Every page added must come from the same
    // report object (its fonts and images are looked up there).
    Result<void> add(const PreparedReport& report, std::size_t index);
    // Ends the file; a PDF without pages is an error.
    Result<void> finish();

private:
    QIODevice& m_device;
    std::string m_title;
    bool m_atPrintOffset;
    std::unique_ptr<PdfDocument> m_document;
    std::size_t m_pages = 0;
};

// Writes the PDF file `path` from the pages that `produce` adds. The file appears only when it is
// complete: it is written under a temporary name beside it and renamed at the end. When anything
// fails an existing file of that name stays as it was; a disk or quota that runs out is
// CoreError::DiskFull (where: the path).
Result<void> writePdfFile(const std::string& path, const std::string& title,
    const std::function<Result<void>(PdfPageWriter& pdf)>& produce);

// A PDF with every page at its own size; fonts are embedded. The file appears only when it is
// complete: it is written under a temporary name beside it and renamed at the end.
Result<void> writePdf(const PreparedReport& report, const std::string& path, const std::string& title = {});

// The same PDF drawn onto `device`, which is open for writing. With `atPrintOffset` the report's
// print offset applies, as when printing.
Result<void> drawPdf(const PreparedReport& report, QIODevice& device, const std::string& title, bool atPrintOffset);

// The size of one page, exactly.
QPageSize pageSize(const PreparedPage& page);

// PNG images: the first page to `path`, further pages beside it as name-2.png, name-3.png...
// Each file appears whole or not at all, as the PDF; pages before a failed one stay written.
Result<void> writePng(const PreparedReport& report, const std::string& path, int dotsPerInch = 200);

// Prints without a dialog and returns when the spooler has taken the job (spoolPages). `printer`
// empty takes the report's printer; "Default" is the system's default printer. A printer that
// does not exist or refuses the job is an error. The report's print offset applies here only:
// it lines paper up in a particular printer.
Result<void> printPages(const PreparedReport& report, const std::string& printer = {}, const std::string& jobName = {});

// The path of page `index` (0-based) for writePng.
std::string pngPagePath(const std::string& path, std::size_t index);

} // namespace tarnvel::engine
