/*
 * Prints prepared reports straight to a printer in its own command language, and asks such a
 * printer for its status or prints a test page. A target that isn't a raw printer address goes to
 * the spooler instead. For a raw one, a link is opened and a session begun over it. The page
 * source then hands pages one by one to a writer, which turns each into a raster plus commands and
 * writes it at once. The writer's end and the session's finish must follow in that order, and the
 * first failure at any step is returned without running the later ones.
 */
#include "engine/output/rawprint/rawprinter.h"

#include "engine/common/engineerror.h"
#include "engine/model/symbologies.h"
#include "engine/output/pagerenderer.h"
#include "engine/output/rawprint/monoraster.h"
#include "engine/output/rawprint/rawcommands.h"
#include "core/print/rawlanguage.h"

#include <QFont>
#include <QImage>
#include <QPainter>

#include <cmath>
#include <memory>
#include <vector>

namespace tarnvel::engine {

namespace {

    constexpr const char* TestLine = "Tarnvel test OK";

    // Sends the pages in the address's language as they come.
    class RawJobWriter {
    public:
        // Address and session are held by reference, so both must outlive the writer.
        RawJobWriter(const print::PrinterAddress& address, print::RawSession& session)
            : m_address(address)
            , m_language(print::rawLanguage(address.language))
            , m_commands(languageCommands(address.language))
            , m_session(session)
        {
        }

        Result<void> page(const PreparedReport& report, std::size_t index)
        {
            // The renderer and the copy count are taken from the report of the first call and
            // kept, so all pages of one writer have to come from the same report.
            if (!m_renderer) {
                m_renderer = std::make_unique<PageRenderer>(report);
                // Has to follow the same flag as the call to nativeBarcodes below; otherwise a
                // barcode would be printed twice or not at all.
                m_renderer->setSkipMarkedBarcodes(m_language.nativeBarcodes);
                m_copies = std::max(1, report.copies);
            }
            const PreparedPage& page = report.pages[index];
            const int widthDots = print::printableDots(m_address, page.widthMm);
            const MonoRaster raster = rasterPage(*m_renderer, report, index, m_address.dotsPerMm(), widthDots);
            const std::string natives = m_language.nativeBarcodes ? nativeBarcodes(report, index, widthDots) : std::string();
            std::string bytes;
            // The job start goes out once, with the size of the first page.
            if (m_pages == 0)
                bytes = m_commands.jobStart(m_address, page.widthMm, page.heightMm);
            const std::string drawn = m_commands.page(m_address, raster, m_copies, natives);
            // A receipt's further copies repeat the document whole (a label repeats itself).
            if (!m_language.labels && m_copies > 1)
                m_copy += (m_pages == 0 ? bytes : std::string()) + drawn;
            // Joined only after m_copy has taken its part: until here bytes holds just the job
            // start, and the first page would otherwise be stored twice.
            bytes += drawn;
            ++m_pages;
            return m_session.write(bytes);
        }

        Result<void> end()
        {
            // Also the outcome for a source that succeeds without delivering a page, such as a
            // report whose page list is empty.
            if (m_pages == 0)
                return makeError(EngineError::Print, "the report has no pages");
            std::string bytes = m_commands.copyEnd(m_address);
            // Counts from 1 because page() has already sent the first copy. With m_copies at 3 on
            // a non-label language, the stored document follows twice, which makes three copy ends
            // and a single job end.
            for (int copy = 1; copy < m_copies && !m_language.labels; ++copy)
                bytes += m_copy + m_commands.copyEnd(m_address);
            bytes += m_commands.jobEnd(m_address);
            return m_session.write(bytes);
        }

    private:
        // The printer's own commands for the marked barcodes of the page, whose bars the raster
        // left out: at the bars' corner, one module a whole number of dots as laid out.
        std::string nativeBarcodes(const PreparedReport& report, std::size_t index, int widthDots) const
        {
            const double dpmm = m_address.dotsPerMm();
            // Needs the same width in dots as the page's raster, so that the commands land where
            // the raster left the gaps.
            const RasterOrigin origin = rasterOrigin(report, index, dpmm, widthDots);
            std::vector<std::uint32_t> marks;
            // A ref is the barcode's index plus one, and 0 means none. Only the last mark is
            // compared, so this relies on the bars of one barcode standing together: refs 3, 3, 5,
            // 5 give 3, 5.
            for (const Primitive& p : report.pages[index].items)
                if (p.kind == Primitive::Kind::Rect && p.ref != 0 && p.ref <= report.barcodes.size()
                    && (marks.empty() || marks.back() != p.ref))
                    marks.push_back(p.ref);
            std::string out;
            for (const std::uint32_t ref : marks) {
                const BarcodeMark& mark = report.barcodes.at(ref - 1);
                const int x = static_cast<int>(std::lround(mark.x * dpmm + origin.x));
                const int y = static_cast<int>(std::lround(mark.y * dpmm + origin.y));
                // Rounded to whole dots but never to zero: at 8 dots per mm a 0.33 mm module gives
                // 2.64, so 3 dots, while 0.05 mm gives 0.4 and is raised to 1.
                const int module = std::max(1, static_cast<int>(std::lround(mark.moduleMm * dpmm)));
                const int height = std::max(1, static_cast<int>(std::lround(mark.h * dpmm)));
                out += symbologyInfo(mark.symbology).native == SymbologyInfo::Native::QrCode
                    ? m_commands.qrCode(x, y, module, mark.data)
                    : m_commands.barcode128(x, y, height, module, mark.data);
            }
            return out;
        }

        const print::PrinterAddress& m_address;
        const print::RawLanguageInfo& m_language;
        const LanguageCommands& m_commands;
        print::RawSession& m_session;
        std::unique_ptr<PageRenderer> m_renderer;
        int m_copies = 1;
        // Zero means the job start has not been sent yet.
        std::size_t m_pages = 0;
        // Everything page() sent for one copy, job start included; stays empty for labels and
        // single copies.
        std::string m_copy;
    };

    // A line of text drawn straight onto a label-sized raster, for the test print of a label
    // printer (ESC/POS prints the text in its own font).
    MonoRaster testLabel(const print::PrinterAddress& address)
    {
        const double widthMm = TestLabelWidthMm;
        const double heightMm = TestLabelHeightMm;
        const int width = print::printableDots(address, widthMm);
        const int height = static_cast<int>(heightMm * address.dotsPerMm());
        QImage image(width, height, QImage::Format_RGB32);
        image.fill(Qt::white);
        {
            // The inner block ends the painter before the pixels are read below.
            QPainter painter(&image);
            painter.setRenderHint(QPainter::TextAntialiasing, false);
            QFont font;
            font.setPixelSize(height / 3);
            painter.setFont(font);
            painter.setPen(Qt::black);
            painter.drawText(image.rect(), Qt::AlignCenter, QString::fromLatin1(TestLine));
        }
        MonoRaster raster;
        raster.width = width;
        raster.height = height;
        raster.bits.assign(static_cast<std::size_t>(raster.bytesPerRow() * height), 0);
        // Packs eight pixels to a byte, leftmost in the highest bit, with a set bit for a dark
        // pixel. Pixel x = 10 falls in byte 1 of its row, as 0x80 >> 2 = 0x20.
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                if (qGray(image.pixel(x, y)) < 128)
                    raster.bits[static_cast<std::size_t>(y * raster.bytesPerRow() + x / 8)] |= static_cast<std::uint8_t>(0x80 >> (x % 8));
        return raster;
    }

} // namespace

Result<PrintReceipt> printRaw(const print::PrinterAddress& address, const std::string& jobName, const PageSource& pages,
    unsigned processId, const RawLinkLimits& limits, print::RawPrinterTraits* traits, std::function<void()> taken)
{
    Result<std::unique_ptr<print::RawLink>> link = openRawLink(address, jobName, limits);
    if (!link)
        return link.error();
    // The link is owned here and stays open until the inner call has finished the session.
    return printRaw(**link, address, pages, processId, 1500, traits, std::move(taken));
}

Result<PrintReceipt> printRaw(print::RawLink& link, const print::PrinterAddress& address, const PageSource& pages,
    unsigned processId, int statusWaitMs, print::RawPrinterTraits* traits, std::function<void()> taken)
{
    print::RawSession session(link, address, processId, statusWaitMs, traits);
    session.setTakenHandler(std::move(taken));
    if (Result<void> ready = session.begin(); !ready)
        return ready.error();
    RawJobWriter writer(address, session);
    // The source drives the loop; an error from writer.page reaches this check through the
    // source's own result.
    if (Result<void> drawn = pages([&](const PreparedReport& report, std::size_t index) { return writer.page(report, index); });
        !drawn)
        return drawn.error();
    // Must come before finish, since the further copies and the job end are only written here.
    if (Result<void> ended = writer.end(); !ended)
        return ended.error();
    if (Result<void> finished = session.finish(); !finished)
        return finished.error();
    return PrintReceipt { address.text, 0, session.processIdUnanswered() };
}

Result<PrintReceipt> printPreparedPages(const PreparedReport& report, const std::string& printer, const std::string& jobName)
{
    const std::string& target = printer.empty() ? report.printer : printer;
    if (!print::isRawPrinterAddress(target))
        return spoolPages(report, target, jobName);
    Result<print::PrinterAddress> address = print::parsePrinterAddress(target);
    if (!address)
        return address.error();
    // Gives successive calls different process ids from 9000 to 9999, then starts over at 9000.
    static unsigned previews = 0;
    return printRaw(*address, jobName, [&report](const PageSink& sink) -> Result<void> {
        // Stops at the first page the sink refuses, so no later page is drawn.
        for (std::size_t i = 0; i < report.pages.size(); ++i)
            if (Result<void> r = sink(report, i); !r)
                return r;
        return {};
    }, 9000 + (previews++ % 1000));
}

Result<print::RawStatus> rawPrinterStatus(const print::PrinterAddress& address, const RawLinkLimits& limits)
{
    if (address.link == print::RawLinkKind::CupsQueue)
        return print::RawStatus {}; // a spooler's queue: no job is opened just to ask
    Result<std::unique_ptr<print::RawLink>> link = openRawLink(address, {}, limits);
    if (!link)
        return link.error();
    Result<print::RawStatus> status = print::queryStatus(**link, address.language, 1500);
    if (!status) {
        // Puts the printer's address into the error, so that the caller can tell which printer
        // failed to answer.
        Error error = status.error();
        error.where = address.text;
        return error;
    }
    return status;
}

Result<print::RawStatus> rawTestPrint(const print::PrinterAddress& address, const RawLinkLimits& limits)
{
    Result<std::unique_ptr<print::RawLink>> link = openRawLink(address, "Tarnvel 测试打印", limits);
    if (!link)
        return link.error();
    print::RawSession session(**link, address, 9999);
    if (Result<void> ready = session.begin(); !ready)
        return ready.error();
    // Only label languages get the drawn raster; the others get an empty one and work from the
    // text.
    const std::string bytes = languageCommands(address.language)
                                  .testPage(address, TestLine,
                                      print::rawLanguage(address.language).labels ? testLabel(address) : MonoRaster {});
    if (Result<void> sent = session.write(bytes); !sent)
        return sent.error();
    if (Result<void> finished = session.finish(); !finished)
        return finished.error();
    // Reaching this point means the bytes were sent. NoAnswer is therefore still a success, for a
    // printer that doesn't report its status.
    return print::RawStatus { session.answersStatus() ? print::PrinterCondition::Ready : print::PrinterCondition::NoAnswer };
}

} // namespace tarnvel::engine
