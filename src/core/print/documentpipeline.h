#pragma once

#include "core/print/documentrequests.h"
#include "core/print/jobsteps.h"

namespace tarnvel::print {

// Prints one queued document of a catalogued type in the type's layout: template, header request,
// header record, further requests, detail pages, output and acknowledgement. Every outcome is
// logged on the job's line; the result tells the queue check whether to go on.
//
// `idstr` is the document id, sent unquoted: anything but a JSON number fails the job before a
// request is sent. The document number is sent whole and written to "单据号" cut to its width.
JobEnd printDocument(PrinterDeps& deps, const DocumentType& type, std::int64_t id, const std::string& idstr,
    const std::string& noteno);

} // namespace tarnvel::print
