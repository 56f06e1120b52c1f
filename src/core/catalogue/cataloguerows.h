#pragma once

#include "core/catalogue/catalogue.h"

#include <vector>

// The rows of the catalogue, by the part of the service that prints them; documentCatalogue()
// joins them into the one table.
namespace tarnvel::print {

std::vector<DocumentType> standardRows(); // the fifteen document types, standard layout
std::vector<DocumentType> sizeAcrossRows(); // the eleven with a size-across layout
DocumentType labelRow(); // barcode labels, 1015
DocumentType shiftRow(); // the cashier shift report, 1208

} // namespace tarnvel::print
