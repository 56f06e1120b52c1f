/*
 * Gives each failure of the release tool a code and a short text form, kept in a switch that has
 * to grow with the enum.
 */
#pragma once

#include "core/common/errorcode.h"

#include <string_view>

namespace tarnvel::release {

// The error codes of the release tool.
enum class ReleaseError {
    NoKey,
    BadKey,
    Sign,
    Read,
};

constexpr std::string_view errorSpelling(ReleaseError code)
{
    switch (code) {
    case ReleaseError::NoKey: return "no-key";
    case ReleaseError::BadKey: return "bad-key";
    case ReleaseError::Sign: return "sign";
    case ReleaseError::Read: return "read";
    }
    // Reached only by a value that is none of the enumerators.
    return {};
}

} // namespace tarnvel::release
