#pragma once

#include "core/common/result.h"
#include "engine/layout/pages.h"

#include <QIODevice>

#include <memory>
#include <string>

namespace tarnvel::engine {

// A PDF written straight from prepared pages, without a paint device: text as glyphs of the
// embedded fonts (HarfBuzz subsets of the glyphs drawn, TrueType or CFF, from the tables Qt
// loaded, with the text each glyph was shaped from for copying and searching), lines, rectangles
// and images. Pages are written to the device as they are added; fonts, the page tree and the
// cross-reference table at the end. A face without TrueType or CFF outlines has its glyphs
// drawn as outlines.
class PdfDocument {
public:
    static std::unique_ptr<PdfDocument> create(QIODevice& device, const PreparedReport& report, const std::string& title);
    ~PdfDocument();
    PdfDocument(const PdfDocument&) = delete;
    PdfDocument& operator=(const PdfDocument&) = delete;

    // Writes `report.pages[index]` as the next page, shifted by the offset. Every page must come
    // from the report object the document was created for.
    Result<void> addPage(const PreparedReport& report, std::size_t index, double offsetXMm, double offsetYMm);
    // Writes the fonts, the page tree and the trailer; a PDF without pages is an error.
    Result<void> finish();

private:
    struct Impl;
    explicit PdfDocument(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> m;
};

} // namespace tarnvel::engine
