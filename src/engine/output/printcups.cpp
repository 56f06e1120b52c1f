/*
 * Hands pages to CUPS as one PDF job, and answers whether a job with a given name ending was taken
 * and how fine a queue's default resolution is. Printing finds the destination, draws the pages
 * into memory and only then creates the job, so a drawing error leaves nothing in the queue. The
 * document then goes through start, write and finish in that order, and a failure in any of them
 * cancels the job. The calls share the default CUPS connection and its last error.
 */
#include "engine/output/printspooler.h"

#include "core/common/coreerror.h"
#include "engine/common/engineerror.h"

#include "core/print/reportoutput.h"
#include "engine/output/cupsjobwatch.h"
#include "engine/output/cupslibrary.h"
#include "engine/output/renderoutput.h"

#include <QBuffer>
#include <QPageSize>
#include <QSizeF>

#include <algorithm>
#include <cstdio>

namespace tarnvel::engine {

namespace {

    // libcups, once an entry point below found it.
    const CupsLibrary& cups()
    {
        // There is no null check here: the three public functions test cupsLibrary() before
        // anything else, and a new one has to do the same.
        return *cupsLibrary();
    }

    bool isDefault(const std::string& name)
    {
        // An empty name stands for the default printer; callers then pass null to getNamedDest,
        // which CUPS reads as the default destination.
        if (name.empty())
            return true;
        return std::equal(name.begin(), name.end(), std::string_view("default").begin(), std::string_view("default").end(),
            [](char a, char b) { return (a >= 'A' && a <= 'Z' ? a - 'A' + 'a' : a) == b; });
    }

    std::string lastCupsMessage()
    {
        const char* message = cups().lastErrorString();
        return message && *message ? message : "unknown error";
    }

    // The spooler's last refusal as one of the output errors.
    Error refusal(const std::string& queue)
    {
        // CUPS keeps only the status of its latest call, so this has to run before another call
        // replaces it.
        const ipp_status_t status = cups().lastError();
        if (status == IPP_STATUS_ERROR_NOT_ACCEPTING_JOBS)
            return makeError(CoreError::PrinterRejects, "the printer does not accept jobs: " + lastCupsMessage(), queue);
        if (status == IPP_STATUS_ERROR_NOT_FOUND)
            return makeError(CoreError::PrinterMissing, "printer not found", queue);
        return makeError(CoreError::SpoolFailed, lastCupsMessage(), queue);
    }

    // The paper of the first page: its standard name when it is one, else its size in mm.
    std::string media(const PreparedPage& page)
    {
        const QPageSize fuzzy(QSizeF(page.widthMm, page.heightMm), QPageSize::Millimeter, QString(), QPageSize::FuzzyMatch);
        if (fuzzy.id() != QPageSize::Custom)
            return fuzzy.key().toStdString();
        // Sizes are rounded to whole millimetres: an unmatched page of 80.4 by 199.6 mm becomes
        // "Custom.80x200mm".
        char text[64];
        std::snprintf(text, sizeof text, "Custom.%dx%dmm", static_cast<int>(page.widthMm + 0.5),
            static_cast<int>(page.heightMm + 0.5));
        return text;
    }

    // Owns the one destination getNamedDest returned. A copy would free it a second time, so it is
    // built in place and not passed on.
    struct Destination {
        cups_dest_t* dest = nullptr;
        ~Destination()
        {
            if (dest)
                cups().freeDests(1, dest);
        }
    };

    struct Options {
        int count = 0;
        cups_option_t* list = nullptr;
        // CUPS may move the list as it grows, so the count and the pointer are updated together on
        // each call.
        void add(const char* name, const std::string& value) { count = cups().addOption(name, value.c_str(), count, &list); }
        ~Options() { cups().freeOptions(count, list); }
    };

} // namespace

bool spooledJobNamed(const std::string& nameEnd)
{
    if (!cupsLibrary())
        return false;
    cups_job_t* jobs = nullptr;
    // Null asks for the jobs of all printers, 1 for the user's own only, and the last argument
    // includes finished ones. On a failure the count is not positive and the loop is skipped.
    const int count = cups().getJobs2(CUPS_HTTP_DEFAULT, &jobs, nullptr, 1, CUPS_WHICHJOBS_ALL);
    bool found = false;
    for (int i = 0; i < count && !found; ++i) {
        // A held job may be one whose document never arrived (Create-Job without Send-Document).
        const bool whole = jobs[i].state == IPP_JSTATE_PENDING || jobs[i].state == IPP_JSTATE_PROCESSING
            || jobs[i].state == IPP_JSTATE_STOPPED || jobs[i].state == IPP_JSTATE_COMPLETED;
        if (!whole)
            continue;
        // Get-Jobs may leave a name that is not ASCII out; the job itself tells it.
        std::string named = jobs[i].title ? jobs[i].title : "";
        if (named.empty())
            named = cupsJobName(jobs[i].id);
        const std::string_view title = named;
        // The length is compared first because the unsigned subtraction would wrap for a title
        // shorter than the ending. An empty ending matches the first whole job.
        found = title.size() >= nameEnd.size() && title.substr(title.size() - nameEnd.size()) == nameEnd;
    }
    cups().freeJobs(count, jobs);
    return found;
}

double queueDotsPerMm(const std::string& printer)
{
    if (!cupsLibrary())
        return 0;
    Destination destination { cups().getNamedDest(CUPS_HTTP_DEFAULT, isDefault(printer) ? nullptr : printer.c_str(), nullptr) };
    if (!destination.dest)
        return 0;
    cups_dinfo_t* info = cups().copyDestInfo(CUPS_HTTP_DEFAULT, destination.dest);
    if (!info)
        return 0;
    double dotsPerMm = 0;
    if (ipp_attribute_t* attr = cups().findDestDefault(CUPS_HTTP_DEFAULT, destination.dest, info, "printer-resolution")) {
        int yres = 0;
        ipp_res_t units = IPP_RES_PER_INCH;
        const int xres = cups().ippGetResolution(attr, 0, &yres, &units);
        // CUPS gives the resolution per inch or per centimetre: 600 per inch is about 23.6 dots
        // per mm, 120 per centimetre is 12. The result stays 0 when no resolution is known.
        if (xres > 0)
            dotsPerMm = units == IPP_RES_PER_CM ? xres / 10.0 : xres / 25.4;
    }
    // The attribute was looked up through this info, so it is freed only after the resolution has
    // been read.
    cups().freeDestInfo(info);
    return dotsPerMm;
}

Result<PrintReceipt> spoolPageStreamWithCups(const std::string& printerName, const std::string& jobName,
    const PageSource& pages)
{
    if (!cupsLibrary())
        return makeError(CoreError::PrinterMissing, "CUPS is not installed (libcups2)");
    const std::string& wanted = printerName;
    const bool useDefault = isDefault(wanted);
    Destination destination { cups().getNamedDest(CUPS_HTTP_DEFAULT, useDefault ? nullptr : wanted.c_str(), nullptr) };
    if (!destination.dest) {
        if (useDefault)
            return makeError(CoreError::PrinterMissing, "no default printer is set up");
        return makeError(CoreError::PrinterMissing, "printer not found", wanted);
    }
    const std::string queue = destination.dest->name;
    const std::string title = jobName.empty() ? std::string("Tarnvel") : jobName;

    // The pages are drawn into one PDF as they come; the job is submitted once it is complete.
    QBuffer pdf;
    pdf.open(QIODevice::WriteOnly);
    int copies = 1;
    std::string paper;
    {
        PdfPageWriter writer(pdf, title, true);
        Result<void> drawn = pages([&](const PreparedReport& report, std::size_t index) -> Result<void> {
            // An empty paper marks the first page, so paper and copies come from that page's
            // report alone. If it is still empty afterwards, no page arrived.
            if (paper.empty()) {
                paper = media(report.pages[index]);
                copies = report.copies;
            }
            return writer.add(report, index);
        });
        if (!drawn)
            return drawn.error();
        if (paper.empty())
            return makeError(EngineError::Print, "the report has no pages");
        // The fonts and the cross-reference table are written only at the end, so the buffer is no
        // complete PDF before this succeeds.
        if (Result<void> finished = writer.finish(); !finished)
            return finished.error();
    }

    Options options;
    options.add("copies", std::to_string(std::max(1, copies)));
    // Asks for whole sets: two copies of three pages come out as 1 2 3 1 2 3. A single copy needs
    // no such option.
    if (copies > 1)
        options.add("multiple-document-handling", "separate-documents-collated-copies");
    options.add("media", paper);

    // The job exists only once Create-Job answered with its id; a queue that rejects jobs or has
    // gone refuses it here. A stopped queue still takes it and holds it.
    const int job = cups().createJob(CUPS_HTTP_DEFAULT, queue.c_str(), title.c_str(), options.count, options.list);
    if (job <= 0)
        return refusal(queue);
    const auto abandon = [&] {
        // The error is read before the cancel, whose own status would otherwise take its place.
        // Without the cancel, a job lacking its document would stay in the queue.
        Error error = refusal(queue);
        cups().cancelJob2(CUPS_HTTP_DEFAULT, queue.c_str(), job, 0);
        return error;
    };
    // The final 1 marks this as the job's last document. CONTINUE means that the server is ready
    // for the data.
    if (cups().startDocument(CUPS_HTTP_DEFAULT, queue.c_str(), job, title.c_str(), CUPS_FORMAT_PDF, 1) != HTTP_STATUS_CONTINUE)
        return abandon();
    const QByteArray& bytes = pdf.data();
    // If the data cannot be sent, the open request is ended first, because the cancel goes over
    // the same connection.
    if (cups().writeRequestData(CUPS_HTTP_DEFAULT, bytes.constData(), static_cast<size_t>(bytes.size())) != HTTP_STATUS_CONTINUE) {
        (void)cups().finishDocument(CUPS_HTTP_DEFAULT, queue.c_str());
        return abandon();
    }
    // The successful IPP statuses are the lowest codes, up to this one, so a job taken with some
    // options ignored or substituted still counts as printed.
    if (cups().finishDocument(CUPS_HTTP_DEFAULT, queue.c_str()) > IPP_STATUS_OK_EVENTS_COMPLETE)
        return abandon();
    return PrintReceipt { queue, job };
}

} // namespace tarnvel::engine
