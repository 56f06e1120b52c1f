#pragma once

#include "platform/programfolder.h"

#include <filesystem>
#include <iosfwd>

namespace tarnvel::cli {

// The folder of the running executable.
std::filesystem::path executableFolder(const char* argv0 = nullptr);

// Where the running program keeps its files (platform::locateProgramFolder), made ready: an
// installed package's shipped templates are provided in the user's data folder; a failure is
// told on `err` and the command goes on (a template still missing fails its own job).
platform::ProgramFolder locateProgramFolder(const char* argv0, std::ostream& err);

// The deployment file for a program folder: its own, else the administrator's, else the
// package's default, else the one beside the executable (platform::deployFilePath).
std::filesystem::path deployFile(const std::filesystem::path& folder);

} // namespace tarnvel::cli
