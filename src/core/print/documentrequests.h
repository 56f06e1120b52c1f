#pragma once

#include "core/print/jobsteps.h"

#include <string>

namespace tarnvel::print {

// The header request of a document.
api::PayloadBuilder headerPayload(const DocumentType& type, const std::string& idstr, const std::string& noteno);
// A detail page request of a document, pages counted from 1.
api::PayloadBuilder detailPayload(const DocumentType& type, const PrintOptions& options, const std::string& noteno, int page);
// The action of the detail pages of a layout.
std::string_view detailAction(Layout layout);

// The requests of one document sent ahead, so that their answers are under way together while
// the pipeline reads them one by one, in its own order, exactly as without them. The data
// dependencies give three rounds: the header, detail page 1 and the further requests that need
// only the document number go out together at the start; the further requests that need the
// header as soon as it is read; the remaining detail pages once page 1 gave the total. At most
// `options.pipeline` are under way at once; with 1 nothing is sent ahead and every request goes
// out when the pipeline asks for it.
//
// A request sent ahead that the pipeline then does not make (the header failed, a further
// request was refused) costs the server one read; an answer not taken is dropped when the
// document ends, so that nothing carries over to another job.
class DocumentAhead {
public:
    // Forgets what was sent ahead for other jobs; what this one (queue id `id`) did not take is
    // forgotten when it ends.
    DocumentAhead(PrinterDeps& deps, const DocumentType& type, const PrintOptions& options, std::int64_t id,
        const std::string& idstr, const std::string& noteno);
    ~DocumentAhead();
    DocumentAhead(const DocumentAhead&) = delete;
    DocumentAhead& operator=(const DocumentAhead&) = delete;

    // The first round.
    void start();
    // The second round, once the header object is read.
    void afterHeader(const Json& header);

private:
    bool enabled() const { return m_options.pipeline > 1; }
    void send(std::string_view action, const api::PayloadBuilder& payload);

    PrinterDeps& m_deps;
    const DocumentType& m_type;
    const PrintOptions& m_options;
    std::int64_t m_id;
    const std::string& m_idstr;
    const std::string& m_noteno;
};

// The second round of a document's requests: the further requests that need the header, and
// the detail pages after the first once its answer gave the total (waited for when `wait` says
// so; else the pages wait for the document's own turn when page 1 is not in yet).
void sendSecondRound(PrinterDeps& deps, const DocumentType& type, const PrintOptions& options, std::int64_t id,
    const std::string& noteno, const Json& header, api::ApiClient::Wait wait);

// The next job's requests (PrinterDeps::nextJob), one job ahead and no more, so that its data is
// in by the time it is dispatched: its first round as the job in hand starts, its second once
// the job in hand has its data, before the printout and the acknowledgement, where the first
// round's answers have come by then (the job in hand never waits for them). Nothing when no
// document job follows or `options.pipeline` is 1.
void sendFirstRoundOfNextJob(PrinterDeps& deps, const PrintOptions& options);
void sendSecondRoundOfNextJob(PrinterDeps& deps, const PrintOptions& options);

} // namespace tarnvel::print
