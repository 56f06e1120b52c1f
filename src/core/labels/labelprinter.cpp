/*
 * Prints the barcode labels of one employee and the report of one cashier shift. Both jobs go
 * through the same steps in order: normalise the id, load the template, hold for the printer,
 * rebuild and fill the shared tables in deps.tables from the server's answers, then output and
 * acknowledge. A step that returns a JobEnd ends the job there, before any output. Errors raised
 * while the tables are filled travel as JobFailure to the catch block, which reports them and also
 * skips the output.
 */
#include "core/labels/labelprinter.h"

#include "core/catalogue/labelcatalogue.h"
#include "core/common/coreerror.h"

#include "core/api/paging.h"

#include <cmath>

namespace tarnvel::labels {

using namespace print;
namespace read = api::read;

namespace {

    // "AMOUNT": the number of copies, its text read as a decimal number and truncated.
    std::int64_t copiesOf(const Json& row)
    {
        const auto it = row.find("AMOUNT");
        if (it == row.end())
            failJob(makeError(CoreError::MissingKey, "required key missing", "AMOUNT"));
        // Truncation gives 2 for 2.9. The bounds are applied to the double because casting one
        // outside the 64-bit range is undefined; -7 comes back as -1, which the caller treats as
        // no copies.
        if (it->is_number()) {
            const double value = std::trunc(it->get<double>());
            // Anything beyond the bound is refused by the caller; no need to keep its size.
            return value > static_cast<double>(MaxLabelsPerJob) ? MaxLabelsPerJob + 1
                                                                : static_cast<std::int64_t>(std::max(value, -1.0));
        }
        // A count sent as text is returned without these bounds, so the caller's limit test has to
        // cope with very large and negative values.
        if (it->is_string()) {
            if (const auto whole = wholePart(it->get<std::string>()))
                return *whole;
        }
        failJob(makeError(CoreError::BadNumber, "label count is not a number", "AMOUNT"));
    }

    // The id of a queue row as the server sent it, normalised to its whole number.
    std::optional<std::string> normalisedId(const std::string& text)
    {
        const auto whole = wholePart(text);
        if (!whole)
            return std::nullopt;
        // Rebuilding the text from the integer leaves only digits and an optional minus sign for
        // the payload.
        return std::to_string(*whole);
    }

} // namespace

JobEnd printLabels(PrinterDeps& deps, std::int64_t id, const std::string& epidText, const std::string& houseid)
{
    const PrintOptions options = deps.options();
    const auto epid = normalisedId(epidText);
    if (!epid) {
        deps.log.myShowAndSCROLL("商品条码 " + epidText + std::string(DataFaultWord) + "员工编号不是数字");
        return JobEnd::JobFault;
    }
    const std::string path = templatePath(deps, templateFile(LabelProgid));
    if (const auto ended = loadTemplate(deps, path))
        return *ended;
    if (const auto held = holdForPrinter(deps, options))
        return *held;
    deps.log.myShowAndSCROLL("正在打印 商品条码 " + *epid + " ... ");

    try {
        MemTable& table = deps.tables.Tablem;
        const auto& fields = labelFields();
        rebuild(table, fields);
        // Both variables live outside the callbacks, so the limit covers the whole job and not one
        // page.
        std::int64_t labels = 0;
        bool tooMany = false;
        api::Pager pager;
        pager.fetch = [&](int page) -> std::optional<api::ListPage> {
            api::PayloadBuilder payload;
            payload.bare("rows", api::PageRows).bare("page", page).bare("houseid", houseid).bare("epid", *epid);
            if (options.barid)
                payload.bare("idbj", 1);
            payload.bare("sortfs", options.sortfs);
            Json answer = callApi(deps, "warebarprintlist", payload);
            if (read::hasSyserror(answer)) {
                deps.log.myShowAndSCROLL(InterfaceFailedLine);
                return std::nullopt;
            }
            // Read before the answer is moved into the page; as the second initialiser it would
            // see a moved-from object.
            const std::int64_t total = listTotal(answer);
            return api::ListPage { std::move(answer), total };
        };
        pager.rows = [&](const Json& answer) {
            for (const Json& row : listObjects(answer, "rows")) {
                const std::int64_t copies = copiesOf(row);
                // The subtraction cannot overflow, while labels + copies could. With 99990 labels
                // counted, a row of 10 passes and a row of 20 is refused before its first copy is
                // appended.
                if (copies > MaxLabelsPerJob - labels) {
                    deps.log.myShowAndSCROLL(TooManyLabelsWord, "+");
                    tooMany = true;
                    return false;
                }
                for (std::int64_t copy = 0; copy < copies; ++copy)
                    appendRecord(table, fields, row);
                // A negative count appends nothing and must not lower the total, or later rows
                // could slip under the limit.
                labels += std::max<std::int64_t>(copies, 0);
            }
            return true;
        };
        // tooMany separates a refused row, which is a job fault, from paging stopped by a syserror
        // answer, which counts as handled.
        if (api::readPages(pager) == api::PagingEnd::Ended)
            return tooMany ? JobEnd::JobFault : JobEnd::Handled;
    } catch (const JobFailure& failure) {
        return reportFailure(deps.log, failure);
    }
    return outputAndAcknowledge(deps, options, id, "err4", epidText, templateFile(LabelProgid),
        print::HistoryDocument { LabelProgid, labelType().caption });
}

JobEnd printShift(PrinterDeps& deps, std::int64_t id, const std::string& classidText)
{
    const PrintOptions options = deps.options();
    const auto classid = normalisedId(classidText);
    if (!classid) {
        deps.log.myShowAndSCROLL("交班表 " + classidText + std::string(DataFaultWord) + "班次编号不是数字");
        return JobEnd::JobFault;
    }
    const std::string path = templatePath(deps, templateFile(ShiftProgid));
    if (const auto ended = loadTemplate(deps, path))
        return *ended;
    if (const auto held = holdForPrinter(deps, options))
        return *held;
    deps.log.myShowAndSCROLL("正在打印 交班表  ... ");

    try {
        const DocumentType& spec = shiftType();
        // The tables are rebuilt before the request, so the early returns below do not leave an
        // earlier job's rows in them.
        rebuild(deps.tables.Tableh, spec.header);
        rebuild(deps.tables.Tablem, spec.detail);
        rebuild(deps.tables.tablec, spec.tablec);
        rebuild(deps.tables.tabled, spec.tabled);

        api::PayloadBuilder payload;
        payload.bare("classid", *classid);
        const Json answer = callApi(deps, "houseworktotalx", payload);
        if (read::hasSyserror(answer)) {
            deps.log.myShowAndSCROLL(InterfaceFailedLine);
            return JobEnd::Handled;
        }
        // An unknown shift: nothing to print, and the job stays queued.
        if (take(read::integer(answer, "result")) == 0)
            return JobEnd::Handled;

        MemTable& header = deps.tables.Tableh;
        take(header.append());
        writeFields(header, spec.header, answer, {});
        // No member of the answer names the cashier; the operator whose session prints the
        // report is the one who handed the shift over at this station.
        take(header.setText("收银员", deps.api.session().pUsername));
        take(header.post());

        // Sales rows are appended by hand because their computed field must be written between
        // append and post; payments and expenses go through appendRecord.
        for (const Json& sale : listObjects(answer, "XSLIST")) {
            MemTable& sales = deps.tables.Tablem;
            take(sales.append());
            writeFields(sales, spec.detail, sale, {});
            // Joined without a separator: "衬衫" and "A12" give "衬衫A12".
            take(sales.setText("商品", take(read::text(sale, "WARENAME")) + take(read::text(sale, "WARENO"))));
            take(sales.post());
        }
        for (const Json& payment : listObjects(answer, "PAYCURRLIST"))
            appendRecord(deps.tables.tablec, spec.tablec, payment);
        for (const Json& expense : listObjects(answer, "FYLIST"))
            appendRecord(deps.tables.tabled, spec.tabled, expense);
    } catch (const JobFailure& failure) {
        return reportFailure(deps.log, failure);
    }
    return outputAndAcknowledge(deps, options, id, "err4", classidText, templateFile(ShiftProgid),
        print::HistoryDocument { ShiftProgid, shiftType().caption });
}

} // namespace tarnvel::labels
