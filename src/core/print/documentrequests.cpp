#include "core/print/documentrequests.h"

#include "core/api/listrow.h"
#include "core/api/paging.h"
#include "core/print/further.h"

namespace tarnvel::print {

api::PayloadBuilder headerPayload(const DocumentType& type, const std::string& idstr, const std::string& noteno)
{
    api::PayloadBuilder payload;
    payload.str("noteno", noteno).bare("id", idstr);
    if (type.showbalcurr)
        payload.bare("showbalcurr", 1);
    payload.str("fieldlist", type.fieldlist);
    return payload;
}

api::PayloadBuilder detailPayload(const DocumentType& type, const PrintOptions& options, const std::string& noteno, int page)
{
    api::PayloadBuilder payload;
    payload.bare("rows", api::PageRows).bare("page", page).str("tablename", type.detailTable).str("noteno", noteno);
    if (type.layout == Layout::Standard || type.sendsHzfs)
        payload.bare("hzfs", options.hzfs);
    payload.bare("sortfs", options.sortfs);
    return payload;
}

std::string_view detailAction(Layout layout)
{
    return layout == Layout::Standard ? "loadprintnotenox" : "loadprintnotenoh";
}

namespace {

    // The requests that need nothing but the queue row: the header, detail page 1 and the
    // further requests that carry only the document number or the type.
    void sendFirstRound(PrinterDeps& deps, const DocumentType& type, const PrintOptions& options, std::int64_t id,
        const std::string& idstr, const std::string& noteno)
    {
        const auto send = [&](std::string_view action, const api::PayloadBuilder& payload) {
            deps.api.prefetch(action, payload, options.pipeline, id);
        };
        send(type.headerAction, headerPayload(type, idstr, noteno));
        if (!type.detailTable.empty())
            send(detailAction(type.layout), detailPayload(type, options, noteno, 1));
        for (const Further kind : type.further) {
            if (!needsHeader(kind, type))
                send(furtherInfo(kind).action, furtherPayload(kind, type, nullptr, noteno));
        }
    }

} // namespace

DocumentAhead::DocumentAhead(PrinterDeps& deps, const DocumentType& type, const PrintOptions& options,
    std::int64_t id, const std::string& idstr, const std::string& noteno)
    : m_deps(deps)
    , m_type(type)
    , m_options(options)
    , m_id(id)
    , m_idstr(idstr)
    , m_noteno(noteno)
{
    m_deps.api.dropAheadBut(m_id);
}

DocumentAhead::~DocumentAhead() { m_deps.api.dropAheadOf(m_id); }

void DocumentAhead::send(std::string_view action, const api::PayloadBuilder& payload)
{
    m_deps.api.prefetch(action, payload, m_options.pipeline, m_id);
}

void DocumentAhead::start()
{
    if (enabled())
        sendFirstRound(m_deps, m_type, m_options, m_id, m_idstr, m_noteno);
}

void DocumentAhead::afterHeader(const Json& header)
{
    if (enabled())
        sendSecondRound(m_deps, m_type, m_options, m_id, m_noteno, header, api::ApiClient::Wait::Yes);
}

namespace {

    const DocumentType* nextType(const PrinterDeps& deps, const PrintOptions& options)
    {
        if (!deps.nextJob || !*deps.nextJob || options.pipeline <= 1)
            return nullptr;
        const NextJob& next = **deps.nextJob;
        return findDocumentType(next.sizeAcross ? Layout::SizeAcross : Layout::Standard, next.progid);
    }

} // namespace

void sendFirstRoundOfNextJob(PrinterDeps& deps, const PrintOptions& options)
{
    // An id that is not a JSON number makes a payload the builder refuses: nothing goes out.
    if (const DocumentType* type = nextType(deps, options)) {
        const NextJob& next = **deps.nextJob;
        sendFirstRound(deps, *type, options, next.id, next.idstr, next.noteno);
    }
}

void sendSecondRoundOfNextJob(PrinterDeps& deps, const PrintOptions& options)
{
    const DocumentType* type = nextType(deps, options);
    if (!type)
        return;
    const NextJob& next = **deps.nextJob;
    const auto headerText = headerPayload(*type, next.idstr, next.noteno).text();
    if (!headerText)
        return;
    // The job in hand never waits for the next one's answers.
    const std::optional<std::string> body = deps.api.peek(type->headerAction, *headerText, next.id, api::ApiClient::Wait::No);
    if (!body)
        return;
    // Read as leniently as needed to find the header object; what does not read is left for
    // the job, which reads its answer in its turn and ends on it as it would anyway.
    const Result<Json> answer = api::read::object(*body);
    if (!answer || api::read::isTransportFailure(*answer) || api::read::hasSyserror(*answer))
        return;
    const Result<std::int64_t> total = api::read::total(*answer);
    const auto rows = answer->find("rows");
    if (!total || *total <= 0 || rows == answer->end() || !rows->is_array() || rows->empty())
        return;
    const Result<Json> header = api::listRow(rows->front(), "rows");
    if (header)
        sendSecondRound(deps, *type, options, next.id, next.noteno, *header, api::ApiClient::Wait::No);
}

void sendSecondRound(PrinterDeps& deps, const DocumentType& type, const PrintOptions& options, std::int64_t id,
    const std::string& noteno, const Json& header, api::ApiClient::Wait wait)
{
    const auto send = [&](std::string_view action, const api::PayloadBuilder& payload) {
        deps.api.prefetch(action, payload, options.pipeline, id);
    };
    for (const Further kind : type.further) {
        if (!needsHeader(kind, type))
            continue;
        try {
            send(furtherInfo(kind).action, furtherPayload(kind, type, &header, noteno));
        } catch (const JobFailure&) {
            // A header value the request needs does not read: the pipeline fails the job on it
            // in its own turn.
        }
    }
    if (type.detailTable.empty())
        return;
    // Page 1 went out with the header; its total says how many pages follow. An answer that
    // does not read sends nothing more ahead: the pipeline reads it in its turn and fails or
    // ends there as it would anyway.
    const std::string_view action = detailAction(type.layout);
    const auto firstText = detailPayload(type, options, noteno, 1).text();
    if (!firstText)
        return;
    const std::optional<std::string> body = deps.api.peek(action, *firstText, id, wait);
    if (!body)
        return;
    const Result<Json> answer = api::read::object(*body);
    if (!answer || api::read::isTransportFailure(*answer) || api::read::hasSyserror(*answer))
        return;
    const Result<std::int64_t> total = api::read::total(*answer);
    if (!total || *total <= 0 || *total > api::MaxListRows)
        return;
    // The pager reads page after page while page × rows is not above the total.
    const std::int64_t lastPage = *total / api::PageRows + 1;
    for (std::int64_t page = 2; page <= lastPage; ++page)
        send(action, detailPayload(type, options, noteno, static_cast<int>(page)));
}

} // namespace tarnvel::print
