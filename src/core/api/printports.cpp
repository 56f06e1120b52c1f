#include "core/api/printports.h"

#include "core/api/envelope.h"
#include "core/api/listrow.h"
#include "core/api/paging.h"
#include "core/common/coreerror.h"

#include <algorithm>

namespace tarnvel::api {

namespace {

bool sameIdIgnoringCase(std::string_view a, std::string_view b)
{
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    // The size test must come first, as std::equal would otherwise read past a shorter b.
    return a.size() == b.size()
        && std::equal(a.begin(), a.end(), b.begin(), [&](char x, char y) { return lower(x) == lower(y); });
}

} // namespace

// The pointer refers into the vector, so do not keep it across add or clear.
const PrintPort* PrintPortList::selected() const
{
    return m_selected ? &m_items[*m_selected] : nullptr;
}

void PrintPortList::clear()
{
    m_items.clear();
    // selected() indexes without a check, so the index must not outlive the items.
    m_selected.reset();
}

void PrintPortList::add(PrintPort port)
{
    m_items.push_back(std::move(port));
}

void PrintPortList::select(std::optional<std::size_t> index)
{
    // Index 3 in a list of three ports selects nothing.
    m_selected = index && *index < m_items.size() ? index : std::nullopt;
}

bool PrintPortList::selectById(std::string_view id)
{
    for (std::size_t i = 0; i < m_items.size(); ++i) {
        if (sameIdIgnoringCase(m_items[i].id, id)) {
            m_selected = i;
            return true;
        }
    }
    m_selected.reset();
    return false;
}

Result<void> myLoadprint(ApiClient& api, PrintPortList& ports, std::string_view pPrintidstr,
    Sleeper& sleeper, read::Json* lastResponse)
{
    if (ports.loaded())
        return {};
    ports.clear();

    // A refusal ("syserror") ends the list as it stands; anything unreadable is reported.
    Result<void> outcome;
    const auto failed = [&](const Error& error) {
        outcome = error;
        return false;
    };
    const auto noPage = [&](const Error& error) -> std::optional<ListPage> {
        failed(error);
        return std::nullopt;
    };
    Pager pager;
    pager.pause = &sleeper;
    pager.fetch = [&](int page) -> std::optional<ListPage> {
        PayloadBuilder payload;
        payload.bare("page", page).bare("rows", PageRows).str("fieldlist", "prtid,prtname");
        const auto body = api.call("printsetlistx", payload, BlockForm::Session);
        if (!body)
            return noPage(body.error());
        auto response = read::object(*body);
        if (!response)
            return noPage(response.error());
        if (lastResponse)
            *lastResponse = *response;
        if (read::hasSyserror(*response))
            return std::nullopt;
        const auto total = read::total(*response);
        if (!total)
            return noPage(total.error());
        if (*total > MaxListRows)
            return noPage(makeError(CoreError::TooManyRows, "total above " + std::to_string(MaxListRows), "total"));
        return ListPage { std::move(*response), *total };
    };
    pager.rows = [&](const read::Json& answer) {
        const auto rows = read::list(answer, "rows");
        if (!rows)
            return failed(rows.error());
        for (const auto& element : *rows) {
            const auto row = listRow(element);
            if (!row)
                return failed(row.error());
            auto name = read::text(*row, "PRTNAME");
            auto id = read::text(*row, "PRTID");
            if (!name || !id)
                return failed(name ? id.error() : name.error());
            ports.add(PrintPort { std::move(*name), std::move(*id) });
        }
        return true;
    };
    readPages(pager);
    // However the loop was left, the list counts as loaded and the stored port is preselected:
    // an error is reported to the login, which ends the attempt.
    ports.setLoaded(true);
    ports.selectById(pPrintidstr);
    return outcome;
}

} // namespace tarnvel::api
