#pragma once

#include <string>
#include <vector>

// Module matrices of the barcodes a label printer draws natively, from zint, so that the
// simulated printer draws them with whole-dot modules as a real one does.
namespace tarnvel::printersim {

using Modules = std::vector<std::vector<bool>>; // rows of modules, true: black

// Code 128 as one row of modules (quiet zones not included); empty when the content cannot be
// encoded (empty, too long).
Modules code128Modules(const std::string& content);
// QR code at error correction level 'L', 'M', 'Q' or 'H' (anything else: 'M'); empty when the
// content cannot be encoded.
Modules qrModules(const std::string& content, char level);

} // namespace tarnvel::printersim
