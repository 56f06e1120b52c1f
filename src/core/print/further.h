#pragma once

#include "core/print/jobsteps.h"

namespace tarnvel::print {

// What the further requests of one job share: the header object and record, and the sums a
// later request needs from an earlier one.
struct HeaderWork {
    const DocumentType& type;
    const Json& header; // the header object of the header response
    MemTable& table;    // Tableh, its record appended and not yet posted
    std::string noteno;
    Currency paid; // the purchase payments without the allowance
};

// Makes one further request of the type and writes what it yields into the header record. False
// when the server refused it: its failure word is then appended to the job's line.
bool runFurther(PrinterDeps& deps, Further kind, HeaderWork& work);

// The custom page header and footer as the templates print them: "&nbsp;" becomes a space; in
// the footer "<br/> " first becomes a carriage return.
std::string customHeaderText(std::string_view text);
std::string customFooterText(std::string_view text);

} // namespace tarnvel::print
