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

// Whether the further request of the type carries a value of the header object; the others
// carry only the document number or the type.
bool needsHeader(Further kind, const DocumentType& type);
// The payload of the further request; `header` may be none where !needsHeader(kind, type). A
// header value that does not read fails the job.
api::PayloadBuilder furtherPayload(Further kind, const DocumentType& type, const Json* header, std::string_view noteno);
api::PayloadBuilder furtherPayload(Further kind, const HeaderWork& work);

// Makes one further request of the type and writes what it yields into the header record. False
// when the server refused it: its failure word is then appended to the job's line.
bool runFurther(PrinterDeps& deps, Further kind, HeaderWork& work);

// The custom page header and footer as the templates print them: "&nbsp;" becomes a space; in
// the footer "<br/> " first becomes a carriage return.
std::string customHeaderText(std::string_view text);
std::string customFooterText(std::string_view text);

} // namespace tarnvel::print
