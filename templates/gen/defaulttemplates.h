#pragma once

#include "core/catalogue/catalogue.h"
#include "core/common/result.h"
#include "engine/model/model.h"

#include <string>
#include <vector>

// The templates shipped with the program: one per file the service loads, derived from the
// document catalogue (the fields each type's tables define) and a layout per kind of form.
namespace tarnvel::templategen {

struct DefaultTemplate {
    std::string fileName; // "prt_1302.fr5"
    engine::Report report;
};

// Every shipped template, in a fixed order: the standard types, the size-across types, the
// labels and the shift report.
std::vector<DefaultTemplate> defaultTemplates();

// Wholesale, purchase, transfer, count and order documents on the 241 mm continuous form.
engine::Report businessForm(const print::DocumentType& type);
// Money receipts and payments (header only) on a third of the continuous form.
engine::Report paymentForm(const print::DocumentType& type);
// Retail receipts on an 80 mm roll.
engine::Report receiptForm(const print::DocumentType& type);
// Size-across documents: fifteen size columns, headed by the records' own size names.
engine::Report sizeAcrossForm(const print::DocumentType& type);
// Hang tags with a Code 128 barcode.
engine::Report labelForm();
// The cashier's shift report on an 80 mm roll.
engine::Report shiftReportForm();

} // namespace tarnvel::templategen
