#pragma once

#include "core/common/errorcode.h"

#include <string_view>

namespace tarnvel::designer {

// The error codes of the designer.
enum class DesignerError {
    Printer, // the printer of a printed preview
};

constexpr std::string_view errorSpelling(DesignerError code)
{
    switch (code) {
    case DesignerError::Printer: return "printer";
    }
    return {};
}

} // namespace tarnvel::designer
