/*
 * Routes a printer address to the link that carries raw bytes to it, and holds the CUPS link
 * itself. openRawLink switches on the address's link kind; a kind the build leaves out breaks from
 * the switch to one shared PrinterMissing error. For a queue, openCups checks the library and the
 * destination, creates the job, wraps it in a CupsRawLink and starts the document. From there the
 * caller writes and then closes; a link destroyed without a close cancels its job. The CUPS calls
 * go over the default connection, on which the document is streamed, so the order create, start,
 * write, finish has to be kept.
 */
#include "engine/output/rawprint/rawlinks.h"

#include "core/common/coreerror.h"
#include "engine/output/rawprint/rawlinkplatform.h"

#ifdef TARNVEL_PRINT_CUPS
#include "engine/output/cupslibrary.h"
#endif

namespace tarnvel::engine {

namespace {

    using print::RawLink;

    Error linkError(CoreError code, std::string message, const print::PrinterAddress& address)
    {
        return makeError(code, std::move(message), address.text);
    }

#ifdef TARNVEL_PRINT_CUPS
    // libcups, once openCups found it.
    const CupsLibrary& cups()
    {
        // Dereferenced without a test, so nothing may call this before openCups has seen
        // cupsLibrary() return non-null.
        return *cupsLibrary();
    }

    // A raw job on a CUPS queue: created when the link opens, its document streamed as written,
    // submitted on close; a job that is given up is cancelled. The spooler cannot pass the
    // printer's answers back, so the printer counts as answering none.
    class CupsRawLink final : public RawLink {
    public:
        CupsRawLink(const print::PrinterAddress& address, int job)
            : m_address(address)
            , m_job(job)
        {
        }
        ~CupsRawLink() override
        {
            // Only a job still open is cancelled here: close() sets m_closed first and deals with
            // its own failure. The document is finished before the cancel so that the default
            // connection is not left in the middle of a request.
            if (m_job > 0 && !m_closed) {
                (void)cups().finishDocument(CUPS_HTTP_DEFAULT, m_address.queue.c_str());
                cups().cancelJob2(CUPS_HTTP_DEFAULT, m_address.queue.c_str(), m_job, 0);
            }
        }

        Result<void> write(std::string_view bytes) override
        {
            if (cups().writeRequestData(CUPS_HTTP_DEFAULT, bytes.data(), bytes.size()) != HTTP_STATUS_CONTINUE)
                return linkError(CoreError::SpoolFailed, lastMessage(), m_address);
            return {};
        }
        Result<std::string> read(int) override { return std::string(); }
        bool answers() const override { return false; }
        Result<void> close() override
        {
            m_closed = true;
            // Statuses up to IPP_STATUS_OK_EVENTS_COMPLETE are the successful ones, some with
            // remarks, so only a greater one counts as failure. The message is taken before
            // cancelJob2, which can replace the library's last error.
            if (cups().finishDocument(CUPS_HTTP_DEFAULT, m_address.queue.c_str()) > IPP_STATUS_OK_EVENTS_COMPLETE) {
                Error error = linkError(CoreError::SpoolFailed, lastMessage(), m_address);
                cups().cancelJob2(CUPS_HTTP_DEFAULT, m_address.queue.c_str(), m_job, 0);
                return error;
            }
            return {};
        }

        static std::string lastMessage()
        {
            const char* message = cups().lastErrorString();
            return message && *message ? message : "unknown error";
        }

    private:
        print::PrinterAddress m_address;
        int m_job;
        bool m_closed = false;
    };

    Result<std::unique_ptr<RawLink>> openCups(const print::PrinterAddress& address, const std::string& jobName)
    {
        if (!cupsLibrary())
            return linkError(CoreError::PrinterMissing, "CUPS is not installed (libcups2)", address);
        cups_dest_t* dest = cups().getNamedDest(CUPS_HTTP_DEFAULT, address.queue.c_str(), nullptr);
        if (!dest)
            return linkError(CoreError::PrinterMissing, "printer not found", address);
        cups().freeDests(1, dest);
        const std::string title = jobName.empty() ? std::string("Tarnvel") : jobName;
        const int job = cups().createJob(CUPS_HTTP_DEFAULT, address.queue.c_str(), title.c_str(), 0, nullptr);
        if (job <= 0) {
            const CoreError code = cups().lastError() == IPP_STATUS_ERROR_NOT_ACCEPTING_JOBS ? CoreError::PrinterRejects
                                                                                                  : CoreError::SpoolFailed;
            return linkError(code, CupsRawLink::lastMessage(), address);
        }
        // The link owns the job before the document starts: if startDocument fails, the return
        // destroys the link, whose destructor cancels the job. The error text is built before that
        // destructor runs.
        auto link = std::make_unique<CupsRawLink>(address, job);
        if (cups().startDocument(CUPS_HTTP_DEFAULT, address.queue.c_str(), job, title.c_str(), CUPS_FORMAT_RAW, 1)
            != HTTP_STATUS_CONTINUE)
            return linkError(CoreError::SpoolFailed, CupsRawLink::lastMessage(), address);
        return std::unique_ptr<RawLink>(std::move(link));
    }
#endif

} // namespace

Result<std::unique_ptr<print::RawLink>> openRawLink(const print::PrinterAddress& address, const std::string& jobName,
    const RawLinkLimits& limits)
{
    switch (address.link) {
    case print::RawLinkKind::CupsQueue:
#ifdef TARNVEL_PRINT_CUPS
        return openCups(address, jobName);
#else
        break;
#endif
    case print::RawLinkKind::Tcp:
#ifndef _WIN32
        return rawlinks::openTcp(address, limits);
#else
        break;
#endif
    case print::RawLinkKind::Device:
    case print::RawLinkKind::Serial:
#ifndef _WIN32
        return rawlinks::openDevice(address, limits);
#else
        break;
#endif
    case print::RawLinkKind::Usb:
#ifndef _WIN32
        return rawlinks::openUsb(address, limits);
#else
        break;
#endif
    }
    (void)jobName;
    (void)limits;
    return linkError(CoreError::PrinterMissing, "this kind of printer link is not available here", address);
}

} // namespace tarnvel::engine
