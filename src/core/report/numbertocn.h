#pragma once

#include "core/common/currency.h"

#include <string>

namespace tarnvel {

// The amount in Chinese capital numerals (大写金额), UTF-8; empty for zero.
std::string NumberToCN(Currency num0);
std::string Sumtostr(Currency curr);

} // namespace tarnvel
