#pragma once

#include "core/print/catalogue.h"

#include <vector>

// The tables of the barcode labels and the cashier shift report, as data.
namespace tarnvel::labels {

inline constexpr std::int64_t LabelProgid = 1015;
inline constexpr std::int64_t ShiftProgid = 1208;

// One record per label, in "B": fields in definition order with their row members.
const std::vector<print::FieldSpec>& labelFields();

// The shift report's four tables: header "A", sales "B", payments "C", expenses "D". The
// header's "收银员" and the sales table's "商品" are computed by the printer.
struct ShiftTables {
    std::vector<print::FieldSpec> header;
    std::vector<print::FieldSpec> sales;
    std::vector<print::FieldSpec> payments;
    std::vector<print::FieldSpec> expenses;
};
const ShiftTables& shiftTables();

} // namespace tarnvel::labels
