#pragma once

#include "core/common/errorcode.h"

#include <string_view>

namespace tarnvel::cli {

// The error codes of the headless runner.
enum class CliError {
    PdfFolder,
    NoFile,
};

constexpr std::string_view errorSpelling(CliError code)
{
    switch (code) {
    case CliError::PdfFolder: return "pdf-folder";
    case CliError::NoFile: return "no-file";
    }
    return {};
}

} // namespace tarnvel::cli
