/*
 * Asks the local CUPS server over IPP how a print job stands and what holds it up.
 * CupsJobWatch::status sends one request for the job and, unless that shows it finished or gives
 * no usable answer, a second one for its printer, then folds both into one SpoolStatus. The
 * printer's reason keywords pass through issueOfReasons, which picks the single issue to show. All
 * calls go through the table that cupsLibrary() returns, which can be null, so the public
 * functions that talk to CUPS test it first.
 */
#include "engine/output/cupsjobwatch.h"

#include "engine/output/cupslibrary.h"
#include "engine/output/systemspoolwatch.h"

#include <array>
#include <cstdio>
#include <string_view>

namespace tarnvel::engine {

namespace {

    using print::PrinterIssue;
    using print::SpoolJobState;
    using print::SpoolStatus;

    // Dereferences without a test; call it after cupsLibrary() has been found non-null.
    const CupsLibrary& cups() { return *cupsLibrary(); }

    // One IPP request on the default connection; the answer is freed with the object.
    struct Answer {
        // Null when no answer came. Each answer stays in the one local that received it, since the
        // destructor deletes it.
        ipp_t* ipp = nullptr;
        ~Answer()
        {
            if (ipp)
                cups().deleteIpp(ipp);
        }
        ipp_attribute_t* find(const char* name, ipp_tag_t tag) const { return cups().findAttribute(ipp, name, tag); }
        int integer(const char* name, ipp_tag_t tag, int fallback) const
        {
            ipp_attribute_t* attr = find(name, tag);
            // Reads the first value. An attribute that is missing or of another type than `tag`
            // gives the fallback.
            return attr ? cups().getInteger(attr, 0) : fallback;
        }
        std::string text(const char* name, ipp_tag_t tag) const
        {
            ipp_attribute_t* attr = find(name, tag);
            const char* value = attr ? cups().getString(attr, 0, nullptr) : nullptr;
            // The characters belong to the answer, so they are copied into a string that may
            // outlive it.
            return value ? value : "";
        }
    };

    std::string printerUri(const std::string& queue)
    {
        char uri[1024];
        if (cups().assembleUri(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost", 0, "/printers/%s",
                queue.c_str())
            < HTTP_URI_STATUS_OK)
            return {};
        return uri;
    }

    ipp_t* request(ipp_op_t operation, const std::string& uri, std::initializer_list<const char*> wanted)
    {
        ipp_t* ipp = cups().newRequest(operation);
        cups().addString(ipp, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri.c_str());
        // The server is asked for these attributes alone, so one that is read from the answer
        // later must be named here, or its reader sees the fallback. CUPS copies the strings into
        // the request, so the array may go when this returns.
        const std::vector<const char*> names(wanted);
        cups().addStrings(ipp, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", static_cast<int>(names.size()),
            nullptr, names.data());
        return ipp;
    }

    // A reason that holds jobs: its keyword without the "-error" suffix; "-warning" and
    // "-report" only inform.
    std::string_view holdingKeyword(std::string_view reason)
    {
        // "toner-low-warning" gives an empty view, which matches no keyword of the table in
        // issueOfReasons.
        for (const std::string_view informs : { std::string_view("-warning"), std::string_view("-report") })
            if (reason.size() > informs.size() && reason.substr(reason.size() - informs.size()) == informs)
                return {};
        constexpr std::string_view error = "-error";
        // "media-jam-error" becomes "media-jam", and a bare "media-jam" stays as it is, so both
        // match the same entry.
        if (reason.size() > error.size() && reason.substr(reason.size() - error.size()) == error)
            reason.remove_suffix(error.size());
        return reason;
    }

} // namespace

PrinterIssue issueOfReasons(const std::vector<std::string>& reasons, bool stopped)
{
    struct Keyword {
        std::string_view keyword;
        PrinterIssue issue;
    };
    // In the order the operator deals with them: what stops the paper before the rest.
    static constexpr std::array Keywords {
        Keyword { "paused", PrinterIssue::QueueStopped },
        Keyword { "media-empty", PrinterIssue::PaperOut },
        Keyword { "media-needed", PrinterIssue::PaperOut },
        Keyword { "media-jam", PrinterIssue::PaperJam },
        Keyword { "door-open", PrinterIssue::DoorOpen },
        Keyword { "cover-open", PrinterIssue::DoorOpen },
        Keyword { "interlock-open", PrinterIssue::DoorOpen },
        Keyword { "offline", PrinterIssue::Offline },
        Keyword { "connecting-to-device", PrinterIssue::Offline },
        Keyword { "timed-out", PrinterIssue::Offline },
        Keyword { "shutdown", PrinterIssue::Offline },
        Keyword { "marker-supply-empty", PrinterIssue::PrinterFault },
        Keyword { "toner-empty", PrinterIssue::PrinterFault },
    };
    // The table is the outer loop, so its order decides and not the order the printer reports in:
    // "door-open" followed by "media-empty" gives PaperOut. A new keyword belongs at the place of
    // its urgency.
    for (const Keyword& known : Keywords) {
        for (const std::string& reason : reasons)
            if (holdingKeyword(reason) == known.keyword)
                return known.issue;
    }
    // A printer that has stopped for a reason not in the table still counts as trouble.
    return stopped ? PrinterIssue::QueueStopped : PrinterIssue::None;
}

print::SpoolStatus CupsJobWatch::status(const print::SpooledJob& job)
{
    SpoolStatus status;
    if (!cupsLibrary()) {
        status.issue = PrinterIssue::NoSpooler;
        return status;
    }
    const std::string uri = printerUri(job.queue);
    ipp_t* jobRequest = request(IPP_OP_GET_JOB_ATTRIBUTES, uri, { "job-state", "job-state-reasons" });
    cups().addInteger(jobRequest, IPP_TAG_OPERATION, IPP_TAG_INTEGER, "job-id", job.jobId);
    // doRequest frees the request it is given, so the answer is all that is left to release.
    const Answer jobAnswer { cups().doRequest(CUPS_HTTP_DEFAULT, jobRequest, "/") };
    // Kept at once, because the next request overwrites the last error.
    const ipp_status_t jobStatus = cups().lastError();
    // Tested before the general failure below, which would otherwise report a job that is gone as
    // a missing spooler.
    if (jobStatus == IPP_STATUS_ERROR_NOT_FOUND) {
        // Purged from the history, or a queue that went with its jobs.
        status.state = SpoolJobState::Ended;
        status.issue = PrinterIssue::JobGone;
        return status;
    }
    // IPP_STATUS_OK_EVENTS_COMPLETE is the highest of the success codes; redirects and errors lie
    // above it. The state is left alone here, as nothing was learned about the job.
    if (!jobAnswer.ipp || jobStatus > IPP_STATUS_OK_EVENTS_COMPLETE) {
        status.issue = PrinterIssue::NoSpooler;
        status.message = cups().lastErrorString() ? cups().lastErrorString() : "";
        return status;
    }
    // An answer without a job state counts as pending and goes on to the printer. Completed,
    // cancelled and aborted jobs return at once, as the printer's condition no longer matters to
    // them.
    switch (jobAnswer.integer("job-state", IPP_TAG_ENUM, IPP_JSTATE_PENDING)) {
    case IPP_JSTATE_COMPLETED:
        status.state = SpoolJobState::Completed;
        return status;
    case IPP_JSTATE_CANCELED:
        status.state = SpoolJobState::Ended;
        status.issue = PrinterIssue::JobCancelled;
        return status;
    case IPP_JSTATE_ABORTED:
        status.state = SpoolJobState::Ended;
        status.issue = PrinterIssue::JobAborted;
        return status;
    // Held and stopped are provisional: the printer's own issue, if it has one, replaces them
    // below.
    case IPP_JSTATE_HELD:
        status.issue = PrinterIssue::JobHeld;
        break;
    case IPP_JSTATE_STOPPED:
        status.issue = PrinterIssue::JobStopped;
        break;
    default:
        break;
    }

    // Still to print: what the queue and the printer say holds it.
    ipp_t* printerRequest = request(IPP_OP_GET_PRINTER_ATTRIBUTES, uri,
        { "printer-state", "printer-state-reasons", "printer-state-message", "queued-job-count" });
    const Answer printer { cups().doRequest(CUPS_HTTP_DEFAULT, printerRequest, "/") };
    // Without word from the printer, what the job itself told still stands.
    if (!printer.ipp || cups().lastError() > IPP_STATUS_OK_EVENTS_COMPLETE)
        return status;
    std::vector<std::string> reasons;
    if (ipp_attribute_t* attr = printer.find("printer-state-reasons", IPP_TAG_KEYWORD)) {
        // The attribute can hold several keywords at once, so all its values are read.
        for (int i = 0; i < cups().getCount(attr); ++i)
            if (const char* reason = cups().getString(attr, i, nullptr))
                reasons.emplace_back(reason);
    }
    const bool stopped = printer.integer("printer-state", IPP_TAG_ENUM, IPP_PSTATE_IDLE) == IPP_PSTATE_STOPPED;
    // The queue's trouble comes first: a job stopped by a stopped queue is resumed with it.
    if (const PrinterIssue issue = issueOfReasons(reasons, stopped); issue != PrinterIssue::None)
        status.issue = issue;
    status.message = printer.text("printer-state-message", IPP_TAG_TEXT);
    // An answer that leaves the count out is shown as no jobs waiting.
    status.jobsWaiting = printer.integer("queued-job-count", IPP_TAG_INTEGER, 0);
    return status;
}

std::string cupsJobName(int jobId)
{
    // CUPS numbers its jobs from 1, so 0 or less cannot name one.
    if (!cupsLibrary() || jobId <= 0)
        return {};
    char uri[256];
    std::snprintf(uri, sizeof uri, "ipp://localhost/jobs/%d", jobId);
    ipp_t* ipp = cups().newRequest(IPP_OP_GET_JOB_ATTRIBUTES);
    cups().addString(ipp, IPP_TAG_OPERATION, IPP_TAG_URI, "job-uri", nullptr, uri);
    const char* wanted[] = { "job-name" };
    cups().addStrings(ipp, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", 1, nullptr, wanted);
    const Answer answer { cups().doRequest(CUPS_HTTP_DEFAULT, ipp, "/") };
    if (!answer.ipp)
        return {};
    // Empty as well when the answer carries no name.
    return answer.text("job-name", IPP_TAG_NAME);
}

// The caller owns the watch and sees the SpoolWatch interface. The library is not tested here;
// status does so at each call and reports NoSpooler without it.
std::unique_ptr<print::SpoolWatch> makeSystemSpoolWatch()
{
    return std::make_unique<CupsJobWatch>();
}

} // namespace tarnvel::engine
