/*
 * Pairs an error enumeration with the short lowercase text of each code, usable at compile time.
 */
#pragma once

#include "core/common/errorcode.h"

#include <string_view>

namespace tarnvel::sandbox {

// The error codes of the sandbox cloud and its upgrade host.
enum class SandboxError {
    Prtid,
    Bind,
    Running,
    Fault,
    Job,
    Lists,
    FieldList,
    Account,
    Epno,
    Folder,
};

constexpr std::string_view errorSpelling(SandboxError code)
{
    switch (code) {
    case SandboxError::Prtid: return "prtid";
    case SandboxError::Bind: return "bind";
    case SandboxError::Running: return "running";
    case SandboxError::Fault: return "fault";
    case SandboxError::Job: return "job";
    case SandboxError::Lists: return "lists";
    case SandboxError::FieldList: return "fieldlist";
    case SandboxError::Account: return "account";
    case SandboxError::Epno: return "epno";
    case SandboxError::Folder: return "folder";
    }
    // Reached only by a value outside the enumerators, which spells as empty. Without a default
    // case the compiler can warn about a new code left unspelled.
    return {};
}

} // namespace tarnvel::sandbox
