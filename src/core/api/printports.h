#pragma once

#include "core/api/apiclient.h"
#include "core/api/reading.h"
#include "core/common/clock.h"
#include "core/common/result.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarnvel::api {

// One print port the enterprise defined on the server: a named print station, not a printer.
struct PrintPort {
    std::string name; // "PRTNAME", the display text
    std::string id;   // "PRTID", sent as prtid with the queue requests
    bool operator==(const PrintPort&) const = default;
};

// The model behind ComboBoxPrint: items in the server's order, an optional selection and the
// "loaded" mark that says whether the list was filled for the current account.
class PrintPortList {
public:
    const std::vector<PrintPort>& items() const { return m_items; }
    bool empty() const { return m_items.empty(); }
    std::optional<std::size_t> selectedIndex() const { return m_selected; }
    // The selected item, or null when nothing is selected.
    const PrintPort* selected() const;

    bool loaded() const { return m_loaded; }
    void setLoaded(bool loaded) { m_loaded = loaded; }

    // Empties items and selection; the mark is left alone.
    void clear();
    void add(PrintPort port);
    // An index outside the list clears the selection.
    void select(std::optional<std::size_t> index);
    // Selects the first item whose id equals `id` without regard to ASCII letter case; clears
    // the selection and returns false when there is none.
    bool selectById(std::string_view id);

private:
    std::vector<PrintPort> m_items;
    std::optional<std::size_t> m_selected;
    bool m_loaded = false;
};

// myLoadprint: fills `ports` with the account's print ports ("printsetlistx", ten a page, a pause
// of 500 ms after every page) unless the list is already loaded, then marks it loaded and
// preselects `pPrintidstr`. A "syserror" page ends the loading quietly with the items read so far.
// A response that is not a JSON object or lacks "total" or "rows" is returned as an error;
// `lastResponse`, when given, receives every response that parsed as a JSON object.
Result<void> myLoadprint(ApiClient& api, PrintPortList& ports, std::string_view pPrintidstr,
    Sleeper& sleeper, read::Json* lastResponse = nullptr);

} // namespace tarnvel::api
