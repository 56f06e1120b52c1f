#pragma once

#include "core/catalogue/catalogue.h"

#include <vector>

// The catalogue rows of the barcode labels and the cashier shift report.
namespace tarnvel::labels {

inline constexpr std::int64_t LabelProgid = 1015;
inline constexpr std::int64_t ShiftProgid = 1208;

// Both print from the standard layout's file name: "prt_1015.fr5", "prt_1208.fr5".
inline std::string templateFile(std::int64_t progid) { return print::templateFileName(print::Layout::Standard, progid); }

// One record per label in "B" (`detail`).
const print::DocumentType& labelType();
inline const std::vector<print::FieldSpec>& labelFields() { return labelType().detail; }
// Header "A" (`header`), sales "B" (`detail`), payments "C" (`tablec`), expenses "D" (`tabled`).
const print::DocumentType& shiftType();

} // namespace tarnvel::labels
