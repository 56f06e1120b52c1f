#pragma once

#include "core/common/result.h"

#include <QString>

namespace tarnvel::designer {

// Why a file could not be written, in the designer's words: a full disk in Chinese with the
// file, like the designer's other messages; any other cause as the engine gives it.
QString fileFailureCause(const Error& error);

// The message for a template that could not be saved. The engine replaces a template in one
// step, so the file on disk is still the one saved before, and the message says so.
QString saveFailedText(const Error& error);

} // namespace tarnvel::designer
