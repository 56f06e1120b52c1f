#pragma once

#include "core/common/errorcode.h"

#include <string_view>

namespace tarnvel::engine {

// The report engine's error codes. An output that fails in a way a job's log line explains
// (a missing printer, a full disk, a runaway layout) carries the CoreError of ReportOutput instead.
enum class EngineError {
    Template, // loading, checking or saving a template; where: the element or the file
    Expression, // an expression that does not parse; where: its text
    Edit, // an edit of a template refused
    Tables, // a tables file or text
    Print, // a report sent to a printer
    Barcode, // data a symbol cannot encode
    Output, // a PDF or image output
    Function, // registering a report function
    Preview, // no preview here
    PreparedPages, // a file of prepared pages; where: the byte where it broke, or the file
};

constexpr std::string_view errorSpelling(EngineError code)
{
    switch (code) {
    case EngineError::Template: return "template";
    case EngineError::Expression: return "expression";
    case EngineError::Edit: return "edit";
    case EngineError::Tables: return "tables";
    case EngineError::Print: return "print";
    case EngineError::Barcode: return "barcode";
    case EngineError::Output: return "output";
    case EngineError::Function: return "function";
    case EngineError::Preview: return "preview";
    case EngineError::PreparedPages: return "prepared-pages";
    }
    return {};
}

} // namespace tarnvel::engine
