#pragma once

#include "core/common/errorcode.h"

#include <string_view>

namespace tarnvel::platform {

// The error codes of the platform layer: the protected password, the program folder, the
// autostart entry and the online upgrade's information file.
enum class PlatformError {
    NotProtected, // a value that does not unprotect
    NoKey, // the key file cannot be read or made
    BadKey, // the key file does not hold a key
    ProtectFailed,
    PasswordUnreadable, // the stored password does not unprotect
    TemplateCopy, // a shipped template not copied into the program folder
    Autostart,
    BadFile, // upgrade information: a file line
    ProtectedFile,
    NotProgramFile,
    BadLine,
    DuplicateKey,
    BadFormat,
    BadVersion,
    BadNotes,
    DuplicateFile,
    BadSignature,
    UnknownKey,
    Incomplete,
};

constexpr std::string_view errorSpelling(PlatformError code)
{
    switch (code) {
    case PlatformError::NotProtected: return "not-protected";
    case PlatformError::NoKey: return "no-key";
    case PlatformError::BadKey: return "bad-key";
    case PlatformError::ProtectFailed: return "protect-failed";
    case PlatformError::PasswordUnreadable: return "password-unreadable";
    case PlatformError::TemplateCopy: return "template_copy";
    case PlatformError::Autostart: return "autostart";
    case PlatformError::BadFile: return "bad-file";
    case PlatformError::ProtectedFile: return "protected-file";
    case PlatformError::NotProgramFile: return "not-program-file";
    case PlatformError::BadLine: return "bad-line";
    case PlatformError::DuplicateKey: return "duplicate-key";
    case PlatformError::BadFormat: return "bad-format";
    case PlatformError::BadVersion: return "bad-version";
    case PlatformError::BadNotes: return "bad-notes";
    case PlatformError::DuplicateFile: return "duplicate-file";
    case PlatformError::BadSignature: return "bad-signature";
    case PlatformError::UnknownKey: return "unknown-key";
    case PlatformError::Incomplete: return "incomplete";
    }
    return {};
}

} // namespace tarnvel::platform
