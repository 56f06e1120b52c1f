/*
 * Takes one queued document through the template and printer checks, fills the header and detail
 * tables from the server's answers, then hands over to output and acknowledgement. The header is
 * read first because further requests draw on its object and write into its still open record. A
 * step that has logged its own word returns Ended, which becomes JobEnd::Handled; a JobFailure
 * thrown while the data is read is reported in one place.
 */
#include "core/print/documentpipeline.h"

#include "core/api/listrow.h"
#include "core/api/paging.h"
#include "core/common/coreerror.h"
#include "core/print/documentrequests.h"
#include "core/print/further.h"

namespace tarnvel::print {

namespace read = api::read;

namespace {

    enum class Step { Next, Ended };

    // Header request and record, then the further requests; the record is posted after the last.
    Step header(PrinterDeps& deps, const DocumentType& type, std::int64_t id, const std::string& idstr,
        const std::string& noteno, DocumentAhead& ahead)
    {
        const Json answer = callApi(deps, type.headerAction, headerPayload(type, idstr, noteno));
        if (read::hasSyserror(answer)) {
            deps.log.myShowAndSCROLL("err1 ", "+");
            return Step::Ended;
        }
        if (take(read::total(answer)) <= 0) {
            // The only failure that leaves the queue: the server no longer has the document.
            acknowledgeJob(deps, id);
            deps.log.myShowAndSCROLL(" no find ", "+");
            return Step::Ended;
        }
        const auto rows = answer.find("rows");
        // failJob must not return, since rows->front() below relies on a non-empty array.
        if (rows == answer.end() || !rows->is_array() || rows->empty())
            failJob(makeError(CoreError::BadRows, "header rows are not a non-empty array", type.headerAction));
        const Json object = take(api::listRow(rows->front(), "rows"));
        // Called before the record is written, so that the requests needing the header are under
        // way meanwhile. With sending ahead on, this also waits for the answer to detail page 1,
        // whose total decides how many more pages to ask for.
        ahead.afterHeader(object);

        MemTable& table = deps.tables.Tableh;
        rebuild(table, type.header);
        take(table.append());
        writeFields(table, type.header, object, noteno);
        for (const std::string& key : type.headerKeys) {
            if (!read::has(object, key))
                failJob(makeError(CoreError::MissingKey, "required key missing", key));
        }

        HeaderWork work { type, object, table, noteno, Currency {} };
        // The order of type.further counts: WareinPay leaves its sum in work.paid, and
        // PayBalNoteno reads it from there.
        for (const Further kind : type.further) {
            if (!runFurther(deps, kind, work))
                return Step::Ended;
        }
        take(table.post());
        return Step::Next;
    }

    Step details(PrinterDeps& deps, const DocumentType& type, const PrintOptions& options,
        const std::string& noteno)
    {
        MemTable& table = deps.tables.Tablem;
        rebuild(table, type.detail);
        api::Pager pager;
        pager.fetch = [&](int page) -> std::optional<api::ListPage> {
            Json answer = callApi(deps, detailAction(type.layout), detailPayload(type, options, noteno, page));
            if (read::hasSyserror(answer)) {
                if (type.retailWords)
                    deps.log.myShowAndSCROLL("err4", "+");
                else
                    deps.log.myShowAndSCROLL(InterfaceFailedLine);
                return std::nullopt;
            }
            // Read before the answer is moved: the braces below evaluate left to right, so a
            // listTotal call placed there would see a moved-from object.
            const std::int64_t total = listTotal(answer);
            return api::ListPage { std::move(answer), total };
        };
        pager.rows = [&](const Json& answer) {
            for (const Json& row : listObjects(answer, "rows"))
                appendRecord(table, type.detail, row);
            return true;
        };
        if (api::readPages(pager) == api::PagingEnd::Ended)
            return Step::Ended;
        return Step::Next;
    }

} // namespace

JobEnd printDocument(PrinterDeps& deps, const DocumentType& type, std::int64_t id, const std::string& idstr,
    const std::string& noteno)
{
    // DocumentAhead keeps references to options, idstr and noteno, so this local has to outlive
    // it.
    const PrintOptions options = deps.options();
    const std::string templateFile = templateFileName(type.layout, type.progid);
    const std::string path = templatePath(deps, templateFile);
    if (const auto ended = loadTemplate(deps, path))
        return *ended;
    if (const auto held = holdForPrinter(deps, options))
        return *held;
    deps.log.myShowAndSCROLL("正在打印 " + noteno + " ... ");
    try {
        // Answers sent ahead and not read are dropped when the document's data is in (or when
        // it failed), before anything is printed.
        DocumentAhead ahead(deps, type, options, id, idstr, noteno);
        ahead.start();
        // Has to follow the construction of `ahead`, whose constructor drops everything sent ahead
        // for other ids and would take the next job's requests with it. Its destructor drops this
        // id only, so the next job's answers survive the end of the block.
        sendFirstRoundOfNextJob(deps, options);
        if (header(deps, type, id, idstr, noteno, ahead) == Step::Ended)
            return JobEnd::Handled;
        // The money documents print from the header alone; the detail table keeps what it has.
        if (!type.detailTable.empty() && details(deps, type, options, noteno) == Step::Ended)
            return JobEnd::Handled;
    } catch (const JobFailure& failure) {
        return reportFailure(deps.log, failure);
    }
    // This document's data is in: the next one's are fetched while it prints.
    sendSecondRoundOfNextJob(deps, options);
    // In a retail job's line "err4" already stands for a refused detail page, so the output step
    // gets "err5" there.
    return outputAndAcknowledge(deps, options, id, type.retailWords ? "err5" : "err4", noteno, templateFile,
        HistoryDocument { type.progid, type.caption });
}

} // namespace tarnvel::print
