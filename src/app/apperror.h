#pragma once

#include "core/common/errorcode.h"

#include <string_view>

namespace tarnvel::app {

// The error codes of the window.
enum class AppError {
    History, // the history dialog
    Preview, // a preview that cannot be shown
};

constexpr std::string_view errorSpelling(AppError code)
{
    switch (code) {
    case AppError::History: return "history";
    case AppError::Preview: return "preview";
    }
    return {};
}

} // namespace tarnvel::app
